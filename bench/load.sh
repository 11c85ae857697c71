#!/usr/bin/env bash
# How the time to read an instrument grows with its zones: instruments of 1,000, 10,000 and
# 50,000 zones, all in one group and spread over 100 groups (every zone one key and
# velocity cell, all playing one short WAV file), and 10,000 zones playing 10,000 files of
# one folder that their references name in another letter case, each read whole by
# `nsp-tool info`, timed as a whole process. The median wall time and peak memory of the
# rounds (5, or NSP_BENCH_ROUNDS) per instrument go to build-bench/load-out/summary.md:
#   bash bench/load.sh [OLD_BUILD]   (about a minute; a quadratic OLD_BUILD takes minutes)
# OLD_BUILD: a Release build folder of another version of the project (an older commit's,
# say) whose tools/core/nsp-tool to time beside this one's on the same instruments; the
# two must print the same report of each.
# NSP_BENCH_BUILD: the folder to build this version's tools in, instead of build-bench.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${NSP_BENCH_BUILD:-$root/build-bench}
out=$build/load-out
rounds=${NSP_BENCH_ROUNDS:-5}
old=${1:-}
if [ -n "$old" ] && [ ! -x "$old/tools/core/nsp-tool" ]; then
  echo "bench/load.sh: no tools/core/nsp-tool in $old" >&2
  exit 2
fi

bash "$root/scripts/install-deps.sh" time
cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNSP_BUILD_PLUGIN=OFF >/dev/null
cmake --build "$build" -j2 --target nsp-tool nsp_make_load_instrument
tool=$build/nsp/tools/core/nsp-tool

# The median wall seconds and peak KiB of the rounds of one tool reading one instrument;
# every round must read it whole.
measure() {
  local program=$1 instrument=$2 log=$3
  : >"$log"
  for _ in $(seq "$rounds"); do
    /usr/bin/time -a -o "$log" -f "%e %M" "$program" info "$instrument" >/dev/null
  done
  local wall peak
  wall=$(cut -d' ' -f1 "$log" | sort -n | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }')
  peak=$(cut -d' ' -f2 "$log" | sort -n | awk '{ v[NR] = $1 } END { printf "%.1f", v[int((NR + 1) / 2)] / 1024 }')
  echo "$wall $peak"
}

rm -rf "$out"
mkdir -p "$out"
{
  echo "Machine load before: $(cut -d' ' -f1-3 /proc/loadavg); $rounds rounds, medians"
  echo
  if [ -n "$old" ]; then
    echo "| zones | groups | sample files | wall s | peak MiB | old wall s | old peak MiB | old / this |"
    echo "|---|---|---|---|---|---|---|---|"
  else
    echo "| zones | groups | sample files | wall s | peak MiB |"
    echo "|---|---|---|---|---|"
  fi
} | tee "$out/summary.md"

# Zones, groups and, where the references name their files in another letter case, how
# many files the zones play from one folder.
layouts=("1000 1" "10000 1" "50000 1" "1000 100" "10000 100" "50000 100" "10000 1 10000")
for layout in "${layouts[@]}"; do
  read -r zones groups files <<<"$layout"
  name=$zones-in-$groups${files:+-of-$files}
  instrument=$out/$name/Load.nse
  "$build/nsp_make_load_instrument" "$instrument" "$zones" "$groups" ${files:+"$files"}
  read -r wall peak < <(measure "$tool" "$instrument" "$out/time-$name.txt")
  row="| $zones | $groups | ${files:-1}${files:+, named in another case} | $wall | $peak |"
  if [ -n "$old" ]; then
    # Both versions must make the same model of it: the same report, zone by zone.
    "$tool" info "$instrument" >"$out/report.txt"
    "$old/tools/core/nsp-tool" info "$instrument" >"$out/old-report.txt"
    cmp -s "$out/report.txt" "$out/old-report.txt" || { echo "bench/load.sh: the reports of $instrument differ" >&2; exit 1; }
    read -r oldWall oldPeak < <(measure "$old/tools/core/nsp-tool" "$instrument" "$out/old-time-$name.txt")
    ratio=$(awk -v a="$oldWall" -v b="$wall" 'BEGIN { if (b > 0) printf "%.1f", a / b; else print "-" }')
    row="$row $oldWall | $oldPeak | $ratio |"
  fi
  echo "$row" | tee -a "$out/summary.md"
done
echo "Machine load after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$out/summary.md"
