#!/usr/bin/env bash
# A/V offset of a long live recording. A private PulseAudio server plays a tone into a null
# sink; Marowen (marowen_av_record) records 15 frames a second from its frame input and the
# sound from the default input ("gdicapture", the sink's monitor) with a 3-second pause at a
# third of the time, and, side by side in the same run, the ffmpeg command line records a
# lavfi picture and the same monitor. For each file: where audio and video start and end by the
# stream headers, and where the recorded tone stops against the end of the last picture (both
# recorders stop sound and picture at once, so drift shows there); Marowen's offset in
# milliseconds is printed last. A failed recording, or a file shorter or longer than asked,
# stops it with the error.
# Usage: bench/av_sync/run.sh [SECONDS]   (default 600; BUILD_DIR=build)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
seconds=${1:-600}
tool=$build/bench/av_sync/marowen_av_record
cmake --build "$build" --target marowen_av_record >/dev/null
for p in ffmpeg ffprobe pulseaudio pacat pactl; do
  command -v $p >/dev/null || { echo "$p is needed (scripts/setup --bench)" >&2; exit 1; }
done

. "$root/bench/support/private_servers.sh" # work, pids, start_sound_server, play_tone
start_sound_server avsync AvSync

play_tone avsync $((seconds + 60))

pause_at=$((seconds / 3))
"$tool" "$work/marowen.mp4" "$seconds" "audio=-1" \
  "-f gdicapture -pause_pointer %PAUSE% -ar 44100 -ac 2 -sample_fmt s16" \
  "-c:a aac -strict experimental -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -s 320x240 -b:v 1000k -r 15/1" \
  15 "$pause_at" 3 2>"$work/marowen.err" &
marowen=$!
pids+=($marowen)
ffmpeg -nostdin -v error -y -f pulse -i avsync.monitor -re -f lavfi -i testsrc2=size=320x240:rate=15 \
  -t "$seconds" -c:a aac -ac 2 -ar 44100 -b:a 128k -c:v mpeg4 -b:v 1000k -r 15 "$work/ffmpeg.mp4" ||
  { echo "ffmpeg failed" >&2; exit 1; }
status=0
wait "$marowen" || status=$?
if ((status != 0)); then
  echo "marowen_av_record failed ($status):" >&2
  cat "$work/marowen.err" >&2
  exit 1
fi

. "$root/bench/support/streams.sh" # span, sound_end_offset_ms
. "$root/bench/support/measure.sh" # duration_of, expect_near
# Prints where each stream starts and ends and the offset at the end (in $offset_ms), after
# checking that the file is as long as asked (Marowen's pause is not in its file).
report() { # name file
  local a v
  duration_of "$2"
  expect_near "$1's recording (s)" "$duration_s" "$seconds" 0.2
  a=$(span "$2" a:0) && v=$(span "$2" v:0) || { echo "$1: no audio and video in $2" >&2; exit 1; }
  awk -v n="$1" -v a="$a" -v v="$v" 'BEGIN {
    split(a, as, " "); split(v, vs, " ");
    printf "%-8s video %8.3f .. %8.3f s  audio %8.3f .. %8.3f s  audio end - video end %+7.1f ms\n",
      n, vs[1], vs[2], as[1], as[2], (as[2] - vs[2]) * 1000 }' >&2
  sound_end_offset_ms "$2"
  printf '%-8s the tone stops %+.1f ms from the end of the last picture\n' "$1" "$offset_ms" >&2
}
echo "$seconds s recordings (Marowen with a 3 s pause at $pause_at s), $(nproc) cores" >&2
report ffmpeg "$work/ffmpeg.mp4"
report marowen "$work/marowen.mp4"
echo "A/V offset at the end (ms) $offset_ms"
