#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the program need.
# Skips the work when all of them are already installed.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-base-dev-tools libxcb1-dev
  libmarkdown2-dev discount
  libspdlog-dev libfmt-dev libcurl4-openssl-dev
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool trayer xclip imagemagick
  # The tests that kill a save at an exact point hold it there with strace.
  strace
  g++-mingw-w64-x86-64-posix wine wine64
  clang-16 libclang-rt-16-dev
  # clang 16's sanitizers name the frames of a report with llvm-symbolizer-16;
  # without it the leak suppressions, which match frame names, match nothing.
  llvm-16
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all packages present"
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
"${sudo_cmd[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
