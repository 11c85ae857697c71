#!/usr/bin/env bash
# Streaming a library bigger than the page cache holds from a cold cache, on the machine's
# disk as it is and held to a SATA-SSD-like and a hard-disk-like limit. The library: KEYS
# keys x LAYERS velocity layers x 3 round robins of 20 s stereo 24-bit 48 kHz WAVs (88 x 8
# by default: 2,112 files, 12 GB; --quick: 88 x 1, 1.5 GB), one streamed instrument over
# them with an imported instrument's settings. Every run first evicts the library from the
# page cache, then renders paced at real-time priority at 64-frame blocks: 128 notes
# re-struck every 3 s and 256 held notes (each note its own voice and file); and 16 engines
# in one process holding 64 notes each at 128-frame blocks. The render and its streaming
# thread run on two cores (NSP_BENCH_CORES, default 2,3). Underruns, late blocks, block-time
# percentiles and peak memory per configuration go to build-bench/disk-out/summary.md:
#   bash bench/disk.sh [--quick] [OLD_BUILD]   (root; about 10 minutes, plus writing the library)
# OLD_BUILD: a Release bench build folder of another version (an older commit's) whose
# nsp-render and nsp_many_engines to run beside this one's on the same instrument.
# NSP_DISK_BUFFER: frames of stream buffer the instrument asks for instead of an imported
# instrument's (written as Library-FRAMES.nse over the same samples).
# NSP_DISK_ONLY: a regular expression; only the configurations whose label matches it
# run (as "SSD.*engines"). NSP_BENCH_BUILD: the folder to build in instead of build-bench.
# The samples stay in disk-out/library-KEYS-LAYERS for the next run; remove it when done.
# Limits are blkio cgroup (v1) throttles on the disk that holds the library; without the
# blkio controller the throttled runs are skipped and the summary says so.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${NSP_BENCH_BUILD:-$root/build-bench}
cores=${NSP_BENCH_CORES:-2,3}
layers=8
if [ "${1:-}" = "--quick" ]; then
  layers=1
  shift
fi
old=${1:-}
only=${NSP_DISK_ONLY:-.}
buffer=${NSP_DISK_BUFFER:-}
keys=88
out=$build/disk-out
library=$out/library-$keys-$layers
summary=$out/summary.md

bash "$root/scripts/install-deps.sh" time python3 util-linux
cmake -S "$root/bench" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DNSP_BUILD_PLUGIN=OFF >/dev/null
cmake --build "$build" -j2 --target nsp-render nsp_make_disk_library nsp_many_engines

# Samples already written are kept (minutes to write); the instrument is written again.
mkdir -p "$library"
instrument=$library/Library${buffer:+-$buffer}.nse
echo "writing the library ($keys keys x $layers layers x 3 round robins) where it is not there yet..."
"$build/nsp_make_disk_library" "$instrument" "$keys" "$layers" 3 20 512 ${buffer:+"$buffer"}
python3 "$root/bench/make_disk_midi.py" "$out/midi" "$keys" "$layers"

# The blkio cgroup's device: the whole disk under the library's file system.
source=$(findmnt -no SOURCE -T "$library")
disk=$(lsblk -no PKNAME "$source" 2>/dev/null || true)
disk=${disk:-$(basename "$source")}
device=$(cat "/sys/class/block/$disk/dev")
blkio=/sys/fs/cgroup/blkio
group=$blkio/nsp-disk-bench
cleanup() { [ -d "$group" ] && rmdir "$group" 2>/dev/null || true; }
trap cleanup EXIT

# Drops the library's pages from the page cache, file by file (the rest of the machine's
# cache stays).
evict() {
  python3 - "$library" <<'EOF'
import os, sys
for folder, _, names in os.walk(sys.argv[1]):
    for name in names:
        fd = os.open(os.path.join(folder, name), os.O_RDONLY)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
        os.close(fd)
EOF
}

# run LIMIT LABEL COMMAND...: the command, from a cold cache, inside the limit (none, or
# "IOPS BYTES_PER_SECOND"), on the benchmark's cores; its report lines and peak memory.
run() {
  local limit=$1 label=$2
  shift 2
  [[ "$label" =~ $only ]] || return 0
  evict
  local prefix=()
  if [ "$limit" != none ]; then
    mkdir -p "$group"
    echo "$device ${limit% *}" >"$group/blkio.throttle.read_iops_device"
    echo "$device ${limit#* }" >"$group/blkio.throttle.read_bps_device"
    prefix=(sh -c 'echo $$ >"$0/cgroup.procs" && exec "$@"' "$group")
  fi
  local report
  report=$("${prefix[@]}" /usr/bin/time -f "peak memory %M KiB" taskset -c "$cores" "$@" 2>&1 \
    | grep -E 'block render times|engines x|peak memory' | tr '\n' ' ')
  echo "- $label: $report" | tee -a "$summary"
}

limits=("none" "10000 524288000" "150 157286400")
names=("unthrottled" "SSD limit (10,000 IOPS, 500 MB/s)" "hard-disk limit (150 IOPS, 150 MB/s)")
if [ ! -d "$blkio" ]; then
  limits=("none")
  names=("unthrottled (no blkio cgroup here: throttled runs skipped)")
fi

versions=("$build")
[ -n "$old" ] && versions+=("$old")
{
  echo "## $(date -u +%F) disk benchmark: $keys keys x $layers layers x 3 round robins, $(du -sh "$library" | cut -f1), $(basename "$instrument")"
  echo "cores $cores of $(nproc) ($(lscpu | sed -n 's/^Model name: *//p')), device $disk ($device), load before: $(cut -d' ' -f1-3 /proc/loadavg)"
} | tee -a "$summary"
for version in "${versions[@]}"; do
  echo "### $version" | tee -a "$summary"
  for i in "${!limits[@]}"; do
    for midi in restruck128 held256; do
      run "${limits[$i]}" "${names[$i]}, $midi, 64 frames" "$version/nsp/tools/render/nsp-render" "$instrument" \
        "$out/midi/$midi.mid" "$out/$midi.wav" --rate 48000 --realtime --block 64
    done
    run "${limits[$i]}" "${names[$i]}, 16 engines x 64 held, 128 frames" "$version/nsp_many_engines" "$instrument" 16 64 20 128
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)" | tee -a "$summary"
