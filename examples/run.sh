#!/usr/bin/env bash
# The main job on the bundled example drawings. Until the comparison modules land, it
# reads both revisions through the host and saves them as AC1027 drawings in out/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 >/dev/null
mkdir -p out
for rev in A B; do
  in="examples/floorplan-rev-$rev.dxf"
  out="out/floorplan-rev-$rev.dxf"
  build/host/program/arxhost --batch --open "$in" --command "SAVEAS \"$out\"" >/dev/null
  echo "$in: read and saved as $out"
done
