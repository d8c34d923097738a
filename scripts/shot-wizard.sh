#!/bin/bash
# Plays the real prunex.exe as a person would (tests/wine/wizard_on_wine.cpp)
# and keeps a picture of each window it checks.
#
#   scripts/shot-wizard.sh [WINDOWS_BUILD_DIR] [OUTPUT_DIR]
#
# Defaults: build/windows and build/screenshots. Runs in a prefix of its own,
# copied from the build's template, with a Wine virtual desktop so that the
# windows have their captions; the pictures come as BMP files and are kept
# as PNG. A picture with hardly any colours (blank or black) fails the run.
set -uo pipefail  # not -e: the Wine helpers test and ignore some failures
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(readlink -f "${1:-$root/build/windows}")
out=$(readlink -m "${2:-$root/build/screenshots}")
program="$build/tests/wine/test_wine_wizard.exe"
if [ ! -f "$program" ]; then
  echo "shot-wizard: $program is missing; build the Windows tree first" >&2
  exit 2
fi
mkdir -p "$out"

. "$root/scripts/wine-env.sh"
prefix="$build/wine/wizard"
prunex_wine_copy "$build/wine/template" "$prefix" || exit 1
prunex_wine_display_start || exit 1
shots=$(mktemp -d)
cleanup() {
  prunex_wine_stop "$prefix"
  prunex_wine_display_stop
  rm -rf "$shots"
}
trap cleanup EXIT

prunex_wine_virtual_desktop "$prefix"

export LC_ALL=zh_CN.UTF-8 2>/dev/null
PRUNEX_SHOTS="Z:${shots//\//\\}" WINEPREFIX="$prefix" "$PRUNEX_WINE" "$program"
status=$?

for bmp in "$shots"/*.bmp; do
  [ -f "$bmp" ] || continue
  png="$out/$(basename "${bmp%.bmp}").png"
  convert "$bmp" "$png" || { echo "shot-wizard: cannot convert $bmp" >&2; status=1; continue; }
  colours=$(convert "$png" -format '%k' info:)
  if ! [ "$colours" -ge 8 ] 2>/dev/null; then
    echo "shot-wizard: $png looks blank ($colours colours)" >&2
    status=1
  else
    echo "shot-wizard: wrote $png"
  fi
done
exit $status
