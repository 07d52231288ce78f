#!/usr/bin/env bash
# Renders every factory preset to a WAV file for listening: tools/render-presets.sh [folder]
# (default build/preset-renders). Each preset plays a short phrase suited to its category.
set -euo pipefail
cd "$(dirname "$0")/.."
out=${1:-build/preset-renders}
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --parallel 4 --target quorvane_render_presets
build/tools/quorvane_render_presets "$out"
