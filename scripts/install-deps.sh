#!/bin/bash
# Installs every Debian package that building, running and testing Quorvelle
# needs. Quick when everything is already there.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config
  libwxgtk3.2-dev libavformat-dev libavcodec-dev libavutil-dev libswscale-dev
  libswresample-dev libavfilter-dev portaudio19-dev libportmidi-dev
  libmozjs-102-dev libfreeimage-dev libtinyxml-dev libmuparser-dev
  liboscpack-dev libsoundtouch-dev lib3ds-dev libsquish-dev liblzf-dev
  libglew-dev libglu1-mesa-dev libstb-dev libgstrtspserver-1.0-dev
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  libasound2-dev libasound2-plugins pulseaudio pulseaudio-utils libfreetype-dev fonts-dejavu-core
  zlib1g-dev liblzma-dev python3-yaswfp
  xvfb xauth libgl1-mesa-dri mesa-utils x11-utils xdotool imagemagick ffmpeg
  libgtest-dev libgmock-dev libbenchmark-dev
  clang-14 libclang-rt-14-dev lld-14
  libcrypt-dev tzdata locales
  libftdi1-dev ola liblo-tools iproute2
  libcurl4-openssl-dev libssl-dev openssl
  libjack-jackd2-dev desktop-file-utils shared-mime-info
)

missing=()
for package in "${PACKAGES[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done

if [ ${#missing[@]} -gt 0 ]; then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "Installing: ${missing[*]}"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
