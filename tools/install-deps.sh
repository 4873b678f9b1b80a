#!/usr/bin/env bash
# Installs everything the build, the tests and the plug-in need on Debian.
set -euo pipefail

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
    sudo_cmd=(sudo)
fi

export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build ccache pkg-config git ca-certificates \
    clang clang-format libclang-rt-14-dev \
    juce-modules-source \
    libgtest-dev libgmock-dev libbenchmark-dev \
    libasound2-dev libjack-jackd2-dev libcurl4-openssl-dev \
    libfreetype-dev libfontconfig1-dev libgtk-3-dev \
    libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxcomposite-dev libxext-dev libxtst-dev \
    libflac-dev libvorbis-dev libogg-dev \
    libeigen3-dev libpng-dev libexpat1-dev \
    xvfb xauth x11-utils lilv-utils liblilv-dev lv2-dev sordi \
    nodejs \
    >/dev/null
