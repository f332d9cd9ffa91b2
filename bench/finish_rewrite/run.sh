#!/usr/bin/env bash
# What the end of a recording costs for MP4: a 10-minute 1080p recording at the recorder's
# rates (mpeg4 10000k, aac 128k), written in one-second fragments as the recorder writes it,
# is rewritten into a standard file (one index at the front). marowen_finish against the
# ffmpeg command line doing the same (-c copy -movflags +faststart) followed by sync FILE, as
# marowen puts the file on the disk before it reports it; wall and CPU seconds, median of RUNS
# alternating runs (each side's file checked for the recording's length), and the ratio; a
# failed run stops it with the error.
# Usage: bench/finish_rewrite/run.sh   (BUILD_DIR=build RUNS=3 MINUTES=10 to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-3}
minutes=${MINUTES:-10}
tool=$build/bench/finish_rewrite/marowen_finish
cmake --build "$build" --target marowen_finish >/dev/null
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/setup --bench)" >&2; exit 1; }

work=$(mktemp -d "${WORK_DIR:-/tmp}/marowen-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
# Ten seconds of moving 1080p picture and a tone, encoded once, repeated to the length.
ffmpeg -nostdin -v error -y -f lavfi -i "testsrc2=size=1920x1080:rate=25:d=10" \
  -f lavfi -i "sine=f=440:r=44100:d=10" -c:v mpeg4 -b:v 10000k -c:a aac -b:a 128k -ac 2 \
  "$work/piece.mkv"
ffmpeg -nostdin -v error -y -stream_loop $((minutes * 6 - 1)) -i "$work/piece.mkv" -c copy \
  -movflags +delay_moov -frag_duration 1000000 "$work/recorded.mp4"
size=$(stat -c %s "$work/recorded.mp4")
echo "fragmented recording: $minutes min, $((size / 1048576)) MB"

. "$root/bench/support/measure.sh" # timed, duration_of, expect_near, median
duration_of "$work/recorded.mp4"
recorded_s=$duration_s

mw_wall=() mw_cpu=() ff_wall=() ff_cpu=()
for ((i = 0; i < runs; i++)); do
  cp "$work/recorded.mp4" "$work/mw.mp4"
  sync
  timed "$tool" "$work/mw.mp4"
  mw_wall+=("$wall_s"); mw_cpu+=("$cpu_s")
  duration_of "$work/mw.mp4"
  expect_near "marowen's finished file (s)" "$duration_s" "$recorded_s" 0.1
  rm -f "$work/ff.mp4"
  sync
  timed sh -c 'ffmpeg -nostdin -v error -i "$1" -c copy -map 0 \
    -movflags +faststart "$2" && sync "$2"' sh "$work/recorded.mp4" "$work/ff.mp4"
  ff_wall+=("$wall_s"); ff_cpu+=("$cpu_s")
  duration_of "$work/ff.mp4"
  expect_near "ffmpeg's finished file (s)" "$duration_s" "$recorded_s" 0.1
done
mw=$(printf '%s\n' "${mw_wall[@]}" | median); mc=$(printf '%s\n' "${mw_cpu[@]}" | median)
fw=$(printf '%s\n' "${ff_wall[@]}" | median); fc=$(printf '%s\n' "${ff_cpu[@]}" | median)
printf 'marowen finish: wall %s s, cpu %s s (runs: %s)\n' "$mw" "$mc" "${mw_wall[*]}"
printf 'ffmpeg + sync:  wall %s s, cpu %s s (runs: %s)\n' "$fw" "$fc" "${ff_wall[*]}"
python3 - "$work/mw.mp4" <<'PY'
import struct, sys
d = open(sys.argv[1], 'rb'); boxes = []; at = 0
while True:
    d.seek(at); h = d.read(16)
    if len(h) < 8: break
    n, t = struct.unpack('>I4s', h[:8])
    if n == 1: n = struct.unpack('>Q', h[8:16])[0]
    boxes.append(t.decode()); at += n
    if n < 8: break
print('finished file boxes:', ' '.join(boxes))
PY
awk -v a="$mw" -v b="$fw" 'BEGIN {printf "ratio (marowen / ffmpeg, wall): %.3f\n", a / b}'
