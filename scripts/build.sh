#!/usr/bin/env bash
# Configures and builds the programs, libraries and plug-ins with Ninja into build/ (or
# $ORVANE_BUILD_DIR); "scripts/build.sh tests" builds the test suite and the benchmarks too, and
# stops at a warning in the project's own code (ORVANE_WERROR, kept in the build folder's cache
# from then on). Other arguments go to cmake's configuration.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$src/build}
targets=(all)
options=()
if [ "${1:-}" = tests ]; then
  targets+=(testsuite)
  options+=(-DORVANE_WERROR=ON)
  shift
fi

# Fresh clones in other folders reuse earlier compiler results.
export CCACHE_BASEDIR="$src"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}
# The precompiled headers (cmake/ORVANEPrecompiledHeaders.cmake) are cached as well: ccache cannot
# see the #defines and time macros of a unit through one, and a fresh clone makes each one moments
# before the units that include it.
export CCACHE_SLOPPINESS=pch_defines,time_macros,include_file_mtime,include_file_ctime

# the default build type is the top CMakeLists.txt's; $ORVANE_BUILD_TYPE chooses another
cmake -S "$src" -B "$build" -G Ninja ${ORVANE_BUILD_TYPE:+-DCMAKE_BUILD_TYPE="$ORVANE_BUILD_TYPE"} "${options[@]}" "$@"
cmake --build "$build" -j "$(nproc)" --target "${targets[@]}"
