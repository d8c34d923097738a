#!/bin/bash
# Sets the machine up, builds everything and runs every test: the native
# suite under the sanitizers, the Windows suite under Wine, and each fuzz
# target for a bounded time. Benchmarks are built, not run.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh

echo "== native build and tests"
bash scripts/build.sh native
ctest --test-dir build/native --output-on-failure

echo "== windows build and tests (Wine)"
bash scripts/build.sh windows
. scripts/wine-env.sh
prunex_wine_display_start
trap 'prunex_wine_display_stop' EXIT
LC_ALL=zh_CN.UTF-8 ctest --test-dir build/windows --output-on-failure
echo "== screenshot of the about box (build/screenshots)"
bash scripts/shot-about.sh build/windows build/screenshots

echo "== benchmarks (built only; run them by hand)"
bash scripts/build.sh bench

if [ -x tools/fuzz/run-fuzz.sh ]; then
  echo "== fuzzing"
  bash tools/fuzz/run-fuzz.sh
fi
echo "== all tests passed"
