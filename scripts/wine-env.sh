# Shell functions for running Windows programs of this project under Wine.
# Source it: . scripts/wine-env.sh
#
#   prunex_wine_display_start   start Xvfb on a free display when DISPLAY is unset
#   prunex_wine_display_stop    stop the Xvfb that prunex_wine_display_start started
#   prunex_wine_template DIR    boot a template prefix in DIR once (kept for reuse)
#   prunex_wine_copy TEMPLATE DEST   a fresh prefix as a copy of the template
#   prunex_wine_stop PREFIX     end the Wine session of a prefix
#   prunex_wine PREFIX ARGS...  run wine64 in a prefix, returning its exit code
#
# Wine's own messages are silenced (WINEDEBUG=-all) and nothing is printed
# unless something fails.

PRUNEX_WINE=${PRUNEX_WINE:-/usr/lib/wine/wine64}
PRUNEX_WINESERVER=${PRUNEX_WINESERVER:-/usr/lib/wine/wineserver64}
export WINEDEBUG=${WINEDEBUG:--all}

prunex_wine_display_start() {
  PRUNEX_XVFB_PID=
  [ -n "${DISPLAY:-}" ] && return 0
  if ! command -v Xvfb >/dev/null 2>&1; then
    echo "wine-env: DISPLAY is not set and Xvfb is not installed" >&2
    return 1
  fi
  local fdfile
  fdfile=$(mktemp)
  # Xvfb picks a free display number itself and writes it to fd 3.
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fdfile" >/dev/null 2>&1 &
  PRUNEX_XVFB_PID=$!
  local i
  for i in $(seq 1 100); do
    if [ -s "$fdfile" ]; then break; fi
    if ! kill -0 "$PRUNEX_XVFB_PID" 2>/dev/null; then break; fi
    sleep 0.05
  done
  local n
  n=$(tr -dc '0-9' <"$fdfile")
  rm -f "$fdfile"
  if [ -z "$n" ]; then
    echo "wine-env: Xvfb did not start" >&2
    kill "$PRUNEX_XVFB_PID" 2>/dev/null || true
    PRUNEX_XVFB_PID=
    return 1
  fi
  export DISPLAY=":$n"
  export PRUNEX_XVFB_PID
}

prunex_wine_display_stop() {
  if [ -n "${PRUNEX_XVFB_PID:-}" ]; then
    kill "$PRUNEX_XVFB_PID" 2>/dev/null || true
    wait "$PRUNEX_XVFB_PID" 2>/dev/null || true
    unset DISPLAY
    PRUNEX_XVFB_PID=
  fi
}

prunex_wine_stop() {
  # Either may fail when no session runs; callers may use errexit.
  WINEPREFIX="$1" "$PRUNEX_WINESERVER" -k >/dev/null 2>&1 || true
  WINEPREFIX="$1" "$PRUNEX_WINESERVER" -w >/dev/null 2>&1 || true
  return 0
}

# Boots DIR as a prefix unless a finished boot is already there. Several
# callers may race for the same DIR: the first one boots, the others wait.
prunex_wine_template() {
  local dir="$1"
  mkdir -p "$(dirname "$dir")"
  (
    flock 9
    [ -f "$dir/.prunex-booted" ] && exit 0
    rm -rf "$dir"
    # No prompts for the .NET and HTML runtimes: the program needs neither.
    if ! WINEPREFIX="$dir" WINEDLLOVERRIDES="mscoree,mshtml=" \
        "$PRUNEX_WINE" wineboot -i >"$dir.boot.log" 2>&1; then
      echo "wine-env: wineboot failed for $dir (see $dir.boot.log)" >&2
      exit 1
    fi
    prunex_wine_stop "$dir"
    prunex_wine_fonts "$dir"
    touch "$dir/.prunex-booted"
  ) 9>"$dir.lock"
}

# Wine started as /usr/lib/wine/wine64 looks for its own fonts beside that
# path, where Debian does not keep them: without Marlett the caption buttons
# show the letters "0 1 r". A prefix's Fonts folder is always searched.
prunex_wine_fonts() {
  local fonts="$1/drive_c/windows/Fonts" own
  for own in /usr/share/wine/fonts/marlett.ttf; do
    [ -f "$own" ] && mkdir -p "$fonts" && cp -n "$own" "$fonts/" 2>/dev/null
  done
  return 0
}

prunex_wine_copy() {
  local template="$1" dest="$2"
  prunex_wine_template "$template" || return 1
  prunex_wine_stop "$dest"
  rm -rf "$dest"
  cp -a "$template" "$dest"
  prunex_wine_fonts "$dest"
}

# Gives a prefix a Wine virtual desktop of 1024x768, so that windows get
# their frames and captions on a display without a window manager (Xvfb),
# and ends the session that set it.
prunex_wine_virtual_desktop() {
  prunex_wine "$1" reg add 'HKCU\Software\Wine\Explorer' /v Desktop /d Default /f >/dev/null 2>&1
  prunex_wine "$1" reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /d 1024x768 /f >/dev/null 2>&1
  prunex_wine_stop "$1"
}

prunex_wine() {
  local prefix="$1"
  shift
  WINEPREFIX="$prefix" "$PRUNEX_WINE" "$@"
}

# Reads the differences "prunexctl compare" found between the simulation and
# a Wine prefix (file DIFFS) and accepts those that tests/wine/e2e-known-
# differences.txt names as Wine's: each is printed, known ones with the
# reason. Returns 1 when a difference is not known.
prunex_known_differences() {
  local diffs="$1" known line why status=0
  known="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/tests/wine/e2e-known-differences.txt"
  while IFS= read -r line; do
    [ -n "$line" ] || continue
    why=$(grep -v '^#' "$known" | awk -F'\t' -v l="$line" '$1 == l {print $2}')
    if [ -n "$why" ]; then
      echo "known Wine difference: $line ($why)"
    else
      echo "$line"
      status=1
    fi
  done <"$diffs"
  return $status
}
