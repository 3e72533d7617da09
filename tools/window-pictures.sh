#!/usr/bin/env bash
# Makes the pictures of the host's window shown in README.md (docs/pictures/window-*.png):
# the window is driven as a person would on Qt's offscreen platform.
# Environment: BUILD (default build), the build folder to use.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
cmake --build "$build" -j2 --target window_pictures kstv_calc kstv_ui
QT_QPA_PLATFORM=offscreen "$build/tests/window/window_pictures" docs/pictures
