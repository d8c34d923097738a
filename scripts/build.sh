#!/bin/bash
# Configures and builds one of the project's build trees.
#
#   scripts/build.sh native    build/native   logic, sim, tests (ASan/UBSan), console tool
#   scripts/build.sh windows   build/windows  prunex.exe, console tool, test binaries (mingw-w64)
#   scripts/build.sh bench     build/bench    benchmarks, optimised, no sanitizers
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

case "${1:-}" in
  native)
    cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=Debug -DPRUNEX_SANITIZE=ON -DPRUNEX_BENCH=OFF >/dev/null
    cmake --build "$root/build/native" -j"$jobs"
    ;;
  windows)
    cmake -S "$root" -B "$root/build/windows" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    cmake --build "$root/build/windows" -j"$jobs"
    ;;
  bench)
    cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DPRUNEX_SANITIZE=OFF -DPRUNEX_BENCH=ON >/dev/null
    cmake --build "$root/build/bench" -j"$jobs" --target prunex_bench prunexctl
    ;;
  *)
    echo "usage: scripts/build.sh native|windows|bench" >&2
    exit 2
    ;;
esac
