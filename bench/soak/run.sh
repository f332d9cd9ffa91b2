#!/usr/bin/env bash
# A long recording holds: marowen-record records the whole 1920x1080 screen of a private Xvfb
# (bench_moving_content redrawing it) with the sound of a private PulseAudio server whose null
# sink plays a tone, for MINUTES minutes. Every minute it samples the recorder's resident memory
# (VmRSS and VmHWM from /proc/<pid>/status) and the load average. At the end it prints the
# memory per minute, the growth after the first minute (target under 5 MB), frames in the file
# and skipped frames (the frame log), the file's duration and last the A/V offset at the end,
# measured as bench/av_sync does: where the recorded tone stops minus where the last picture
# ends (target within 40 ms).
# Usage: bench/soak/run.sh [MINUTES]   (default 10; the note's figure is 60)
#   BUILD_DIR=build FORMAT=WMV RATE=15 (the program's defaults) REDRAW_MS=66 to change
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
minutes=${1:-10}
format=${FORMAT:-WMV}
rate=${RATE:-15}
redraw_ms=${REDRAW_MS:-66}
[[ $minutes =~ ^[1-9][0-9]*$ ]] || { echo "MINUTES is a whole number from 1" >&2; exit 2; }
cmake --build "$build" --target marowen-record bench_moving_content >/dev/null
for tool in Xvfb xdpyinfo ffmpeg ffprobe pulseaudio pacat pactl; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --bench)" >&2; exit 1; }
done
. "$root/bench/support/streams.sh" # span, av_end_offset_ms, sound_end_offset_ms

. "$root/bench/support/private_servers.sh" # work, pids, start_display, start_sound_server, play_tone
start_display
"$build/bench/record_vs_ffmpeg/bench_moving_content" "$redraw_ms" >"$work/content.log" 2>&1 &
pids+=($!)

# The private sound server, its null sink's monitor the default input; a tone paced by the sink.
start_sound_server soak Soak
pactl set-default-sink soak
pactl set-default-source soak.monitor
play_tone soak $((minutes * 60 + 60))

# marowen-record reads a private settings file whose store folder switches the frame log on.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Marowen" "$work/store"
printf '[General]\nStoreDir=%s\n' "$work/store" >"$XDG_CONFIG_HOME/Marowen/Marowen60.ini"
touch "$work/store/0-test.txt"
ext=$(tr '[:upper:]' '[:lower:]' <<<"$format")
file=$work/store/soak.$ext

printf '%d min of 1920x1080 at %d fps (%s, Auto size, cursor, default sound input), %d cores\n' \
  "$minutes" "$rate" "$format" "$(nproc)"
"$build/src/cli/marowen-record" --full-screen --format "$format" --size Auto --cursor \
  --rate "$rate" --audio WindowsDefaultDevices --duration $((minutes * 60)) --output "$file" \
  >"$work/record.out" 2>"$work/record.err" &
recorder=$!
pids+=($recorder)

# kB of a field of /proc/<pid>/status; empty once the process is gone.
status_kb() { awk -v f="$2:" '$1 == f {print $2}' "/proc/$1/status" 2>/dev/null || true; }
mb() { awk -v k="$1" 'BEGIN {printf "%.1f", k / 1024}'; } # kB -> MB
rss=(); hwm=(); load=()
started=$SECONDS
next=60
printf '%6s %10s %10s   %s\n' minute "VmRSS MB" "VmHWM MB" "load average (1 5 15 min)"
last_r=""; last_h=""; last_at=0
while kill -0 "$recorder" 2>/dev/null; do
  r=$(status_kb "$recorder" VmRSS); h=$(status_kb "$recorder" VmHWM)
  [ -n "$r" ] || break # ended between two looks
  last_r=$r; last_h=$h; last_at=$((SECONDS - started))
  if ((last_at >= next)); then
    rss+=("$r"); hwm+=("$h"); load+=("$(cut -d' ' -f1-3 /proc/loadavg)")
    printf '%6d %10s %10s   %s\n' "${#rss[@]}" "$(mb "$r")" "$(mb "$h")" "${load[-1]}"
    next=$((next + 60))
  fi
  sleep 1
done
# The last look before the recorder finished, when it came after the last whole minute.
if [ -n "$last_r" ] && ((last_at > next - 60)); then
  rss+=("$last_r"); hwm+=("$last_h")
  printf '%6s %10s %10s   %s\n' "${last_at}s" "$(mb "$last_r")" "$(mb "$last_h")" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
fi
status=0
wait "$recorder" || status=$?
if ((status != 0)); then
  echo "marowen-record failed ($status):" >&2
  cat "$work/record.err" >&2
  exit 1
fi

# Growth after the first minute: the highest later sample minus the first.
if ((${#rss[@]} >= 2)); then
  rss_max=$(printf '%s\n' "${rss[@]:1}" | sort -n | tail -1)
  hwm_max=$(printf '%s\n' "${hwm[@]}" | sort -n | tail -1)
  printf 'VmRSS growth after the first minute %s MB (%s -> highest later %s), VmHWM at the end %s MB (%s growth)\n' \
    "$(mb $((rss_max - rss[0])))" "$(mb "${rss[0]}")" "$(mb "$rss_max")" "$(mb "$hwm_max")" \
    "$(mb $((hwm_max - hwm[0])))"
else
  echo "VmRSS growth: fewer than two samples"
fi
. "$root/bench/support/measure.sh" # number_of, duration_of
number_of ffprobe -v error -count_packets -select_streams v:0 \
  -show_entries stream=nb_read_packets -of csv=p=0 "$file"
frames=$value
# The frame log beside the file: one "N=跳过" (skipped) or "N=抓屏" (grabbed) line per frame.
log=${file%.*}.txt
[ -f "$log" ] || { echo "marowen-record wrote no frame log" >&2; exit 1; }
skipped=$(awk -F= '$2 ~ /^跳过/ {n++} END {print n + 0}' "$log")
late=$(awk -F= -v r="$rate" '$2 ~ /^跳过/ && $1 + 0 > r {n++} END {print n + 0}' "$log")
logged=$(awk -F= '$2 ~ /^(跳过|抓屏)/ {n++} END {print n + 0}' "$log")
printf 'frames in the file %s (expected %d), frame log %s frames, %s skipped (%s after the first second)\n' \
  "$frames" $((minutes * 60 * rate)) "$logged" "$skipped" "$late"
a=$(span "$file" a:0) && v=$(span "$file" v:0) || { echo "no audio and video in $file" >&2; exit 1; }
duration_of "$file"
printf 'file %s: duration %.3f s, video %s s, audio %s s, %.1f MB\n' "$(basename "$file")" \
  "$duration_s" "${v/ / .. }" "${a/ / .. }" "$(mb $(($(stat -c %s "$file") / 1024)))"
awk -v a="$a" -v v="$v" 'BEGIN { split(a, as, " "); split(v, vs, " ");
  printf "audio duration - video duration %+.1f ms, audio start - video start %+.1f ms\n",
    (as[2] - as[1] - vs[2] + vs[1]) * 1000, (as[1] - vs[1]) * 1000 }'
av_end_offset_ms "$file"
echo "audio end - video end by the stream headers $end_offset_ms ms"
sound_end_offset_ms "$file"
echo "A/V offset at the end (ms) $offset_ms"
