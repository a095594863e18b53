#!/usr/bin/env bash
# Sets up, builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
jobs=$(nproc)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

"$root/scripts/setup.sh" "$root/build"
"$root/scripts/check-runtime-packages.sh" "$root/build"
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" --timeout 120

"$root/scripts/setup.sh" "$root/build-asan" -DNEXA_SANITIZE=ON -DNEXA_BUILD_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
"$root/scripts/check-runtime-packages.sh" "$root/build-asan"
ctest --test-dir "$root/build-asan" --output-on-failure -j "$jobs" --timeout 300
