#!/bin/bash
# The demo: a printer family installed on a fresh Wine prefix, then removed
# by the real prunex.exe, played through its wizard by a driver that keeps
# one printer and removes the others; then what went, what stayed and why,
# what waits for the next restart, and the other maker's software intact.
#
#   scripts/demo.sh [--show]
#
# --show: on a machine with a display, the wizard comes up on it for you to
# click through instead of the driver.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"
show=0
status=0
[ "${1:-}" = "--show" ] && show=1

family="$root/demo/corvane-family.json"
keep="Corvane PS Front Desk"
out="$root/build/demo"
shots="$root/build/screenshots/demo"
build="$root/build/windows"

bash scripts/setup.sh
echo "== building prunex.exe and the tools the demo runs (about 4 minutes on two cores from a clean clone)"
# Only what the demo runs: the program, the stager, the console tool and the
# wizard player; the Windows test programs are the test command's.
bash scripts/build.sh windows prunex prunex_stage prunexctl prunex_wizard_player

. scripts/wine-env.sh
# The program's texts are in code page 936.
export LC_ALL=zh_CN.UTF-8 2>/dev/null
prefix="$out/prefix"
mkdir -p "$out" "$shots"
if [ ! -f "$out/template/.prunex-booted" ]; then
  echo "== booting a fresh Wine prefix (about a minute; once, then copied)"
fi
prunex_wine_copy "$out/template" "$prefix"
if [ "$show" = 1 ] && [ -z "${DISPLAY:-}" ]; then
  echo "demo: --show needs a display; playing the wizard here instead" >&2
  show=0
fi
prunex_wine_display_start
trap 'prunex_wine_stop "$prefix"; prunex_wine_display_stop' EXIT
[ "$show" = 1 ] || prunex_wine_virtual_desktop "$prefix"

winpath() { local p="$1"; echo "Z:${p//\//\\}"; }
w() { prunex_wine "$prefix" "$@"; }
# Texts of the program come in its code page.
from936() { iconv -f GBK -t UTF-8 2>/dev/null || cat; }
# Counts the stager's lines in its output file while it runs: in place on a
# terminal, a line every 15 s otherwise. (The stager's output is not piped:
# a program it leaves holding a file open would keep the pipe open.)
staging_progress() {
  local pid="$1" file="$2" n last=$SECONDS tty=0
  [ -t 1 ] && tty=1
  while kill -0 "$pid" 2>/dev/null; do
    n=$(grep -c '^staged:' "$file" 2>/dev/null || true)
    if [ "$tty" = 1 ]; then
      printf '\r%-100.100s' "  staging: ${n:-0} items"
    elif [ $((SECONDS - last)) -ge 15 ]; then
      echo "  staging: ${n:-0} items so far"
      last=$SECONDS
    fi
    sleep 1
  done
  [ "$tty" = 1 ] && printf '\r%-100s\r' ""
  return 0
}
stage="$build/tools/stager/prunex_stage.exe"
ctl="$build/tools/prunexctl/prunexctl.exe"
player="$build/tests/wine/prunex_wizard_player.exe"

echo
echo "== installing the demo family on a fresh prefix (demo/corvane-family.json)"
w "$stage" stage "$(winpath "$family")" >"$out/staged.txt" 2>&1 &
stager=$!
staging_progress "$stager" "$out/staged.txt"
set +e
wait "$stager"
staged=$?
set -e
if [ "$staged" -ne 0 ]; then
  cat "$out/staged.txt"
  echo "demo: staging failed" >&2
  exit 1
fi
tr -d '\r' <"$out/staged.txt" | sed -n 's/^staged: \([a-z ]*[a-z]\) .*/\1/p' | sort | uniq -c |
  awk '{n=$1; $1=""; printf "  %3d %s\n", n, substr($0, 2)}'
tr -d '\r' <"$out/staged.txt" | grep '^not on this machine:' | sed 's/^/  /' || true
# The program where its installer would put it, beside its scripts.
program_dir="$prefix/drive_c/Program Files/Prunex"
mkdir -p "$program_dir"
cp "$build/programs/prunex.exe" "$program_dir/"
w "$stage" describe "$(winpath "$family")" "$(winpath "$out/before.json")" >/dev/null

echo
echo "== prunex.exe: keep \"$keep\", remove the other printers of the family"
rm -f "$shots"/*.bmp
set +e
if [ "$show" = 1 ]; then
  w 'C:\Program Files\Prunex\prunex.exe'
  code=$?
else
  w "$player" 'C:\Program Files\Prunex\prunex.exe' --keep "$keep" --shots "$(winpath "$shots")" \
    >"$out/played.txt" 2>&1
  code=$?
  tr -d '\r' <"$out/played.txt" | from936 | sed 's/^/  /'
fi
set -e
w "$stage" describe "$(winpath "$family")" "$(winpath "$out/after.json")" >/dev/null
w "$ctl" simulate --machine "$(winpath "$family")" --keep "$keep" --json >"$out/simulated.json" 2>/dev/null || true
w "$ctl" simulate --machine "$(winpath "$family")" --keep "$keep" 2>/dev/null | tr -d '\r' >"$out/simulated.txt" || true

echo
echo "== what the program changed (the prefix before and after)"
w "$ctl" compare --scope "$(winpath "$family")" "$(winpath "$out/before.json")" "$(winpath "$out/after.json")" \
  2>/dev/null | tr -d '\r' >"$out/changes.txt" || true
# One line an item: a printer by its driver line, a key by its path, the
# rest as they are; every value is in changes.txt.
grep -v -e ' data "' -e ' port = ' -e ' comment = ' -e ' location = ' -e '^- key .* value "' "$out/changes.txt" |
  sed -e 's/^- /  gone:  /' -e 's/^+ /  now:   /' -e 's/ = \(.\{60\}\).*/ = \1.../'
echo "  (every value that changed: $out/changes.txt)"

echo
echo "== what it kept, and why"
sed -n 's/^  kept: \(.*\)/  kept:  the printer \1: you chose to keep it/p' "$out/simulated.txt"
echo "  and what the removed printers' profiles name but a printer that stays needs too:"
sed -n '/^Kept because a printer that stays needs it:/,/^[A-Z]/{/^  /s/^  /    /p}' "$out/simulated.txt"

echo
echo "== waiting for the next restart"
pending=$(w reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null |
  tr -d '\r' | sed -n 's/.*REG_MULTI_SZ *//p' | sed 's/\\0/\n/g' | grep -v '^$' | sed 's/^\\??\\//' || true)
if [ -n "$pending" ]; then
  echo "$pending" | sed 's/^/  delete at the restart: /'
else
  echo "  nothing"
fi

echo
echo "== the other maker's software"
# The default printer moves to a printer that stays; the program picks the
# last one in the list, which here is the other maker's.
if grep -i 'osterby' "$out/changes.txt" | grep -qv 'is the default printer$'; then
  echo "  touched:"
  grep -i 'osterby' "$out/changes.txt" | sed 's/^/    /'
  status=1
else
  echo "  intact: Osterby Mono, its driver, monitor, processor, service, keys, files and INI lines"
  grep -qi '+ printer "Osterby Mono" is the default printer' "$out/changes.txt" &&
    echo "  (it is the default printer now: the program makes the last printer that stays the default)"
fi

echo
echo "== the prefix against the simulation of the same removal"
w "$ctl" compare --scope "$(winpath "$family")" "$(winpath "$out/simulated.json")" "$(winpath "$out/after.json")" \
  >"$out/against-simulation.out" 2>/dev/null && compared=0 || compared=$?
tr -d '\r' <"$out/against-simulation.out" >"$out/against-simulation.txt"
if [ "$compared" -gt 1 ]; then
  echo "  the comparison could not be made"
  status=1
elif prunex_known_differences "$out/against-simulation.txt" | sed 's/^/  /'; [ "${PIPESTATUS[0]}" = 0 ]; then
  echo "  the same: nothing outside the removal plan changed"
else
  echo "  the prefix afterwards differs from the simulation (lines above without a known reason)"
  status=1
fi
echo
echo "== exit code of prunex.exe: $code"
[ "$code" = 1 ] || status=1
for bmp in "$shots"/*.bmp; do
  [ -f "$bmp" ] || continue
  convert "$bmp" "${bmp%.bmp}.png" && rm -f "$bmp"
done
echo "== screenshots"
ls "$shots"/*.png 2>/dev/null | sed 's/^/  /' || echo "  none"
echo "== files of this run (descriptions before and after, the simulation's report): $out"
exit $status
