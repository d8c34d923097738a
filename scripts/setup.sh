#!/bin/bash
# Installs what the builds and tests need on a Debian 12 machine, skipping
# what is already there. Run as root (or with sudo available).
set -euo pipefail

packages=(
  cmake make g++ clang libclang-rt-14-dev python3
  googletest libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-tools
  wine64 xvfb imagemagick fonts-wqy-zenhei
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  echo "setup: (a few minutes on a fresh machine; apt-get's own output is not shown)"
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q >/dev/null
  # With their recommended packages, as the machines the tests were made on.
  $sudo apt-get install -y -q "${missing[@]}" >/dev/null
fi
