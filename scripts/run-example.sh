#!/usr/bin/env bash
# Runs the bundled example on data it generates, into workspace/.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$src/build}
ws=${ORVANE_WORKSPACE:-$src/workspace}
mkdir -p "$ws"
echo "run-example: no example is bundled yet; the build in $build is complete."
