#!/usr/bin/env bash
# Ringtone cut and full-length transcode of a generated 10-minute stereo 44.1 kHz WAV:
# TFFEncoder (marowen_encode) against the ffmpeg command line with the same options, CPU
# seconds (user + system) side by side, median of RUNS alternating runs. Prints the ratio last.
# Usage: bench/ringtone_cut/run.sh   (BUILD_DIR=build RUNS=9 to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-9}
tool=$build/bench/ringtone_cut/marowen_encode
cmake --build "$build" --target marowen_encode >/dev/null
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/setup --test)" >&2; exit 1; }

work=$(mktemp -d /tmp/marowen-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
wav=$work/song.wav
# Ten minutes of two different noise channels: content that keeps the MP3 encoder busy.
ffmpeg -nostdin -v error -y \
  -f lavfi -i "anoisesrc=d=600:r=44100:a=0.3:c=pink:s=1" \
  -f lavfi -i "anoisesrc=d=600:r=44100:a=0.3:c=brown:s=2" \
  -filter_complex "[0][1]amerge=inputs=2" -c:a pcm_s16le "$wav"

# CPU seconds of one command (user + system of it and its children).
cpu() {
  local t
  t=$( { TIMEFORMAT='%3U %3S'; time "$@" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }; } 2>&1 )
  awk '{printf "%.3f\n", $1 + $2}' <<<"$t"
}
median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

run_case() { # name, output options (as the ringtone maker writes them)
  local name=$1 opts=$2 f m
  local ff_times=() mw_times=()
  for ((i = 0; i < runs; i++)); do
    # shellcheck disable=SC2086  # the options are blank-separated pieces on purpose
    f=$(cpu ffmpeg -nostdin -nostats -v error -y -i "$wav" $opts "$work/ff.mp3")
    m=$(cpu "$tool" "$wav" "$work/mw.mp3" "$opts")
    ff_times+=("$f"); mw_times+=("$m")
  done
  f=$(printf '%s\n' "${ff_times[@]}" | median)
  m=$(printf '%s\n' "${mw_times[@]}" | median)
  local fd md
  fd=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/ff.mp3")
  md=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/mw.mp3")
  printf '%-10s ffmpeg %6.3f s  marowen %6.3f s  ratio %.3f  (output %s s / %s s)\n' \
    "$name" "$f" "$m" "$(awk -v a="$m" -v b="$f" 'BEGIN {print a / b}')" "$fd" "$md" >&2
  awk -v a="$m" -v b="$f" 'BEGIN {print a / b}'
}

echo "CPU seconds, median of $runs runs each, $(nproc) cores" >&2
cut=$(run_case "cut" " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss 65.5 -t 30")
full=$(run_case "full" " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k")
# The worse of the two (target: at most 1.05).
awk -v c="$cut" -v f="$full" 'BEGIN {r = (c > f) ? c : f; printf "ratio %.3f\n", r}'
