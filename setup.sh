#!/usr/bin/env bash
# Installs what a fresh Debian 12 machine lacks to build, test and run Quorvane.
# Idempotent: when everything is present it only checks and returns.
set -euo pipefail
cd "$(dirname "$0")"

apt_packages=(
  build-essential cmake ninja-build pkg-config ccache
  juce-modules-source juce-tools
  libasound2-dev libfreetype-dev libfontconfig1-dev
  libx11-dev libxcomposite-dev libxcursor-dev libxext-dev libxinerama-dev libxrandr-dev libxrender-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libhwy-dev libpng-dev libebur128-dev
  xvfb xauth
  clang libclang-rt-14-dev
)

missing=()
for p in "${apt_packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
  "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The UI typeface comes from npm into a folder of the project; the build reads it from there.
font="resources/ui/node_modules/@expo-google-fonts/barlow-condensed/600SemiBold/BarlowCondensed_600SemiBold.ttf"
if [ ! -f "$font" ]; then
  if ! command -v npm >/dev/null 2>&1; then
    sudo_cmd=()
    [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo_cmd[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends nodejs npm
  fi
  echo "setup: installing the UI typeface"
  (cd resources/ui && npm install --no-audit --no-fund --no-package-lock --loglevel=error)
fi
