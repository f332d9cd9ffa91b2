#!/usr/bin/env bash
# 20 s of the moving content of a private headless Wayland session (sway's 1920x1080 output,
# the kit's 60 fps test pattern and clock), recorded by marowen-record --full-screen (through
# the screen-cast portal and PipeWire) and by wf-recorder (wlroots' screencopy), at the same
# codec, bit rate and frame rate, one after the other, alternating the order. Prints CPU
# seconds (user + system; for marowen also with the portal backend's, which copies the
# pictures for it), peak RSS, frames in the file, marowen's skipped frames (its frame log) and
# the ratios of the median CPU seconds (marowen / wf-recorder) last.
# Usage: bench/wayland_vs_wf_recorder/run.sh   (BUILD_DIR=build DURATION=20 RUNS=3 RATE=25)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
duration=${DURATION:-20}
runs=${RUNS:-3}
rate=${RATE:-25}

# The session: started once, around this whole script.
if [ -z "${MAROWEN_WAYLAND_SESSION_DIR:-}" ]; then
  cmake --build "$build" --target marowen-record >/dev/null
  exec "$root/tests/support/wayland/with-wayland-session.sh" "$0" "$@"
fi
[ -z "${MAROWEN_WAYLAND_SKIP:-}" ] || { echo "$MAROWEN_WAYLAND_SKIP" >&2; exit 1; }
for tool in wf-recorder ffprobe /usr/bin/time; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --bench)" >&2; exit 1; }
done

work=$(mktemp -d /tmp/marowen-bench.XXXXXX)
trap 'rm -rf "$work"' EXIT
# A private settings file whose store folder switches the frame log on; the portal's grant
# is asked for once, before the runs, so that no run waits for it.
export XDG_CONFIG_HOME=$work/config
mkdir -p "$XDG_CONFIG_HOME/Marowen" "$work/store"
printf '[General]\nStoreDir=%s\n' "$work/store" >"$XDG_CONFIG_HOME/Marowen/Marowen60.ini"
"$build/src/cli/marowen-record" --full-screen --audio None --duration 1 \
  --output "$work/warm.wmv" >/dev/null 2>"$work/warm.err" || { cat "$work/warm.err" >&2; exit 1; }
touch "$work/store/0-test.txt"

cpu_of() { awk -F': ' '/User time/ {u=$2} /System time/ {s=$2} END {printf "%.2f", u + s}' "$1"; }
rss_of() { awk -F': ' '/Maximum resident set size/ {printf "%.1f", $2 / 1024}' "$1"; }
frames_of() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames \
    -of csv=p=0 "$1"
}

# CPU seconds so far of the portal backend, which copies each picture for marowen (wf-recorder
# copies its own, inside its process).
xdpw_pid=$(awk '$2 == "xdpw" {print $1}' "$WAYLAND_SESSION_DIR/pids")
xdpw_cpu() { awk -v hz="$(getconf CLK_TCK)" '{printf "%.2f", ($14 + $15) / hz}' "/proc/$xdpw_pid/stat"; }

run_marowen() { # run number
  rm -f "$work/store/marowen.wmv"
  local portal_before portal
  portal_before=$(xdpw_cpu)
  /usr/bin/time -v -o "$work/marowen.time" \
    "$build/src/cli/marowen-record" --full-screen --format WMV --size Auto --cursor \
    --rate "$rate" --audio None --duration "$duration" --output "$work/store/marowen.wmv" \
    >/dev/null 2>"$work/marowen.err" || { cat "$work/marowen.err" >&2; exit 1; }
  # The frame log beside the file: one "N=跳过" (skipped) or "N=抓屏" (grabbed) line a frame.
  local log=$work/store/marowen.txt skipped late
  skipped=$(awk -F= '$2 ~ /^跳过/ {n++} END {print n + 0}' "$log" 2>/dev/null || echo '?')
  late=$(awk -v r="$rate" -F= '$2 ~ /^跳过/ && $1 + 0 > r {n++} END {print n + 0}' "$log" \
    2>/dev/null || echo '?')
  portal=$(awk -v a="$(xdpw_cpu)" -v b="$portal_before" 'BEGIN {printf "%.2f", a - b}')
  m_cpu+=("$(cpu_of "$work/marowen.time")")
  p_cpu+=("$(awk -v a="$(cpu_of "$work/marowen.time")" -v b="$portal" 'BEGIN {printf "%.2f", a + b}')")
  printf '%-11s run %d %8s %14s %8s   %s (%s after the first second); portal backend %s CPU s\n' \
    marowen "$1" "$(cpu_of "$work/marowen.time")" "$(rss_of "$work/marowen.time")" \
    "$(frames_of "$work/store/marowen.wmv")" "$skipped" "$late" "$portal"
}

run_wf_recorder() { # run number
  rm -f "$work/wf.wmv"
  # wf-recorder stops at SIGINT and finishes its file; timeout sends it after the duration.
  # Debian's 0.3 has no rate option: its ffmpeg filter sets the rate, and -D asks for frames
  # continuously rather than only when the screen changed.
  /usr/bin/time -v -o "$work/wf.time" \
    timeout -s INT "$duration" wf-recorder -D -c msmpeg4 -p b=10000000 -F "fps=$rate" \
    -f "$work/wf.wmv" >"$work/wf.err" 2>&1 </dev/null || true
  [ -s "$work/wf.wmv" ] || { cat "$work/wf.err" >&2; exit 1; }
  w_cpu+=("$(cpu_of "$work/wf.time")")
  printf '%-11s run %d %8s %14s %8s   -\n' wf-recorder "$1" "$(cpu_of "$work/wf.time")" \
    "$(rss_of "$work/wf.time")" "$(frames_of "$work/wf.wmv")"
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }

printf '%d s of the headless session (1920x1080) at %d fps (msmpeg4 10000k), %d cores, %d runs each\n' \
  "$duration" "$rate" "$(nproc)" "$runs"
printf '%-17s %8s %14s %8s   %s\n' "" "CPU s" "peak RSS MB" "frames" "skipped"
m_cpu=(); p_cpu=(); w_cpu=()
for ((i = 1; i <= runs; i++)); do
  if ((i % 2)); then run_marowen "$i"; run_wf_recorder "$i"; else run_wf_recorder "$i"; run_marowen "$i"; fi
done
m=$(printf '%s\n' "${m_cpu[@]}" | median)
w=$(printf '%s\n' "${w_cpu[@]}" | median)
p=$(printf '%s\n' "${p_cpu[@]}" | median)
printf 'median CPU s: wf-recorder %s, marowen %s, marowen with the portal backend %s\n' \
  "$w" "$m" "$p"
awk -v a="$p" -v b="$w" \
  'BEGIN {printf "CPU ratio (marowen with the portal backend / wf-recorder) %.3f\n", a / b}'
awk -v a="$m" -v b="$w" 'BEGIN {printf "CPU ratio (marowen / wf-recorder) %.3f\n", a / b}'
