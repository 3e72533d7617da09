#!/usr/bin/env bash
# The main job on the bundled example drawings: sets up the machine, builds the host, both
# modules and the front end, and compares revision A of the floor plan with revision B.
# The marked-up drawings, their pictures and the reports land in out/floorplan-rev-A.CMP/.
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup-debian.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j2 --target kestrovale >/dev/null
rm -rf out/floorplan-rev-A.CMP
status=0
build/bin/kestrovale compare examples/floorplan-rev-A.dxf examples/floorplan-rev-B.dxf --out out || status=$?
# Like diff: 1 means the revisions differ, which they do; only 2 is a failure.
if ((status > 1)); then exit "$status"; fi
