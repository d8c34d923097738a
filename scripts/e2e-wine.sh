#!/bin/bash
# One end-to-end removal on a real machine: the demo family staged on a
# fresh Wine prefix, the real prunex.exe run through its wizard (played by
# prunex_wizard_player), and the prefix afterwards compared with what the
# simulation of the same removal leaves, over everything the description
# names (the family and the other maker's software beside it).
#
#   scripts/e2e-wine.sh SCENARIO [WINDOWS_BUILD_DIR]
#
#   all          every printer of the family removed
#   keep         "Corvane PS Front Desk" kept: its driver, files, keys and
#                port monitor stay
#   undisg       /UNDISG: only the printers the aliasing utility made
#   prn-nopick   /PRN:"VANTORIS Corvane PCL6" /NOPICK: the printers of that driver, no choice
#   quiet        first /QUIET PRN:"..." (the option without its slash): exit
#                code 87, no window, and the prefix exactly as before; then
#                /QUIET /LOG: /REPORT: with nobody at the machine: no window at
#                all, exit code 3010 (the held-open file waits for the
#                restart), a second unattended run meanwhile refused with
#                1618 and the wizard refused too, and the log and the report
#                name what went
#   logs         /QUIET with /LOG: and /REPORT: that cannot be kept, each
#                refused before anything changes, with its exit code and a
#                line on the error stream, the earlier log line intact: one
#                file in two spellings ("." and "/", a relative name and a
#                full one in other case, C: and the same file through Z:)
#                87; a folder, a missing drive, a missing folder, a
#                read-only report 1622; the prefix the same before and after
#                all of them. Then the removal with relative names
#                (/LOG:removal.log /REPORT:report.json) started in
#                C:\prunex: 3010, every line in that one log after the
#                earlier line and the refusals', the report beside it
#   interrupt    every printer removed while the player presses Escape, sends
#                the Cancel command and clicks the close box all through the
#                removal, and starts an unattended run: the removal still
#                ends complete (the same machine as "all"), the unattended
#                run is refused with 1618, and the spooler runs
#   safety       tests/data/machines/lookalikes.json, "Corvane PS Front Desk"
#                kept: beside the family stand a sibling product of the
#                maker, another maker's software and Windows' own parts that
#                the family's script names (the spooler service, the local
#                port monitor, the standard print processor and driver
#                file), a UniqueID naming a shared class key, an OEM path
#                that is a shared folder and one without its backslash, INI
#                keys that share a prefix; all of them must stay, the
#                spooler must run again, and the prefix must be what the
#                simulation gives
#   backup       /QUIET /BACKUP: with a log: the removal as "all" (the set
#                beside it), then, after the restart that takes the held
#                file, /QUIET /RESTORE: puts back every registry key and
#                value, file and INI line the family lost (exit code 1627:
#                printers, drivers, monitors, processors and services are
#                not saved yet and say so), and a second restore changes
#                nothing
#
# Every scenario also checks the held-open driver file: scheduled for the
# restart, there until the Wine session ends, gone after the next one
# starts. The prefix is removed after a run that passed.
set -uo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
scenario="${1:-}"
build=$(readlink -f "${2:-$root/build/windows}")
family="$root/demo/corvane-family.json"
held='C:\windows\system32\spool\drivers\x64\3\VTR7KPCL.DLL'

keep=()
cmdline=""
expected_code=1
play=()
case "$scenario" in
  all) ;;
  keep) keep=(--keep "Corvane PS Front Desk") ;;
  undisg) cmdline="/UNDISG" ;;
  prn-nopick) cmdline='/PRN:"VANTORIS Corvane PCL6" /NOPICK' ;;
  quiet)
    cmdline='/QUIET /LOG:C:\prunex\removal.log /REPORT:C:\prunex\report.json'
    expected_code=3010
    play=(--watch --second-after 1500 --second-cmdline "$cmdline" --second-cmdline "")
    ;;
  logs)
    cmdline='/QUIET /LOG:removal.log /REPORT:report.json'
    expected_code=3010
    play=(--watch)
    ;;
  interrupt) play=(--interrupt --second-after 1500 --second-cmdline "/QUIET") ;;
  backup)
    cmdline='/QUIET /BACKUP:C:\prunex\set /LOG:C:\prunex\removal.log'
    expected_code=3010
    play=(--watch)
    ;;
  safety)
    family="$root/tests/data/machines/lookalikes.json"
    keep=(--keep "Corvane PS Front Desk")
    ;;
  *)
    echo "usage: e2e-wine.sh all|keep|undisg|prn-nopick|quiet|logs|interrupt|safety|backup [WINDOWS_BUILD_DIR]" >&2
    exit 2
    ;;
esac

. "$root/scripts/wine-env.sh"
# The program's texts are in code page 936.
export LC_ALL=zh_CN.UTF-8 2>/dev/null
prefix="$build/wine/e2e-$scenario"
work="$build/e2e/$scenario"
rm -rf "$work"
mkdir -p "$work"
prunex_wine_copy "$build/wine/template" "$prefix" || exit 1
prunex_wine_display_start || exit 1
passed=0
cleanup() {
  prunex_wine_stop "$prefix"
  prunex_wine_display_stop
  [ "$passed" = 1 ] && rm -rf "$prefix"
}
trap cleanup EXIT

winpath() { local p="$1"; echo "Z:${p//\//\\}"; }
w() { WINEPREFIX="$prefix" "$PRUNEX_WINE" "$@"; }
fail() {
  echo "e2e $scenario: $*" >&2
  exit 1
}
stage="$build/tools/stager/prunex_stage.exe"
ctl="$build/tools/prunexctl/prunexctl.exe"
player="$build/tests/wine/prunex_wizard_player.exe"

echo "== staging ${family#$root/}"
w "$stage" stage "$(winpath "$family")" >"$work/staged.txt" 2>&1 || { cat "$work/staged.txt"; fail "staging failed"; }
grep -a '^not on this machine' "$work/staged.txt" || true
mkdir -p "$prefix/drive_c/Program Files/Prunex" "$prefix/drive_c/prunex"
cp "$build/programs/prunex.exe" "$prefix/drive_c/Program Files/Prunex/"

if [ "$scenario" = quiet ]; then
  echo "== prunex.exe /QUIET PRN:\"Corvane PCL6 Office\""
  w "$stage" describe "$(winpath "$family")" "$(winpath "$work/before.json")" >/dev/null 2>&1 ||
    fail "cannot describe the prefix before the run"
  w "$player" 'C:\Program Files\Prunex\prunex.exe' --watch --cmdline '/QUIET PRN:"Corvane PCL6 Office"' \
    >"$work/strict.txt" 2>&1
  tr -d '\r' <"$work/strict.txt"
  grep -q '^exit code: 87' "$work/strict.txt" || fail "a word that is no option did not end the unattended run with 87"
  ! grep -q '^window:' "$work/strict.txt" || fail "a window was made in quiet mode"
  w "$stage" describe "$(winpath "$family")" "$(winpath "$work/strict-after.json")" >/dev/null 2>&1 ||
    fail "cannot describe the prefix after the refused run"
  w "$ctl" compare --scope "$(winpath "$family")" "$(winpath "$work/before.json")" "$(winpath "$work/strict-after.json")" \
    >"$work/strict-compare.out" 2>&1 || { tr -d '\r' <"$work/strict-compare.out"; fail "the refused run changed the prefix"; }
  echo "refused with 87, and the family is as it was"
fi

if [ "$scenario" = logs ]; then
  echo "== /LOG and /REPORT that cannot be kept"
  c="$prefix/drive_c/prunex"
  printf 'earlier run\r\n' >"$c/removal.log"
  mkdir -p "$c/folder"
  printf '{}\n' >"$c/readonly.json"
  w attrib +r 'C:\prunex\readonly.json' >/dev/null 2>&1
  w "$stage" describe "$(winpath "$family")" "$(winpath "$work/before.json")" >/dev/null 2>&1 ||
    fail "cannot describe the prefix before the refused runs"
  # The same file seen through drive Z:, the Unix root: no spelling rule
  # joins the two names, only the file's identity.
  through_z=$(winpath "$c/removal.log")
  echo "| /LOG and /REPORT | exit code | error stream |"
  while IFS='|' read -r what code targets; do
    # Relative names are taken against the folder the run starts in.
    (cd "$c" && w "$player" 'C:\Program Files\Prunex\prunex.exe' --watch --cmdline "/QUIET $targets") \
      >"$work/refused.txt" 2>&1
    got=$(tr -d '\r' <"$work/refused.txt" | sed -n 's/^exit code: //p')
    ! grep -q '^window:' "$work/refused.txt" || fail "$what: a window was made in quiet mode"
    # Started by Wine itself, the program writes its error stream here (its
    # exit code comes back cut to 8 bits, hence the player above).
    # shellcheck disable=SC2086
    (cd "$c" && w 'C:\Program Files\Prunex\prunex.exe' /QUIET $targets) >/dev/null 2>"$work/refused.err"
    said=$(tr -d '\r' <"$work/refused.err" | grep -a '^prunex: ' | head -n 1)
    echo "| $what: \`$targets\` | $got | $said |"
    [ "$got" = "$code" ] || fail "$what: exit code ${got:-none}, not $code"
    [ -n "$said" ] || fail "$what: nothing on the error stream"
    head -n 1 "$c/removal.log" | tr -d '\r' | grep -qx 'earlier run' || fail "$what: the earlier log line is gone"
    [ -d "$c/folder" ] && [ -f "$c/readonly.json" ] || fail "$what: a refused target was removed"
  done <<TARGETS
one file, "." and "/"|87|/LOG:C:\prunex\.\removal.log /REPORT:c:/PRUNEX/removal.log
one file, a relative name and a full one|87|/LOG:removal.log /REPORT:C:\PRUNEX\REMOVAL.LOG
one file, C: and Z:|87|/LOG:C:\prunex\removal.log /REPORT:$through_z
the report a folder|1622|/LOG:removal.log /REPORT:C:\prunex\folder
the log a folder|1622|/LOG:C:\prunex\folder\ /REPORT:C:\prunex\refused.json
the log on a missing drive|1622|/LOG:Q:\removal.log /REPORT:C:\prunex\refused.json
the report in a missing folder|1622|/LOG:removal.log /REPORT:C:\nowhere\report.json
a read-only report|1622|/LOG:removal.log /REPORT:C:\prunex\readonly.json
TARGETS
  w "$stage" describe "$(winpath "$family")" "$(winpath "$work/refused-after.json")" >/dev/null 2>&1 ||
    fail "cannot describe the prefix after the refused runs"
  w "$ctl" compare --scope "$(winpath "$family")" "$(winpath "$work/before.json")" \
    "$(winpath "$work/refused-after.json")" >"$work/refused-compare.out" 2>&1 ||
    { tr -d '\r' <"$work/refused-compare.out"; fail "a refused run changed the prefix"; }
  [ "$(tr -d '\r' <"$c/readonly.json")" = '{}' ] || fail "the read-only report was written"
  echo "every target refused with its code, the family as it was, the earlier log line first"
fi

[ "$scenario" = backup ] && cp "$prefix/drive_c/windows/system32/spool/drivers/x64/3/VTR7KUI.DLL" "$work/VTR7KUI.DLL.before"
echo "== prunex.exe $cmdline ${keep[*]}"
run_in=.
# Relative /LOG: and /REPORT: names are taken against C:\prunex.
[ "$scenario" = logs ] && run_in="$prefix/drive_c/prunex"
(cd "$run_in" && w "$player" 'C:\Program Files\Prunex\prunex.exe' "${keep[@]}" "${play[@]}" --cmdline "$cmdline") \
  >"$work/played.txt" 2>&1
tr -d '\r' <"$work/played.txt" | iconv -f GBK -t UTF-8 2>/dev/null
# The player's own exit code is cut to 8 bits on the way out of Wine; it
# prints the program's whole.
code=$(tr -d '\r' <"$work/played.txt" | sed -n 's/^exit code: //p')
[ "$code" = "$expected_code" ] || fail "prunex.exe ended with ${code:-no exit code}, not $expected_code"
if [ "$scenario" = quiet ]; then
  ! grep -q '^window:' "$work/played.txt" || fail "a window was made in quiet mode"
  tr -d '\r' <"$work/played.txt" | grep -q '^second instance \[/QUIET .*\] exit code: 1618' ||
    fail "a second unattended run was not refused with 1618"
  tr -d '\r' <"$work/played.txt" | grep -q '^second instance \[\] exit code: 0' ||
    fail "the wizard started during the unattended run was not refused"
  log="$prefix/drive_c/prunex/removal.log"
  report="$prefix/drive_c/prunex/report.json"
  [ -s "$log" ] && [ -s "$report" ] || fail "no log or no report"
  cp "$log" "$report" "$work/"
  for item in 'Corvane PCL6 Office' 'Corvane PS Studio' 'VANTORIS Corvane PCL6' 'VTR7KPCL.DLL' 'CorvaneSvc' \
      'Corvane PCL6' 'Corvane Manual'; do
    grep -qF "$item" "$log" || fail "the log does not name $item"
    grep -qF "$item" "$report" || fail "the report does not name $item"
  done
  grep -q '"exitCode": 3010' "$report" || fail "the report does not give the exit code 3010"
  # Quiet mode removes every offered printer, as the simulation does.
  cmdline=""
fi
if [ "$scenario" = backup ]; then
  ! grep -q '^window:' "$work/played.txt" || fail "a window was made in quiet mode"
  [ -s "$prefix/drive_c/prunex/set/journal.txt" ] || fail "no backup set in C:\\prunex\\set"
  # The simulation removes as the unattended run does, without a set.
  cmdline=""
fi
if [ "$scenario" = logs ]; then
  c="$prefix/drive_c/prunex"
  ! grep -q '^window:' "$work/played.txt" || fail "a window was made in quiet mode"
  cp "$c/removal.log" "$c/report.json" "$work/" || fail "no log or no report in C:\\prunex"
  tr -d '\r' <"$c/removal.log" >"$work/log.txt"
  head -n 1 "$work/log.txt" | grep -qx 'earlier run' || fail "the earlier log line is not first"
  for said in '/LOG and /REPORT name the same file: C:\prunex\removal.log' \
      'the report C:\prunex\folder cannot be written: it is a folder' \
      'the report C:\nowhere\report.json cannot be written' \
      'the report C:\prunex\readonly.json cannot be written: it is read-only'; do
    grep -qF "$said" "$work/log.txt" || fail "the log does not keep the refusal: $said"
  done
  grep -qF $'\tstart\t'"$cmdline"$'\tunattended run' "$work/log.txt" || fail "the log does not have the run's start"
  tail -n 1 "$work/log.txt" | grep -q $'\tend\texit code 3010\t' || fail "the log does not end with the run's end"
  grep -qF 'Corvane PCL6 Office' "$work/log.txt" || fail "the removal's lines are not in the log"
  grep -q '"exitCode": 3010' "$c/report.json" || fail "the report does not give the exit code 3010"
  # Nowhere else: the run moves its current folder, the names do not follow.
  others=$(find "$prefix/drive_c" \( -iname removal.log -o -iname report.json \) -print | grep -v "^$c/" || true)
  [ -z "$others" ] || fail "a log or report elsewhere: $others"
  echo "one log: the earlier line, the refusals and the whole run; the report beside it"
  cmdline=""
fi

w "$stage" describe "$(winpath "$family")" "$(winpath "$work/after.json")" >/dev/null 2>&1 ||
  fail "cannot describe the prefix afterwards"
simulate=(simulate --machine "$(winpath "$family")" --json)
[ -n "$cmdline" ] && simulate+=(--cmdline "$cmdline")
[ ${#keep[@]} -gt 0 ] && simulate+=("${keep[@]}")
w "$ctl" "${simulate[@]}" >"$work/simulated.json" 2>"$work/simulate.err" || { cat "$work/simulate.err"; fail "the simulation failed"; }

echo "== the prefix against the simulation"
w "$ctl" compare --scope "$(winpath "$family")" "$(winpath "$work/simulated.json")" "$(winpath "$work/after.json")" \
  >"$work/compare.out" 2>"$work/compare.err"
compared=$?
[ "$compared" -le 1 ] || { cat "$work/compare.err"; fail "the comparison could not be made"; }
tr -d '\r' <"$work/compare.out" >"$work/differences.txt"
prunex_known_differences "$work/differences.txt" ||
  fail "the prefix afterwards is not what the simulation gives (\"-\" simulation only, \"+\" prefix only)"
echo "the same over everything ${family#$root/} names, but for the known Wine differences above"

# Whether the Spooler service is running: asked a few times, since a query
# can meet the service between two states; the last state seen is printed
# when it never is.
spooler_running() {
  local state="" i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    state=$(w sc query Spooler 2>/dev/null | tr -d '\r' | sed -n 's/^ *STATE *: *[0-9]* *\([A-Z_]*\).*/\1/p')
    [ "$state" = RUNNING ] && return 0
    sleep 1
  done
  echo "the Spooler service's state: ${state:-no answer}"
  return 1
}

if [ "$scenario" = interrupt ]; then
  echo "== the removal went on through every attempt to end it"
  n=$(tr -d '\r' <"$work/played.txt" | sed -n 's/^interrupts during the removal: //p')
  [ "${n:-0}" -gt 0 ] || fail "the removal ended before anything could interrupt it"
  tr -d '\r' <"$work/played.txt" | grep -q '^second instance \[/QUIET\] exit code: 1618' ||
    fail "an unattended run started during the wizard was not refused with 1618"
  spooler_running || fail "the spooler is not running after the removal"
  echo "$n attempts to end it, the removal complete, the unattended run refused, the spooler running"
fi

if [ "$scenario" = safety ]; then
  echo "== what is not the family's, on the prefix itself"
  c="$prefix/drive_c"
  for f in "Program Files/VANTORIS/Fleet/VTR7KPCL.DLL" "Program Files/Other/VTR7KPCL.DLL" "Osterby/VTR7KPCL.DLL" \
      "windows/system32/spool/drivers/x64/3/UNIDRV.DLL" "windows/system32/spool/drivers/x64/3/VTR7KFLT.DLL" \
      "windows/system32/spool/drivers/x64/3/VTR7KPS.DLL" "windows/system32/spool/drivers/x64/3/VTR7KUI.DLL"; do
    [ -f "$c/$f" ] || fail "C:/$f is gone"
  done
  [ -d "$c/Program Files/VANTORIS/Corvane/Empty" ] || fail "the folder that was empty before the run is gone"
  [ ! -f "$c/Program Files/VANTORIS/Corvane/VTR7KPCL.DLL" ] || fail "the family's file in its OEM path is still there"
  w reg query 'HKCR\CLSID\{6C5E0E0A-0000-4F00-8000-00AA00000001}' >/dev/null 2>&1 ||
    fail "the class key another program registered is gone"
  w reg query 'HKCR\VtrCorvaneLab.1' >/dev/null 2>&1 && fail "the family's own class key is still there"
  tr -d '\r' <"$c/windows/win.ini" | grep -q '^Ports=shared' || fail "win.ini lost Ports=, which shares Port's prefix"
  tr -d '\r' <"$c/windows/win.ini" | grep -q '^Port=' && fail "win.ini still has the family's Port="
  spooler_running || fail "the spooler is not running after the removal"
  echo "the sibling product, the other programs' files, the shared class key, Ports= and the spooler are all there"
fi

echo "== the held-open file"
if grep -q '"when": "restart"' "$work/simulated.json"; then
  [ -f "$prefix/drive_c/windows/system32/spool/drivers/x64/3/VTR7KPCL.DLL" ] || fail "$held went before the restart"
  w reg query 'HKLM\System\CurrentControlSet\Control\Session Manager' /v PendingFileRenameOperations 2>/dev/null |
    tr -d '\r' | grep -qi 'VTR7KPCL.DLL' || fail "$held is not scheduled for the restart"
  prunex_wine_stop "$prefix"
  w cmd /c exit >/dev/null 2>&1
  [ ! -f "$prefix/drive_c/windows/system32/spool/drivers/x64/3/VTR7KPCL.DLL" ] ||
    fail "$held is still there after the next session start"
  echo "scheduled, and gone after the next session start"
else
  echo "not to be removed in this scenario"
fi

if [ "$scenario" = backup ]; then
  echo "== prunex.exe /QUIET /RESTORE:C:\\prunex\\set"
  w "$player" 'C:\Program Files\Prunex\prunex.exe' --watch \
    --cmdline '/QUIET /RESTORE:C:\prunex\set /LOG:C:\prunex\restore.log' >"$work/restored.txt" 2>&1
  code=$(tr -d '\r' <"$work/restored.txt" | sed -n 's/^exit code: //p')
  tr -d '\r' <"$prefix/drive_c/prunex/restore.log" | iconv -f GBK -t UTF-8 2>/dev/null >"$work/restore.log"
  grep -c $'\trestore\t' "$work/restore.log" | sed 's/$/ items in the restore log/'
  [ "$code" = 1627 ] || { cat "$work/restore.log"; fail "the restore ended with ${code:-no exit code}, not 1627"; }
  grep -q $'\trestore\t.*\tcould not: ' "$work/restore.log" || fail "the restore does not say what could not come back"
  c="$prefix/drive_c"
  for f in "windows/system32/spool/drivers/x64/3/VTR7KPCL.DLL" "windows/system32/spool/drivers/x64/3/VTR7KUI.DLL" \
      "windows/system32/spool/drivers/x64/3/VTR7KPS.DLL" "windows/system32/spool/drivers/x64/3/VTR7KPS.PPD" \
      "windows/system32/spool/drivers/x64/3/Qunz__7K.unv" "Program Files/VANTORIS/Corvane/VTR7KHLP.CHM"; do
    [ -f "$c/$f" ] || { cat "$work/restore.log"; fail "C:/$f did not come back"; }
  done
  w reg query 'HKLM\SOFTWARE\VANTORIS\Corvane PCL6\Options' >/dev/null 2>&1 ||
    fail "the key HKLM\\SOFTWARE\\VANTORIS\\Corvane PCL6\\Options did not come back"
  w reg query 'HKLM\SOFTWARE\VANTORIS\Corvane PCL6' /v Path 2>/dev/null | tr -d '\r' |
    grep -qF 'C:\Program Files\VANTORIS\Corvane' || fail "the value Path of Corvane PCL6 did not come back"
  w reg query 'HKCU\Software\VANTORIS\Corvane' /v Layout >/dev/null 2>&1 || fail "the value Layout did not come back"
  tr -d '\r' <"$c/windows/win.ini" | awk '/^\[/ { s = $0 } s == "[Corvane]" && /^Settings=/ { f = 1 } END { exit !f }' ||
    fail "win.ini's Settings line of [Corvane] did not come back"
  # Put back, the files are the ones described before the removal.
  cmp -s "$c/windows/system32/spool/drivers/x64/3/VTR7KUI.DLL" "$work/VTR7KUI.DLL.before" ||
    fail "VTR7KUI.DLL came back with other bytes"
  w "$player" 'C:\Program Files\Prunex\prunex.exe' --watch \
    --cmdline '/QUIET /RESTORE:C:\prunex\set /LOG:C:\prunex\again.log' >"$work/again.txt" 2>&1
  tr -d '\r' <"$prefix/drive_c/prunex/again.log" >"$work/again.log"
  ! grep -q $'\trestore\t.*\trestored' "$work/again.log" || fail "a second restore put something back again"
  echo "the family's keys, values, files and INI line are back; what could not come back is named; a second restore changed nothing"
fi
passed=1
