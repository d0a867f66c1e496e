#!/usr/bin/env bash
# Builds the benchmarks and runs each, with the test servers started for the run. Prints figures.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$root/build-bench
"$root/scripts/install-deps.sh" test
[ -f "$build/build.ninja" ] || cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQM_BENCH=ON -DQM_TESTS=OFF >/dev/null
cmake --build "$build" -- --quiet
export SVC_DIR; SVC_DIR=$(mktemp -d /tmp/quillmark-bench.XXXXXX)
export PG_PORT=${PG_PORT:-56432} MY_PORT=${MY_PORT:-54306}
trap '"$root/scripts/services.sh" stop || true; rm -rf "$SVC_DIR"' EXIT
"$root/scripts/services.sh" start
for kv in $("$root/scripts/services.sh" env); do export "${kv?}"; done
export QT_QPA_PLATFORM=offscreen
for b in "$build"/bin/bench_*; do
  echo "== $(basename "$b")"
  (cd "$SVC_DIR" && "$b")
done
echo "== ratios beside the reference tools"
"$root/scripts/bench-ratios.sh" "$build"
