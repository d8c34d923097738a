#!/bin/bash
# Configures and builds one of the project's build trees.
#
#   scripts/build.sh native [TARGET...]    build/native   logic, sim, tests, console tool and benchmarks (ASan/UBSan)
#   scripts/build.sh windows [TARGET...]   build/windows  prunex.exe, console tool, test binaries (mingw-w64)
#   scripts/build.sh bench                 build/bench    benchmarks, optimised, no sanitizers
#
# With targets, only those (and what they need) are built. The compiler's
# output goes to build/<tree>.log; the terminal shows one line that counts
# the build's progress (a new line every 15 s when the output is not a
# terminal, as in CI). A failed build shows the last lines of its output.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# show_progress LABEL: reads the build's output and shows how far it is.
show_progress() {
  local label="$1" line percent="0%" what="" last=0 tty=0
  [ -t 1 ] && tty=1
  while IFS= read -r line; do
    [[ $line =~ ^\[\ *([0-9]+%)\]\ (.*)$ ]] || continue
    percent=${BASH_REMATCH[1]}
    what=${BASH_REMATCH[2]}
    what="${what%% *} ${what##*/}"
    if [ "$tty" = 1 ]; then
      printf '\r%-100.100s' "  $label: $percent after $((SECONDS - started)) s  $what"
    elif [ $((SECONDS - last)) -ge 15 ]; then
      echo "  $label: $percent after $((SECONDS - started)) s"
      last=$SECONDS
    fi
  done
  [ "$tty" = 1 ] && printf '\r%-100s\r' ""
  return 0
}

# build_tree DIR LABEL [TARGET...]: cmake --build with the progress line.
build_tree() {
  local dir="$1" label="$2"
  shift 2
  local log="$dir.log" args=() started=$SECONDS
  [ $# -gt 0 ] && args=(--target "$@")
  mkdir -p "$(dirname "$log")"
  set +e
  cmake --build "$dir" -j"$jobs" "${args[@]}" 2>&1 | tee "$log" | show_progress "$label"
  local status=${PIPESTATUS[0]}
  set -e
  if [ "$status" -ne 0 ]; then
    echo "build: $label failed after $((SECONDS - started)) s; the last lines of $log:" >&2
    tail -n 40 "$log" >&2
    return "$status"
  fi
  echo "  $label: built in $((SECONDS - started)) s (output in $log)"
}

tree="${1:-}"
[ $# -gt 0 ] && shift
case "$tree" in
  native)
    cmake -S "$root" -B "$root/build/native" -DCMAKE_BUILD_TYPE=Debug -DPRUNEX_SANITIZE=ON -DPRUNEX_BENCH=ON >/dev/null
    build_tree "$root/build/native" "native build" "$@"
    ;;
  windows)
    # -O2 rather than CMake's -O3 for Release: a sixth less compile time for
    # a program whose speed is its spooler's and disk's, not its loops'.
    cmake -S "$root" -B "$root/build/windows" -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG" -DCMAKE_C_FLAGS_RELEASE="-O2 -DNDEBUG" \
      -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" >/dev/null
    build_tree "$root/build/windows" "windows build" "$@"
    ;;
  bench)
    cmake -S "$root" -B "$root/build/bench" -DCMAKE_BUILD_TYPE=Release -DPRUNEX_SANITIZE=OFF -DPRUNEX_BENCH=ON >/dev/null
    build_tree "$root/build/bench" "benchmark build" prunex_bench prunexctl
    ;;
  *)
    echo "usage: scripts/build.sh native|windows [TARGET...] | bench" >&2
    exit 2
    ;;
esac
