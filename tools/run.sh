#!/usr/bin/env bash
# Builds the standalone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
./setup.sh

cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUORVANE_BUILD_TESTS=OFF -DQUORVANE_BUILD_BENCH=OFF
cmake --build build --parallel "$(nproc)" --target Quorvane_Standalone Quorvane_VST3
exec build/plugin/Quorvane_artefacts/Release/Standalone/Quorvane "$@"
