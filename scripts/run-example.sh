#!/usr/bin/env bash
# Runs the bundled examples on an elevation model it generates, into workspace/.
set -euo pipefail
src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${ORVANE_BUILD_DIR:-$src/build}
ws=${ORVANE_WORKSPACE:-$src/workspace}
engine=$build/bin/orvaneengine

if [ ! -x "$engine" ]; then
  echo "run-example: $engine is missing; run scripts/build.sh first." >&2
  exit 1
fi
for plugin in mapalgebraplugin imagewriterplugin; do
  if [ ! -e "$build/lib/lib$plugin.so" ]; then
    echo "run-example: the examples need lib$plugin.so, which this build does not have yet."
    exit 0
  fi
done

mkdir -p "$ws"
ws=$(cd "$ws" && pwd)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
python3 "$src/examples/make_dem.py" "$tmp/dem.asc"
gdal_translate -q -ot Float32 -a_srs EPSG:32632 "$tmp/dem.asc" "$ws/dem.tif"
# the class table is imported into a table database beside it, so it goes into the workspace
cp "$src/examples/terrain/terrain_classes.csv" "$ws/"

"$engine" --model "$src/examples/terrain/terrain.yaml" --workspace "$ws" --logfile "$ws/terrain.log"
"$engine" --model "$src/examples/flood/flood.yaml" --workspace "$ws" --logfile "$ws/flood.log"

echo "run-example: results in $ws:"
echo "  dem.tif                 generated elevation model"
echo "  dem_smooth.tif          3 x 3 mean of the elevation"
echo "  terrain_classes.tif     lowland, hills and uplands, with its attribute table"
echo "  flooded_<level>m.tif    cells below each water level, one file per step"
echo "  terrain.log, flood.log  log files; *.provn: provenance of each run"
