#!/usr/bin/env bash
# Whether an H.264 MP4 from marowen-record plays where people open it: a 4-second recording of
# a private Xvfb's moving content (bench_moving_content) with the default sound input (a
# private PulseAudio server's null sink playing a tone), opened in headless Chromium, whose
# video element must report the picture's width and play past 1 s; then read by GStreamer
# (gst-discoverer and a decode to the end) and by MediaInfo. Prints one line per reader and
# stops with the reason at the first that fails.
# Usage: bench/h264_browser/run.sh   (BUILD_DIR=build to change)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
cmake --build "$build" --target marowen-record bench_moving_content >/dev/null
for tool in Xvfb xdpyinfo pulseaudio pactl chromium gst-discoverer-1.0 gst-launch-1.0 \
  mediainfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --test)" >&2; exit 1; }
done

. "$root/bench/support/private_servers.sh" # work, pids, start_display, start_sound_server
start_display 240
start_sound_server marowen_browser "Marowen browser check"
"$build/bench/record_vs_ffmpeg/bench_moving_content" >"$work/content.log" 2>&1 &
pids+=($!)
play_tone marowen_browser 20
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run
mkdir -p "$HOME" "$XDG_CONFIG_HOME"
file=$work/recording.mp4
"$build/src/cli/marowen-record" --area 0,0,1280,720 --format MP4 --codec h264 --rate 25 \
  --audio WindowsDefaultDevices --cursor --duration 4 --output "$file" >/dev/null \
  2>"$work/record.err" || { cat "$work/record.err" >&2; exit 1; }
printf 'recorded %s: %s bytes, %s\n' "$(basename "$file")" "$(stat -c %s "$file")" \
  "$(ffprobe -v error -show_entries stream=codec_name,profile -of csv=p=0 "$file" | paste -sd' ')"

# Chromium: the page writes what the video element saw into its title once it has played past
# 1 s (or failed); --dump-dom prints the page when the virtual time budget has run out.
cat >"$work/play.html" <<'HTML'
<!doctype html>
<html><head><title>waiting</title></head><body>
<video id="v" src="recording.mp4" muted autoplay playsinline></video>
<script>
const v = document.getElementById('v');
const say = t => { document.title = t; document.body.dataset.result = t; };
v.addEventListener('error', () => say('error ' + (v.error ? v.error.code + ' ' + v.error.message : '')));
v.addEventListener('timeupdate', () => {
  if (v.currentTime > 1) say('played width=' + v.videoWidth + ' height=' + v.videoHeight +
                             ' time=' + v.currentTime.toFixed(2));
});
v.play().catch(e => say('play refused ' + e));
</script></body></html>
HTML
chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
  --user-data-dir="$work/chromium" --autoplay-policy=no-user-gesture-required \
  --allow-file-access-from-files --virtual-time-budget=8000 --dump-dom \
  "file://$work/play.html" >"$work/dom.html" 2>"$work/chromium.err" || true
result=$(sed -n 's/.*data-result="\([^"]*\)".*/\1/p' "$work/dom.html" | head -1)
case $result in
  "played width=1280 height=720"*) echo "chromium $(chromium --version 2>/dev/null | awk '{print $2}'): $result" ;;
  *)
    echo "chromium did not play the recording: ${result:-no result}" >&2
    tail -5 "$work/chromium.err" >&2
    exit 1
    ;;
esac

discovered=$(gst-discoverer-1.0 "$file" 2>&1) || { echo "$discovered" >&2; exit 1; }
grep -q 'video: H.264 (High Profile)' <<<"$discovered" ||
  { echo "gst-discoverer: no High profile H.264 video" >&2; echo "$discovered" >&2; exit 1; }
gst-launch-1.0 -q filesrc location="$file" ! qtdemux ! h264parse ! avdec_h264 ! fakesink \
  >/dev/null 2>"$work/gst.err" || { cat "$work/gst.err" >&2; exit 1; }
echo "gstreamer: $(grep -o 'video: H.264 (High Profile)' <<<"$discovered"), decoded to the end"

info=$(mediainfo --Inform='Video;%Format% %Format_Profile% %Width%x%Height% %FrameRate% fps' "$file")
[[ $info == "AVC High@"*"1280x720 25.000 fps" ]] ||
  { echo "mediainfo: unexpected $info" >&2; exit 1; }
echo "mediainfo: $info, $(mediainfo --Inform='General;%Format%, faststart %IsStreamable%' "$file")"
