#!/usr/bin/env bash
# Builds the exports fuzzer with clang (libFuzzer, ASan, UBSan) in its own build directory and runs
# it for a fixed time (60 seconds unless FUZZ_SECONDS says otherwise). Any crash, sanitizer report
# or leak ends the run with a non-zero status and leaves the reproducer in the build directory.
set -euo pipefail
cd "$(dirname "$0")/.."
build="${FUZZ_BUILD_DIR:-build/fuzz}"
seconds="${FUZZ_SECONDS:-60}"
# The platform libraries are shared and linked with --no-undefined, so the sanitizer runtime must
# be the shared one (it also carries weak coverage hooks that libFuzzer overrides at run time).
# libstdc++ is loaded before it, which is harmless (it intercepts nothing), hence
# verify_asan_link_order=0 below.
runtime="$(clang++ -print-runtime-dir)"
libsan="-shared-libsan -Wl,-rpath,$runtime"
cmake -S . -B "$build" -G Ninja \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_FLAGS="-O1 -fsanitize=fuzzer-no-link" \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=fuzzer-no-link" \
  -DCMAKE_EXE_LINKER_FLAGS="$libsan" -DCMAKE_SHARED_LINKER_FLAGS="$libsan" -DCMAKE_MODULE_LINKER_FLAGS="$libsan" \
  -DMODELER_SANITIZE=ON -DMODELER_BENCH=OFF -DMODELER_FUZZ=ON -DMODELER_DIALOGS=OFF \
  -DMODELER_COMPONENTS="formula;addin"
cmake --build "$build" --target exports_fuzzer -j2
fuzzer="$(cd "$build" && pwd)/addin/fuzz/exports_fuzzer"
corpus="$build/fuzz-corpus"
mkdir -p "$corpus"
cd "$build"
ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:verify_asan_link_order=0}" \
UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}" \
  "$fuzzer" -max_total_time="$seconds" -max_len=4096 -timeout=30 -print_final_stats=1 fuzz-corpus
