#!/usr/bin/env bash
# What the end of a recording costs for MP4: a 10-minute 1080p recording at the recorder's
# rates (mpeg4 10000k, aac 128k), written in one-second fragments as the recorder writes it,
# is rewritten into a standard file (one index at the front). marowen_finish against the
# ffmpeg command line doing the same (-c copy -movflags +faststart), wall and CPU seconds,
# median of RUNS alternating runs, and the ratio.
# Usage: bench/finish_rewrite/run.sh   (BUILD_DIR=build RUNS=3 MINUTES=10 to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-3}
minutes=${MINUTES:-10}
tool=$build/bench/finish_rewrite/marowen_finish
cmake --build "$build" --target marowen_finish >/dev/null
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/setup --test)" >&2; exit 1; }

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

# Wall and CPU seconds of one command: "wall cpu".
measure() {
  local t
  t=$( { TIMEFORMAT='%3R %3U %3S'; time "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }; } 2>&1 )
  awk '{printf "%.3f %.3f\n", $1, $2 + $3}' <<<"$t"
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

mw_wall=() mw_cpu=() ff_wall=() ff_cpu=()
for ((i = 0; i < runs; i++)); do
  cp "$work/recorded.mp4" "$work/mw.mp4"
  sync
  read -r w c < <(measure "$tool" "$work/mw.mp4")
  mw_wall+=("$w"); mw_cpu+=("$c")
  rm -f "$work/ff.mp4"
  sync
  read -r w c < <(measure ffmpeg -nostdin -v error -i "$work/recorded.mp4" -c copy -map 0 \
    -movflags +faststart "$work/ff.mp4")
  ff_wall+=("$w"); ff_cpu+=("$c")
done
mw=$(printf '%s\n' "${mw_wall[@]}" | median); mc=$(printf '%s\n' "${mw_cpu[@]}" | median)
fw=$(printf '%s\n' "${ff_wall[@]}" | median); fc=$(printf '%s\n' "${ff_cpu[@]}" | median)
printf 'marowen finish: wall %s s, cpu %s s (runs: %s)\n' "$mw" "$mc" "${mw_wall[*]}"
printf 'ffmpeg remux:   wall %s s, cpu %s s (runs: %s)\n' "$fw" "$fc" "${ff_wall[*]}"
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
