#!/usr/bin/env bash
# The main job: builds the plug-in and shows what a VST3 host sees when it loads it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B out/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build out/release -j"$(nproc)" --target NSPWin_All nsp-plugin-info

bundle=out/release/plugin/NSPWin_artefacts/Release/VST3/NSPWin.vst3
echo "Built $bundle"
xvfb-run -a out/release/tools/nsp-plugin-info "$bundle"
