#!/usr/bin/env bash
# The main job: builds the plug-in and the tools, shows what a VST3 host sees when it loads
# the plug-in, makes the demo instrument and song, and renders the song through the plug-in
# into out/demo/demo.wav.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake -S . -B out/release -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build out/release -j"$(nproc)" --target NSPWin_All nsp-plugin-info nsp-render nsp-make-demo

bundle=out/release/plugin/NSPWin_artefacts/Release/VST3/NSPWin.vst3
echo "Built $bundle"
xvfb-run -a out/release/tools/nsp-plugin-info "$bundle"

out/release/tools/render/nsp-make-demo out/demo
xvfb-run -a out/release/tools/render/nsp-render --plugin "$bundle" out/demo/Demo.nse out/demo/demo.mid out/demo/demo.wav
