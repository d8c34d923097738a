#!/bin/bash
# Sets the machine up, builds everything and runs every test: the native
# suite under the sanitizers, the Windows suite under Wine, and each fuzz
# target for a bounded time. The benchmarks are built in the native tree (so
# they are known to compile) and run by hand, optimised, from build/bench.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

# How long each stage took, printed at the end.
stage_start=$SECONDS
stage_times=""
stage_done() {
  stage_times+="  $1: $((SECONDS - stage_start)) s"$'\n'
  stage_start=$SECONDS
}

echo "== the whole test command takes about 41 minutes on a two-core machine from a clean clone"
echo "   (about 20 when the build trees are current); each stage's time is printed at the end"
bash scripts/setup.sh
stage_done "set-up"
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

echo "== native build and tests"
bash scripts/build.sh native
# --no-tests=error: a tree that registered no tests must not pass.
ctest --test-dir build/native -j"$(nproc)" --output-on-failure --no-tests=error | tee "$logs/native.log"
stage_done "native build and tests"

echo "== windows build and tests (Wine)"
bash scripts/build.sh windows
. scripts/wine-env.sh
prunex_wine_display_start
trap 'prunex_wine_display_stop; rm -rf "$logs"' EXIT
LC_ALL=zh_CN.UTF-8 ctest --test-dir build/windows --output-on-failure --no-tests=error | tee "$logs/windows.log"
echo "== screenshot of the about box (build/screenshots)"
bash scripts/shot-about.sh build/windows build/screenshots
stage_done "windows build and tests under Wine"

# Called through the shell, so that a lost run bit cannot skip the stage.
echo "== fuzzing"
bash tools/fuzz/run-fuzz.sh
stage_done "fuzzing"
# One closing line over both suites (each ctest counts its test programs).
total=$(cat "$logs"/*.log | sed -n 's/.*tests passed, \([0-9]*\) tests failed out of \([0-9]*\).*/\1 \2/p' |
  awk '{failed += $1; all += $2} END {print all - failed, failed}')
echo "== all test programs passed, fuzzing found nothing"
echo "${total% *} passed, ${total#* } failed"
echo "== time taken"
printf '%s' "$stage_times"
