#!/usr/bin/env bash
# Configures and builds the whole tree with Ninja into build/ (or $ORVANE_BUILD_DIR).
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$src/build}

# Fresh clones in other folders reuse earlier compiler results.
export CCACHE_BASEDIR="$src"
export CCACHE_NOHASHDIR=1
export CCACHE_MAXSIZE=${CCACHE_MAXSIZE:-25G}

cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="${ORVANE_BUILD_TYPE:-Release}" "$@"
cmake --build "$build" -j "$(nproc)"
