#!/bin/bash
# Prefixes for demos and manual runs.
#
#   scripts/wine-prefix.sh template DIR        boot DIR once as a template
#   scripts/wine-prefix.sh create DEST [TEMPLATE]
#                                              a fresh prefix in DEST, copied
#                                              from TEMPLATE (default: DEST.template)
#   scripts/wine-prefix.sh stop PREFIX         end the Wine session of PREFIX
set -u
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
. "$here/wine-env.sh"

case "${1:-}" in
  template)
    [ $# -eq 2 ] || { echo "usage: wine-prefix.sh template DIR" >&2; exit 2; }
    prunex_wine_template "$2"
    ;;
  create)
    [ $# -ge 2 ] || { echo "usage: wine-prefix.sh create DEST [TEMPLATE]" >&2; exit 2; }
    prunex_wine_copy "${3:-$2.template}" "$2"
    ;;
  stop)
    [ $# -eq 2 ] || { echo "usage: wine-prefix.sh stop PREFIX" >&2; exit 2; }
    prunex_wine_stop "$2"
    ;;
  *)
    echo "usage: wine-prefix.sh template DIR | create DEST [TEMPLATE] | stop PREFIX" >&2
    exit 2
    ;;
esac
