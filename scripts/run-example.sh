#!/usr/bin/env bash
# Runs the bundled examples into workspace/: the model examples on an elevation model it
# generates, and the land-use optimisation on its table of plots.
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

# the optimisation reads its plots from the folder it runs in and writes its results beside them
mkdir -p "$ws/landuse"
rm -f "$ws/landuse/plots.ovd"
sqlite3 "$ws/landuse/plots.ovd" < "$src/examples/landuse/plots.sql"
(cd "$ws/landuse" && "$engine" --dudi "$src/examples/landuse/landuse.ovs" --logfile landuse.log > /dev/null)

# the same optimisation as a model step, on a map of the plots whose attribute table it fills
if [ -e "$build/lib/liboptimiseplugin.so" ]; then
  mkdir -p "$ws/landuse_step"
  rm -f "$ws/landuse_step/plots_map.ovd"
  python3 "$src/examples/landuse/make_plots_map.py" "$src/examples/landuse/plots.sql" "$tmp/plots_map.asc"
  gdal_translate -q -ot Int32 -a_srs EPSG:32632 "$tmp/plots_map.asc" "$ws/landuse_step/plots_map.tif"
  "$engine" --model "$src/examples/landuse/landuse_step.yaml" --workspace "$ws/landuse_step" \
    --logfile "$ws/landuse_step/landuse_step.log"
fi

echo "run-example: results in $ws:"
echo "  dem.tif                 generated elevation model"
echo "  dem_smooth.tif          3 x 3 mean of the elevation"
echo "  terrain_classes.tif     lowland, hills and uplands, with its attribute table"
echo "  flooded_<level>m.tif    cells below each water level, one file per step"
echo "  terrain.log, flood.log  log files; *.provn: provenance of each run"
echo "  landuse/opt_*/          the land-use allocation: report, LP file, plots with their"
echo "                          allocation, summary, change matrix, totals and changes in percent"
echo "  landuse_step/           the same allocation as a model step: plots_map.ovd (the map's table"
echo "                          with OPT_STR), report_landuse_*.txt, lp_landuse_*.lp, ovs_landuse_*.txt"
