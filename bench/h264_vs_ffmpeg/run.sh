#!/usr/bin/env bash
# 20 s of desktop-like 1920x1080 content (bench_desktop_content: still windows of text, a
# scrolling region, a moving video in a corner, a clock) on a private Xvfb, recorded at 25 fps
# side by side by marowen-record with H.264, by marowen-record with the classic MP4 codec
# (mpeg4 10000k), and by the ffmpeg command line with x11grab and libx264 at the same settings
# as marowen's H.264. marowen draws the cursor and a text watermark. Prints for every run the
# CPU seconds (user + system), frames in the file, skipped frames (marowen's frame log after
# the first second; ffmpeg's drop count) and the file size, alternating the order; then the
# SSIM of each side's last file against the frames as drawn (the content draws its frame
# number into the picture, so every decoded frame is compared with that very frame rendered
# losslessly); the ratios last. A failed run, or a file without the frames of DURATION
# seconds, stops it with the error.
# Usage: bench/h264_vs_ffmpeg/run.sh   (BUILD_DIR=build DURATION=20 RUNS=3 to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
duration=${DURATION:-20}
runs=${RUNS:-3}
cmake --build "$build" --target marowen-record bench_desktop_content >/dev/null
for tool in Xvfb xdpyinfo ffmpeg ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --bench)" >&2; exit 1; }
done
content=$build/bench/h264_vs_ffmpeg/bench_desktop_content

. "$root/bench/support/private_servers.sh" # work, pids, start_display
start_display
"$content" >"$work/content.log" 2>&1 &
pids+=($!)
sleep 2

# marowen-record reads a private settings file: its store folder switches the frame log on, and
# a text watermark is drawn as a user would have it.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Marowen" "$XDG_RUNTIME_DIR" "$work/store"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[General]\nStoreDir=%s\nWMark_TextStr=Marowen\nWMark_TextHorAlign=2\nWMark_TextVerAlign=2\nWMark_TextHorAlignMargin=20\nWMark_TextVerAlignMargin=60\n' \
  "$work/store" >"$XDG_CONFIG_HOME/Marowen/Marowen60.ini"
touch "$work/store/0-test.txt"

cpu_of() { awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {printf "%.2f", u + s}' "$1"; }
. "$root/bench/support/measure.sh" # frames_of, expect_near, median, number_of
frames=$((duration * 25))
# The H.264 settings of marowen-record's MP4 at 25 fps (engine/build_output_options.cpp).
x264=(-c:v libx264 -preset veryfast -tune zerolatency -crf 23 -profile:v high -pix_fmt yuv420p
  -g 50)

declare -A cpu_runs skipped_last size_last
record_marowen() { # side codec run
  local file=$work/store/$1.mp4 log=$work/store/$1.txt skipped late
  rm -f "$file" "$log"
  /usr/bin/time -v -o "$work/$1.time" \
    "$build/src/cli/marowen-record" --full-screen --format MP4 --codec "$2" --size Auto \
    --cursor --rate 25 --audio None --duration "$duration" --output "$file" \
    >/dev/null 2>"$work/$1.err" || { cat "$work/$1.err" >&2; exit 1; }
  [ -f "$log" ] || { echo "marowen-record wrote no frame log" >&2; exit 1; }
  # One "N=跳过" (skipped) or "N=抓屏" (grabbed) line per frame, numbered from 1.
  skipped=$(awk -F= '$2 ~ /^跳过/ {n++} END {print n + 0}' "$log")
  late=$(awk -F= '$2 ~ /^跳过/ && $1 + 0 > 25 {n++} END {print n + 0}' "$log")
  report "$1" "$3" "$file" "$skipped ($late after the first second)"
}

record_ffmpeg() { # run
  local file=$work/ffmpeg.mp4 stats
  rm -f "$file"
  /usr/bin/time -v -o "$work/ffmpeg.time" \
    ffmpeg -nostdin -y -v error -stats -f x11grab -framerate 25 -video_size 1920x1080 \
    -i "$DISPLAY" -t "$duration" "${x264[@]}" -r 25 -movflags +faststart "$file" \
    2>"$work/ffmpeg.err" || { cat "$work/ffmpeg.err" >&2; exit 1; }
  stats=$(tr '\r' '\n' <"$work/ffmpeg.err" | grep 'drop=' | tail -1) ||
    { echo "ffmpeg printed no drop count:" >&2; cat "$work/ffmpeg.err" >&2; exit 1; }
  report ffmpeg "$1" "$file" "$(sed -n 's/.*drop=\s*\([0-9]*\).*/\1/p' <<<"$stats") drop"
}

report() { # side run file skipped-text
  local cpu size
  frames_of "$3"
  expect_near "$1's frames" "$frames_n" "$frames" 2
  cpu=$(cpu_of "$work/$1.time")
  size=$(stat -c %s "$3")
  cpu_runs[$1]+="$cpu "
  size_last[$1]=$size
  printf '%-14s run %d %8s %8s %12s   %s\n' "$1" "$2" "$cpu" "$frames_n" "$size" "$4"
}

# SSIM (all planes) of FILE's frames against the same frames drawn by the content program.
ssim_of() { # file
  local codes=$work/codes.txt
  ffmpeg -nostdin -v error -i "$1" -vf "crop=256:16:0:0,format=gray" -f rawvideo - |
    "$content" --read-codes >"$codes"
  [ -s "$codes" ] || { echo "no frame numbers read from $1" >&2; exit 1; }
  "$content" --render <"$codes" |
    ffmpeg -nostdin -v info -nostats -f rawvideo -pix_fmt rgb24 -s 1920x1080 -r 25 -i - \
      -i "$1" -lavfi "[1:v]format=yuv420p[got];[0:v]format=yuv420p[drawn];[got][drawn]ssim" \
      -f null - 2>"$work/ssim.err" || { cat "$work/ssim.err" >&2; exit 1; }
  number_of sed -n 's/.*SSIM .* All:\([0-9.]*\).*/\1/p' "$work/ssim.err"
  ssim=$value
}

printf '%d s of desktop-like 1920x1080 content at 25 fps, %d cores, %d runs each\n' \
  "$duration" "$(nproc)" "$runs"
printf 'H.264 settings: %s\n' "${x264[*]}"
printf '%-20s %8s %8s %12s   %s\n' "" "CPU s" "frames" "bytes" "skipped"
for ((i = 1; i <= runs; i++)); do
  # Rotate the order so that no side always runs on a warmer machine.
  case $((i % 3)) in
  1) record_marowen h264 h264 "$i"; record_marowen classic classic "$i"; record_ffmpeg "$i" ;;
  2) record_ffmpeg "$i"; record_marowen h264 h264 "$i"; record_marowen classic classic "$i" ;;
  0) record_marowen classic classic "$i"; record_ffmpeg "$i"; record_marowen h264 h264 "$i" ;;
  esac
done

declare -A cpu ssims
for side in h264 classic ffmpeg; do
  cpu[$side]=$(printf '%s\n' ${cpu_runs[$side]} | median)
done
ssim_of "$work/store/h264.mp4"; ssims[h264]=$ssim
ssim_of "$work/store/classic.mp4"; ssims[classic]=$ssim
ssim_of "$work/ffmpeg.mp4"; ssims[ffmpeg]=$ssim
printf '\n%-36s %8s %12s %8s\n' "" "CPU s" "bytes" "SSIM"
printf '%-36s %8s %12s %8s\n' "marowen-record h264 (median CPU)" "${cpu[h264]}" \
  "${size_last[h264]}" "${ssims[h264]}"
printf '%-36s %8s %12s %8s\n' "marowen-record classic MP4" "${cpu[classic]}" \
  "${size_last[classic]}" "${ssims[classic]}"
printf '%-36s %8s %12s %8s\n' "ffmpeg x11grab libx264" "${cpu[ffmpeg]}" "${size_last[ffmpeg]}" \
  "${ssims[ffmpeg]}"
awk -v a="${size_last[h264]}" -v b="${size_last[classic]}" \
  'BEGIN {printf "size ratio (h264 / classic) %.3f (target at most 0.25)\n", a / b}'
awk -v a="${ssims[h264]}" -v b="${ssims[classic]}" \
  'BEGIN {printf "SSIM h264 - classic %+.4f (target at least 0)\n", a - b}'
awk -v a="${cpu[h264]}" -v b="${cpu[ffmpeg]}" \
  'BEGIN {printf "CPU ratio (marowen h264 / ffmpeg libx264) %.3f (target at most 1.0)\n", a / b}'
