#!/bin/bash
# Runs a Windows program of the build under Wine and returns its exit code;
# CTest uses it as the cross-compiling emulator.
#
#   scripts/wine-run.sh PROGRAM.exe [ARGS...]
#
# The prefix is $PRUNEX_WINEPREFIX when set, else BUILD/wine/prefix, where
# BUILD is the build tree that holds the program (the nearest folder above
# it with a CMakeCache.txt). A prefix is created once as a copy of
# BUILD/wine/template, which is booted once per build tree. Runs against the
# same prefix take turns; each run ends its Wine session afterwards, so the
# next one starts clean. Without a DISPLAY an Xvfb is started for the run and
# stopped at its end.
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"

if [ $# -lt 1 ]; then
  echo "usage: wine-run.sh PROGRAM.exe [ARGS...]" >&2
  exit 2
fi
program=$(readlink -f "$1")
shift

build=$(dirname "$program")
while [ "$build" != / ] && [ ! -f "$build/CMakeCache.txt" ]; do build=$(dirname "$build"); done
if [ "$build" = / ]; then build=$(dirname "$program"); fi

prefix=${PRUNEX_WINEPREFIX:-$build/wine/prefix}
template=${PRUNEX_WINE_TEMPLATE:-$build/wine/template}
mkdir -p "$(dirname "$prefix")"

exec 8>"$prefix.run.lock"
flock 8

if [ ! -f "$prefix/.prunex-booted" ]; then
  if [ -n "${PRUNEX_WINEPREFIX:-}" ] && [ -d "$prefix" ]; then
    # A prefix of the caller's that was not made here: boot it where it is.
    prunex_wine_template "$prefix" || exit 125
  else
    prunex_wine_copy "$template" "$prefix" || exit 125
  fi
fi

prunex_wine_display_start || exit 125
trap 'prunex_wine_stop "$prefix"; prunex_wine_display_stop' EXIT

WINEPREFIX="$prefix" "$PRUNEX_WINE" "$program" "$@"
status=$?
exit $status
