#!/usr/bin/env bash
# Installs what is missing, builds the sanitizer (debug) preset and runs every test under it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake --preset debug
cmake --build --preset debug
ctest --preset debug "$@"
