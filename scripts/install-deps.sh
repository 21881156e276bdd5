#!/usr/bin/env bash
# Installs the Debian 12 packages that build, test and run the system. Safe to run again:
# apt is only asked when a package is missing.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache
  libinsighttoolkit4-dev libotb-dev otb-bin otb-qgis otb-testdriver libtinyxml-dev libfftw3-dev
  libboost-filesystem-dev libboost-serialization-dev
  qtbase5-dev qtbase5-private-dev qtdeclarative5-dev libqt5svg5-dev libqt5opengl5-dev
  # Qt's private collator header includes ICU's
  libicu-dev
  libvtk9-dev libvtk9-qt-dev libopenmpi-dev
  libgdal-dev gdal-bin libsqlite3-dev libspatialite-dev sqlite3
  libnetcdf-dev libnetcdf-c++4-dev netcdf-bin
  liblpsolve55-dev libsuitesparse-dev
  libmuparser-dev libyaml-cpp-dev
  pybind11-dev python3-dev python3-numpy
  libglu1-mesa-dev xvfb xauth libgtest-dev libbenchmark-dev
  # a test case that hangs prints its stacks through gdb
  gdb
  # the tools the benchmarks measure the system against (lp_solve also checks the engine's programmes in the tests)
  python3-gdal grass-core lp-solve glpk-utils coinor-cbc
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed"
  exit 0
fi

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "install-deps: installing ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
