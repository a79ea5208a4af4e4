#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing Vandro need (--test also
# those of the tests, --package those of making Vandro's own packages).
# Packages that are already installed are skipped; apt-get runs through sudo when not root.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config
  qt6-base-dev libgl1-mesa-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  libcli11-dev nlohmann-json3-dev libtbb-dev
  libboost-dev libsqlite3-dev
  libavcodec-dev libavformat-dev libswscale-dev libavutil-dev
  python3-dev pybind11-dev python3-numpy
  fonts-liberation fonts-dejavu-core
)
if [[ "${1:-}" == "--test" || "${1:-}" == "--package" ]]; then
  # The Debian packages: their man pages and dpkg-shlibdeps (with file, which CPack asks what a
  # file is).
  packages+=(help2man dpkg-dev file)
fi
if [[ "${1:-}" == "--test" ]]; then
  # The end-to-end test runs the program in a real X server and looks at a screenshot.
  packages+=(xvfb xauth x11-utils xdotool imagemagick)
  # The test command checks the formatting of the sources.
  packages+=(clang-format git)
  # The Python module's tests, its Dask sweep and the example that draws its picture.
  packages+=(python3-pytest python3-distributed python3-matplotlib)
  # mypy's stubtest checks the module's stub against the module.
  packages+=(python3-mypy)
  # The test command checks the Debian packages with lintian, and installs the module with pip
  # into a venv, setuptools being its build backend.
  packages+=(lintian python3-setuptools python3-wheel python3-pip python3-venv)
  # The fuzz targets: clang with libFuzzer and the sanitizers' runtimes, and llvm for readable
  # stack traces of a crash.
  packages+=(clang libclang-rt-dev llvm)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

sudo_cmd=()
if [[ $(id -u) -ne 0 ]]; then sudo_cmd=(sudo); fi
echo "Installing: ${missing[*]}"
"${sudo_cmd[@]}" apt-get update -qq
DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
