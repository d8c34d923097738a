#!/bin/sh
# Builds the fuzz targets with clang, AddressSanitizer and UBSan in their own
# folder, replays the saved regression inputs, then fuzzes each target for a
# bounded time. Exits non-zero when any target crashes.
#
#   tools/fuzz/run-fuzz.sh                 # 35 s per target
#   PRUNEX_FUZZ_SECONDS=10 tools/fuzz/run-fuzz.sh
#   PRUNEX_FUZZ_BUILD=/tmp/fz tools/fuzz/run-fuzz.sh
#   PRUNEX_FUZZ_CXXFLAGS=-Wno-error=... tools/fuzz/run-fuzz.sh   # extra compiler flags
set -eu

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${PRUNEX_FUZZ_BUILD:-$root/build-fuzz}
# 35 s a target keeps the whole test command within its 45 minutes on a
# two-core machine; set PRUNEX_FUZZ_SECONDS for a longer hunt.
seconds=${PRUNEX_FUZZ_SECONDS:-35}
extra=${PRUNEX_FUZZ_CXXFLAGS:-}
targets="fuzz_script_file fuzz_uninstall_script fuzz_command_line fuzz_printers_file fuzz_prunexctl_args fuzz_machine_description fuzz_ini_cut fuzz_run_output"
# Room for the seeds at the reader's line limit (200,000 lines, about 400 KB),
# well past the 4,096-byte category buffer, and for the machine descriptions
# near their limits below (the largest, 20,000 values in one key, is about
# 290 KB).
max_len=524288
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
# Seeds at the limits, made here rather than kept: a category subsection
# around its 4,096-byte buffer, lines and headers around 259 characters, and
# scripts just within and just past the line limit.
limits=$build/limit-seeds
mkdir -p "$limits"
awk 'BEGIN {
  printf "[UnPrinterDrivers]\r\nD,S,1\r\n[S.Files]\r\n" > "'"$limits"'/category-4096"
  for (i = 0; i < 300; i++) printf "file%04d.dll\r\n", i > "'"$limits"'/category-4096"
  k = ""; for (i = 0; i < 232; i++) k = k "K"
  b = ""; for (i = 0; i < 253; i++) b = b "B"
  printf "[UnPrinterDrivers]\r\nD,%s,1\r\n[%s.HooksXYZ]\r\nh.dll\r\n[%s.RegistryKeys]\r\nHKLM,\"SOFTWARE\\VANTORIS\\%s\",\"Layout\",0\r\n", b, b, b, k > "'"$limits"'/long-lines"
  for (n = 199999; n <= 200001; n += 2) {
    f = "'"$limits"'/lines-" n
    printf "[UnPrinterDrivers]\r\n" > f
    for (i = 1; i < n; i++) printf "d\n" > f
  }
}'

# Machine descriptions near their limits: keys 512 levels deep (the deepest
# taken) and 513 (refused), 20,000 values in one key, devices given children
# first, a path of 32,700 characters in long names and one 2,000 folders
# deep (deeper chains cost the fuzzer's memory limit, as every folder keeps
# its whole path), and an INI file of 5,000 entries.
machines=$build/machine-seeds
mkdir -p "$machines"
awk 'BEGIN {
  for (n = 512; n <= 513; n++) {
    k = "HKLM"; for (i = 0; i < n; i++) k = k "\\\\k"
    printf "{\"registry\": {\"%s\": {\"v\": 1}}}\n", k > "'"$machines"'/key-" n
  }
  f = "'"$machines"'/many-keys"
  printf "{\"registry\": {\"HKLM\\\\K\": {" > f
  for (i = 0; i < 20000; i++) printf "%s\"v%d\": %d", (i ? ", " : ""), i, i > f
  printf "}}}\n" > f
  f = "'"$machines"'/devices-children-first"
  printf "{\"devices\": [" > f
  for (i = 0; i < 2000; i++) printf "%s{\"id\": \"R\\\\D%d\", \"parent\": \"R\\\\D%d\"}", (i ? ", " : ""), i, i + 1 > f
  printf ", {\"id\": \"R\\\\D2000\"}]}\n" > f
  name = ""; for (i = 0; i < 200; i++) name = name "n"
  p = "C:"; while (length(p) < 32500) p = p "\\\\" name
  printf "{\"files\": {\"%s\": \"x\"}}\n", p > "'"$machines"'/long-path"
  p = "C:"; for (i = 0; i < 2000; i++) p = p "\\\\a"
  printf "{\"files\": {\"%s\\\\f\": \"x\"}}\n", p > "'"$machines"'/deep-path"
  f = "'"$machines"'/ini-entries"
  printf "{\"ini\": {\"C:\\\\data\\\\big.ini\": {\"S\": {" > f
  for (i = 0; i < 5000; i++) printf "%s\"k%d\": \"v\"", (i ? ", " : ""), i > f
  printf "}}}}\n" > f
}'

status=0
for target in $targets; do
  exe=$(find "$build" -type f -name "$target" -perm -u+x | head -n 1)
  corpus=$build/corpus/$target
  artifacts=$build/artifacts/$target
  mkdir -p "$corpus" "$artifacts"
  # Seeds: the script fixtures; earlier finds stay as regressions.
  case $target in
    fuzz_command_line) printf '/PRN:"A B",C -MFG:VANTORIS /UNDISG /NOPICK' >"$corpus/seed-options" ;;
    fuzz_printers_file) cp "$root"/tests/data/script/prunexctl/*.json "$corpus"/ ;;
    fuzz_machine_description) cp "$root"/tests/data/machines/*.json "$machines"/* "$corpus"/ ;;
    fuzz_ini_cut | fuzz_run_output) : ;;  # their regression inputs below are the seeds
    fuzz_prunexctl_args) printf 'plan\0--printers\0C:\\p\\printers.json\0--family\09x\0--major\05\0C:\\s\\Qunz__7K.unv' >"$corpus/seed-args" ;;
    *) cp "$root"/tests/data/script/*.unv "$root"/tests/data/script/*.ini "$limits"/* "$corpus"/ ;;
  esac
  # Earlier finds seed the run too.
  if [ -d "$regressions/$target" ]; then cp "$regressions/$target"/* "$corpus"/; fi
  if [ -d "$regressions/$target" ] && [ -n "$(ls -A "$regressions/$target")" ]; then
    echo "== $target: replaying regression inputs"
    "$exe" "$regressions/$target"/* || status=1
  fi
  # The log and report names are short: a shorter run with shorter inputs
  # keeps this target, its build included, within the others' time.
  target_seconds=$seconds
  target_len=$max_len
  if [ "$target" = fuzz_run_output ]; then
    [ "$target_seconds" -gt 30 ] && target_seconds=30
    target_len=2048
  fi
  echo "== $target: fuzzing for ${target_seconds}s"
  if ! "$exe" -max_total_time="$target_seconds" -max_len="$target_len" -rss_limit_mb=2048 -timeout=20 \
      -artifact_prefix="$artifacts/" -print_final_stats=1 "$corpus" >"$build/$target.log" 2>&1; then
    status=1
    tail -n 60 "$build/$target.log"
    echo "== $target: FAILED; crashing input in $artifacts (save it under $regressions/$target)"
  else
    tail -n 3 "$build/$target.log"
  fi
done
exit $status
