#!/usr/bin/env bash
# 20 s of moving full-screen content at 1920x1080, 25 fps, recorded by marowen-record (WMV,
# Auto size, cursor on) and by the ffmpeg command line with x11grab and the same output
# options, one after the other on the same private X display. Prints CPU seconds (user +
# system), peak RSS, frames in the file and skipped frames of every run, alternating the
# order, and the ratio of the median CPU seconds (marowen / ffmpeg) last. A failed run, or a file
# without the frames of DURATION seconds, stops it with the error.
# Usage: bench/record_vs_ffmpeg/run.sh   (BUILD_DIR=build DURATION=20 RUNS=3 to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
duration=${DURATION:-20}
runs=${RUNS:-3}
cmake --build "$build" --target marowen-record bench_moving_content >/dev/null
for tool in Xvfb xdpyinfo ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --bench)" >&2; exit 1; }
done

. "$root/bench/support/private_servers.sh" # work, pids, start_display
start_display
"$build/bench/record_vs_ffmpeg/bench_moving_content" >"$work/content.log" 2>&1 &
pids+=($!)
sleep 2

# marowen-record reads a private settings file whose store folder switches the frame log on.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Marowen" "$XDG_RUNTIME_DIR" "$work/store"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nStoreDir=%s\n' "$work/store" >"$XDG_CONFIG_HOME/Marowen/Marowen60.ini"
touch "$work/store/0-test.txt"

# user + system seconds and peak RSS (MB) from /usr/bin/time -v's report
cpu_of() { awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {printf "%.2f", u + s}' "$1"; }
rss_of() { awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$1"; }
. "$root/bench/support/measure.sh" # frames_of, expect_near, median
frames=$((duration * 25))

run_marowen() { # run number
  rm -f "$work/store/marowen.wmv" "$work/store/marowen.txt"
  /usr/bin/time -v -o "$work/marowen.time" \
    "$build/src/cli/marowen-record" --full-screen --format WMV --size Auto --cursor --rate 25 \
    --audio None --duration "$duration" --output "$work/store/marowen.wmv" \
    >/dev/null 2>"$work/marowen.err" || { cat "$work/marowen.err" >&2; exit 1; }
  # Skipped frames from the frame log beside the file: one "N=跳过" (skipped) or "N=抓屏"
  # (grabbed) line per frame, numbered from 1, 25 a second. The summary on standard error
  # lists at most 50 of them, so the log itself is counted.
  local log=$work/store/marowen.txt skipped late
  [ -f "$log" ] || { echo "marowen-record wrote no frame log" >&2; exit 1; }
  skipped=$(awk -F= '$2 ~ /^跳过/ {n++} END {print n + 0}' "$log")
  late=$(awk -F= '$2 ~ /^跳过/ && $1 + 0 > 25 {n++} END {print n + 0}' "$log")
  frames_of "$work/store/marowen.wmv"
  m_cpu+=("$(cpu_of "$work/marowen.time")")
  m_late+=("$late")
  printf '%-8s run %d %8s %14s %8s   %s (%s after the first second)\n' marowen "$1" \
    "$(cpu_of "$work/marowen.time")" "$(rss_of "$work/marowen.time")" "$frames_n" "$skipped" \
    "$late"
  expect_near "marowen's frames" "$frames_n" "$frames" 2
}

run_ffmpeg() { # run number
  /usr/bin/time -v -o "$work/ffmpeg.time" \
    ffmpeg -nostdin -y -v error -stats -f x11grab -framerate 25 -video_size 1920x1080 \
    -i "$DISPLAY" -t "$duration" -c:v msmpeg4 -b:v 10000k -r 25 "$work/ffmpeg.wmv" \
    2>"$work/ffmpeg.err" || { cat "$work/ffmpeg.err" >&2; exit 1; }
  local stats
  stats=$(tr '\r' '\n' <"$work/ffmpeg.err" | grep 'drop=' | tail -1) ||
    { echo "ffmpeg printed no drop and dup counts:" >&2; cat "$work/ffmpeg.err" >&2; exit 1; }
  frames_of "$work/ffmpeg.wmv"
  f_cpu+=("$(cpu_of "$work/ffmpeg.time")")
  printf '%-8s run %d %8s %14s %8s   %s drop, %s dup\n' ffmpeg "$1" \
    "$(cpu_of "$work/ffmpeg.time")" "$(rss_of "$work/ffmpeg.time")" "$frames_n" \
    "$(sed -n 's/.*drop=\s*\([0-9]*\).*/\1/p' <<<"$stats")" \
    "$(sed -n 's/.*dup=\s*\([0-9]*\).*/\1/p' <<<"$stats")"
  expect_near "ffmpeg's frames" "$frames_n" "$frames" 2
}

printf '%d s of 1920x1080 at 25 fps (msmpeg4 10000k), %d cores, %d runs each\n' \
  "$duration" "$(nproc)" "$runs"
printf '%-14s %8s %14s %8s   %s\n' "" "CPU s" "peak RSS MB" "frames" "skipped"
m_cpu=(); f_cpu=(); m_late=()
for ((i = 1; i <= runs; i++)); do
  # Alternate the order so that neither always runs on a warmer machine.
  if ((i % 2)); then run_marowen "$i"; run_ffmpeg "$i"; else run_ffmpeg "$i"; run_marowen "$i"; fi
done
m=$(printf '%s\n' "${m_cpu[@]}" | median)
f=$(printf '%s\n' "${f_cpu[@]}" | median)
printf 'median CPU s: ffmpeg %s, marowen %s\n' "$f" "$m"
awk -v a="$m" -v b="$f" 'BEGIN {printf "CPU ratio (marowen / ffmpeg) %.3f\n", a / b}'
