#!/usr/bin/env bash
# Ringtone cut and full-length transcode of a generated 10-minute stereo 44.1 kHz WAV:
# TFFEncoder (marowen_encode) against the ffmpeg command line with the same options, CPU
# seconds (user + system) side by side, median of RUNS alternating runs, each run's output
# checked for its length. Prints the ratio last; a failed run stops it with the error.
# Usage: bench/ringtone_cut/run.sh   (BUILD_DIR=build RUNS=9 to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
runs=${RUNS:-9}
tool=$build/bench/ringtone_cut/marowen_encode
cmake --build "$build" --target marowen_encode >/dev/null
command -v ffmpeg >/dev/null || { echo "ffmpeg is needed (scripts/setup --bench)" >&2; exit 1; }

work=$(mktemp -d /tmp/marowen-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
wav=$work/song.wav
# Ten minutes of two different noise channels: content that keeps the MP3 encoder busy.
ffmpeg -nostdin -v error -y \
  -f lavfi -i "anoisesrc=d=600:r=44100:a=0.3:c=pink:s=1" \
  -f lavfi -i "anoisesrc=d=600:r=44100:a=0.3:c=brown:s=2" \
  -filter_complex "[0][1]amerge=inputs=2" -c:a pcm_s16le "$wav"

. "$root/bench/support/measure.sh" # timed, duration_of, expect_near, median

# One case: RUNS alternating runs of each side, every output checked for the length asked for
# (outputs are created exclusively: each run's is removed first).
run_case() { # name, seconds expected, output options (as the ringtone maker writes them)
  local name=$1 seconds=$2 opts=$3 f m fd md
  local ff_times=() mw_times=()
  for ((i = 0; i < runs; i++)); do
    rm -f "$work/ff.mp3" "$work/mw.mp3"
    # shellcheck disable=SC2086  # the options are blank-separated pieces on purpose
    timed ffmpeg -nostdin -nostats -v error -y -i "$wav" $opts "$work/ff.mp3"
    ff_times+=("$cpu_s")
    duration_of "$work/ff.mp3"; fd=$duration_s
    expect_near "ffmpeg's $name output (s)" "$fd" "$seconds" 0.1
    timed "$tool" "$wav" "$work/mw.mp3" "$opts"
    mw_times+=("$cpu_s")
    duration_of "$work/mw.mp3"; md=$duration_s
    expect_near "marowen's $name output (s)" "$md" "$seconds" 0.1
  done
  f=$(printf '%s\n' "${ff_times[@]}" | median)
  m=$(printf '%s\n' "${mw_times[@]}" | median)
  ratio=$(awk -v a="$m" -v b="$f" 'BEGIN {printf "%.3f", a / b}')
  printf '%-10s ffmpeg %6.3f s  marowen %6.3f s  ratio %s  (output %s s / %s s)\n' \
    "$name" "$f" "$m" "$ratio" "$fd" "$md" >&2
}

echo "CPU seconds, median of $runs runs each, $(nproc) cores" >&2
run_case "cut" 30 " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k -ss 65.5 -t 30"
cut=$ratio
run_case "full" 600 " -ac 2 -ar 44100 -c:a libmp3lame -b:a 320k"
full=$ratio
# The worse of the two (target: at most 1.05).
awk -v c="$cut" -v f="$full" 'BEGIN {r = (c > f) ? c : f; printf "ratio %.3f\n", r}'
