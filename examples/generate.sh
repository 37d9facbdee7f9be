#!/usr/bin/env bash
# Regenerates the example workbooks that carry rules (.xlsx, written by the host's own saving):
# each is its cells (src/NAME.csv) with the shell commands of src/NAME.commands applied.
# budget.csv needs no rules and is used as it is. Usage: examples/generate.sh [path/to/modeler]
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
modeler="${1:-$here/../build/release/workbook/modeler}"
modeler="$(cd "$(dirname "$modeler")" && pwd)/$(basename "$modeler")"
cd "$here/src"
for commands in *.commands; do
  name="${commands%.commands}"
  rm -f "$name.xlsx"
  "$modeler" shell "$name.csv" < "$commands" > /dev/null
  mv "$name.xlsx" "$here/$name.xlsx"
done
