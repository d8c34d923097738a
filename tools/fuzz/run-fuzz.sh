#!/bin/sh
# Builds the fuzz targets with clang, AddressSanitizer and UBSan in their own
# folder, replays the saved regression inputs, then fuzzes each target for a
# bounded time. Exits non-zero when any target crashes.
#
#   tools/fuzz/run-fuzz.sh                 # about a minute per target
#   PRUNEX_FUZZ_SECONDS=10 tools/fuzz/run-fuzz.sh
#   PRUNEX_FUZZ_BUILD=/tmp/fz tools/fuzz/run-fuzz.sh
#   PRUNEX_FUZZ_CXXFLAGS=-Wno-error=... tools/fuzz/run-fuzz.sh   # extra compiler flags
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${PRUNEX_FUZZ_BUILD:-$root/build-fuzz}
seconds=${PRUNEX_FUZZ_SECONDS:-60}
extra=${PRUNEX_FUZZ_CXXFLAGS:-}
targets="fuzz_script_file fuzz_uninstall_script fuzz_command_line"
regressions=$root/tests/data/script/fuzz

mkdir -p "$build"
cmake -S "$root" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $extra" \
  -DPRUNEX_FUZZ=ON -DPRUNEX_SANITIZE=ON -DPRUNEX_BENCH=OFF >"$build/configure.log" 2>&1 ||
  { cat "$build/configure.log"; exit 1; }
# shellcheck disable=SC2086
cmake --build "$build" -j2 --target $targets

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
status=0
for target in $targets; do
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  # Seeds: the script fixtures; earlier finds stay as regressions.
  case $target in
    fuzz_command_line) printf '/PRN:"A B",C -MFG:VANTORIS /UNDISG /NOPICK' >"$corpus/seed-options" ;;
    *) cp "$root"/tests/data/script/*.unv "$root"/tests/data/script/*.ini "$corpus"/ ;;
  esac
  if [ -d "$regressions/$target" ] && [ -n "$(ls -A "$regressions/$target")" ]; then
    echo "== $target: replaying regression inputs"
    "$exe" "$regressions/$target"/* || status=1
  fi
  echo "== $target: fuzzing for ${seconds}s"
  if ! "$exe" -max_total_time="$seconds" -max_len=65536 -rss_limit_mb=2048 -timeout=20 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$build/$target.log" 2>&1; then
    status=1
    tail -n 60 "$build/$target.log"
    echo "== $target: FAILED; crashing input in $artifacts (save it under $regressions/$target)"
  else
    tail -n 3 "$build/$target.log"
  fi
done
exit $status
