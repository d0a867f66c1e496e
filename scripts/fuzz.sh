#!/usr/bin/env bash
# Builds the fuzz targets with clang into build-fuzz/ and runs each for FUZZ_SECONDS (default 60)
# seconds, one after the other, each on its own corpus folder. Stops at the first finding.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${QM_FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-60}
"$root/scripts/install-deps.sh" fuzz
if [ ! -f "$build/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DQM_FUZZ=ON -DQM_TESTS=OFF >"$build.configure.log" 2>&1 || { cat "$build.configure.log"; exit 1; }
  rm -f "$build.configure.log"
fi
targets=$(cd "$root/fuzz" && for d in */; do sed -n 's/^quillmark_fuzz_target(\([a-z_]*\) .*/\1/p' "$d/CMakeLists.txt"; done)
# shellcheck disable=SC2086
cmake --build "$build" --target $targets -- --quiet
for t in $targets; do
  corpus=$build/corpus/$t
  mkdir -p "$corpus" "$build/findings"
  echo "== $t: $seconds s"
  (cd "$build/findings" && "$build/bin/$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
     -print_final_stats=1 "$corpus" 2>"$build/findings/$t.log") \
    || { tail -n 40 "$build/findings/$t.log"; echo "$t: finding kept in $build/findings"; exit 1; }
  grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/findings/$t.log" || true
done
