#!/usr/bin/env bash
# Installs what the build needs (Debian 12), then configures and builds everything into build/.
# Safe to run again: installed packages are skipped and the build is incremental.
set -euo pipefail
cd "$(dirname "$0")"

packages=(build-essential cmake ninja-build ccache clang pkg-config
          libgtest-dev libgmock-dev libbenchmark-dev
          libxerces-c-dev libtbb-dev libboost-system-dev zlib1g-dev nlohmann-json3-dev libssl-dev libelf-dev
          srecord libxml2-utils librapidcheck-dev python3 python3-crcmod ngspice openocd graphviz openssl valgrind universal-ctags)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
# The tests also run every unit test in a sanitized build of the tree, the fuzz seeds included (see
# README.md, "Build and test").
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSANITIZED_SUITE=ON -DSANITIZED_SUITE_JOBS="$jobs"
cmake --build build -j "$jobs"
