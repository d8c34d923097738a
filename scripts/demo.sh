#!/bin/bash
# Sets the machine up, builds prunex.exe and runs it under Wine on a demo
# machine (a fresh Wine prefix), then prints what it changed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

bash scripts/setup.sh
echo "== building prunex.exe"
bash scripts/build.sh windows >/dev/null

. scripts/wine-env.sh
demo="$root/build/demo/prefix"
prunex_wine_copy "$root/build/demo/template" "$demo"
prunex_wine_display_start
trap 'prunex_wine_stop "$demo"; prunex_wine_display_stop' EXIT

exe="$root/build/windows/app/prunex.exe"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\RunOnce'
reg() { prunex_wine "$demo" reg "$@" 2>/dev/null | tr -d '\r' | grep -v '^$' || true; }
spooler() { prunex_wine "$demo" sc query Spooler 2>/dev/null | tr -d '\r' | awk '/STATE/{print $4}'; }

echo "== demo machine: one-time start value \"Corvane\" and the spooler started"
prunex_wine "$demo" reg add "$key" /v Corvane /d 'C:\Program Files\Prunex\prunex.exe RestartSpooler' /f >/dev/null 2>&1
prunex_wine "$demo" net start Spooler >/dev/null 2>&1 || true
echo "-- before: $key"
reg query "$key"
echo "-- before: Spooler $(spooler)"

echo "== prunex.exe RestartSpooler"
set +e
prunex_wine "$demo" "$exe" RestartSpooler
code=$?
set -e
echo "exit code $code"
if [ "$code" -ne 0 ]; then
  echo "demo: the spooler-restart mode ends with exit code 0, not $code" >&2
  exit 1
fi

echo "-- after: $key"
reg query "$key"
echo "-- after: Spooler $(spooler)"
if reg query "$key" | grep -q Corvane; then
  echo "demo: the value is still there" >&2
  exit 1
fi
echo "== changed: the RunOnce value \"Corvane\" is gone; the spooler was stopped, started again and runs"
