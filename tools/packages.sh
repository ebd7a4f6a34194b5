#!/usr/bin/env bash
# Installs the Debian packages Velloma needs to build, run and test.
# Packages already present are skipped, so a second run costs nothing.
set -euo pipefail

PACKAGES=(
  cmake g++ pkg-config make
  libsdl1.2-compat-dev libxi-dev libx11-dev
  libmagickwand-6.q16-dev libpng-dev libfltk1.3-dev
  libgtest-dev libbenchmark-dev
  libfreetype-dev fonts-font-awesome fonts-dejavu-core
  xvfb xauth xdotool x11-apps openbox sox imagemagick python3-pil
)

# One query for all of them: a package dpkg does not know is left out of its
# answer (and makes it fail), which counts as missing too.
installed=" $(dpkg-query -W -f='${Package}=${Status}\n' "${PACKAGES[@]}" 2>/dev/null |
  sed -n 's/=install ok installed$//p' | tr '\n' ' ')" || true
missing=()
for p in "${PACKAGES[@]}"; do
  case "$installed" in
  *" $p "*) ;;
  *) missing+=("$p") ;;
  esac
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
