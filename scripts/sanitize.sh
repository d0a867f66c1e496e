#!/usr/bin/env bash
# Builds every test with GCC's address and undefined behaviour sanitizers into build-san/ and runs
# them as make test does (the same private servers). Any report fails the test that made it.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_SAN_BUILD_DIR:-$root/build-san}
"$root/scripts/install-deps.sh" test
if [ ! -f "$build/build.ninja" ]; then
  flags="-fsanitize=address,undefined -fno-omit-frame-pointer"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DQM_PACKAGE_TEST=OFF \
    -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$flags" -DCMAKE_SHARED_LINKER_FLAGS="$flags" \
    >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
  rm -f "$build.configure.log"
fi
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/scripts/sanitize-leaks.supp}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
QM_BUILD_DIR=$build exec "$root/scripts/test.sh" "$@"
