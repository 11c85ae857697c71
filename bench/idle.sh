#!/usr/bin/env bash
# What idle instances of the VST3 cost in one host process (bench/idle_instances.cpp): none,
# then 16, each with the imported piano loaded, one note played and then 60 s of nothing
# after a 40 s warm-up (time for the note and the reverb's tail to end), with the Reverb
# parameter at 0 and at 0.5; the processing thread's CPU time as a share of one core.
#   bash bench/idle.sh [BUILD]    BUILD: a bench build folder with the plug-in (else built)
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-bench-plugin}
out=${NSP_BENCH_OUT:-$build/bench-idle}
if [ $# -eq 0 ]; then
  cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build "$build" -j2 --target nsp_idle_instances NSPWin_VST3 nsp-tool
fi
bundle=${NSP_BENCH_BUNDLE:-$build/nsp/plugin/NSPWin_artefacts/Release/VST3/NSPWin.vst3}
mkdir -p "$out/home"
"$build/nsp/tools/core/nsp-tool" import-sf2 /usr/share/sounds/sf2/FluidR3_GM.sf2 --preset 0:0 --voices 64 --memory "$out/Piano.nse" >/dev/null
idle() {
  HOME=$out/home XDG_CONFIG_HOME=$out/home/.config XDG_DATA_HOME=$out/home/.local \
    taskset -c "${NSP_BENCH_CORES:-0}" "$build/nsp_idle_instances" "$bundle" "$out/Piano.nse" "$@"
}
echo "Machine load before the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
idle 0 60 40
for reverb in 0 0.5; do
  echo "reverb $reverb: $(idle 16 60 40 $reverb)"
done
echo "Machine load after the runs: $(cut -d' ' -f1-3 /proc/loadavg)"
