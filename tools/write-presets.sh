#!/usr/bin/env bash
# Rewrites resources/presets/ from tools/preset-designs.txt. Commit the files it writes.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja > /dev/null
cmake --build build --parallel 4 --target quorvane_write_presets
build/tools/quorvane_write_presets tools/preset-designs.txt resources/presets
