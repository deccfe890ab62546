#!/usr/bin/env bash
# Installs the Debian 12 packages the build, the tests and the instrument need.
# Only missing packages are installed; nothing is downloaded when all are present.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache mold
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libfftw3-dev zlib1g-dev
  libcairo2-dev libfreetype-dev libfontconfig-dev libsdl2-dev fonts-wqy-microhei fonts-dseg xvfb
  python3 python3-numpy python3-scipy python3-crcmod
  chrony socat python3-pyftpdlib python3-nmea2
  libmodbus-dev
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"

# The tests start their own chronyd on loopback; the package must leave no system daemon behind.
if [[ " ${missing[*]} " == *" chrony "* ]]; then
  if [ -d /run/systemd/system ]; then
    $sudo systemctl disable --now chrony.service || true
  elif [ -f /run/chrony/chronyd.pid ]; then
    $sudo kill "$(cat /run/chrony/chronyd.pid)" || true
  fi
fi
