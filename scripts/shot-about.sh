#!/bin/bash
# Takes a screenshot of the about box as the Windows build shows it under
# Wine: Chinese texts in code page 936, the icon and the list of facts.
#
#   scripts/shot-about.sh [WINDOWS_BUILD_DIR] [OUTPUT_DIR]
#
# Defaults: build/windows and build/screenshots. Writes about.png (the box)
# and about-desktop.png (the whole screen) and checks that the picture is not
# blank. Runs in its own prefix, copied from the build's template, with a
# Wine virtual desktop so that the window has its caption.
set -uo pipefail  # not -e: the Wine helpers test and ignore some failures
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=$(readlink -f "${1:-$root/build/windows}")
out=$(readlink -m "${2:-$root/build/screenshots}")
program="$build/tests/wine/prunex_about_shot.exe"
if [ ! -f "$program" ]; then
  echo "shot-about: $program is missing; build the Windows tree first" >&2
  exit 2
fi
mkdir -p "$out"

. "$root/scripts/wine-env.sh"
prefix="$build/wine/shot-about"
prunex_wine_copy "$build/wine/template" "$prefix" || exit 1
prunex_wine_display_start || exit 1
work=$(mktemp -d)
cleanup() {
  prunex_wine_stop "$prefix"
  prunex_wine_display_stop
  rm -rf "$work"
}
trap cleanup EXIT

# A virtual desktop draws window captions, which bare Xvfb does not.
prunex_wine_virtual_desktop "$prefix"

# Wine takes its code page from LC_ALL (936 here); the locale itself need
# not exist on the machine, so the shell's complaint about it is silenced.
export LC_ALL=zh_CN.UTF-8 2>/dev/null
prunex_wine "$prefix" "$program" 6000 >"$work/out.txt" 2>"$work/err.txt" &
pid=$!
rect=
for _ in $(seq 1 200); do
  rect=$(grep -m1 '^rect ' "$work/out.txt" 2>/dev/null | tr -d '\r' || true)
  [ -n "$rect" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if [ -z "$rect" ]; then
  echo "shot-about: the about box did not appear" >&2
  cat "$work/out.txt" "$work/err.txt" >&2
  exit 1
fi
sleep 0.5
import -window root "$out/about-desktop.png"
read -r _ left top right bottom <<<"$rect"
# The rectangle is in virtual-desktop coordinates, which match the screen's
# when the desktop fills it.
convert "$out/about-desktop.png" -crop "$((right - left))x$((bottom - top))+$left+$top" +repage "$out/about.png"
wait "$pid" || { echo "shot-about: the program did not end with OK" >&2; exit 1; }

# A box that rendered shows many colours; an empty or black one does not.
colours=$(convert "$out/about.png" -format '%k' info:)
if ! [ "$colours" -ge 8 ] 2>/dev/null; then
  echo "shot-about: $out/about.png looks blank ($colours colours)" >&2
  exit 1
fi
echo "shot-about: wrote $out/about.png"
