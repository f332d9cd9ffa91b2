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
for tool in Xvfb xdpyinfo pulseaudio pactl python3 chromium gst-discoverer-1.0 gst-launch-1.0 \
  mediainfo; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --bench)" >&2; exit 1; }
done

. "$root/bench/support/private_servers.sh" # work, pids, start_display, start_sound_server
start_display
start_sound_server marowen_browser BrowserCheck
pactl set-default-sink marowen_browser
pactl set-default-source marowen_browser.monitor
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

# Chromium: the page writes what the video element saw into the document once it has played
# past 1 s (or failed). A local server holds the page's load for a few seconds of real time
# (an image that answers late), and --dump-dom prints the document once it has loaded.
# (Virtual time would not do: a video with sound does not advance in it.)
cat >"$work/serve.py" <<'PY'
import http.server, os, sys, time
class Handler(http.server.SimpleHTTPRequestHandler):
    def do_GET(self):
        if self.path == '/wait':
            time.sleep(4)
            self.send_response(204)
            self.end_headers()
            return
        super().do_GET()
    def log_message(self, *args):
        pass
os.chdir(sys.argv[1])
server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
with open(sys.argv[2], 'w') as f:
    f.write(str(server.server_address[1]))
server.serve_forever()
PY
cat >"$work/play.html" <<'HTML'
<!doctype html>
<html><head><title>waiting</title></head><body>
<img src="/wait" alt="" style="display:none">
<video id="v" src="recording.mp4" muted autoplay playsinline></video>
<script>
const v = document.getElementById('v');
const say = t => { document.body.dataset.result = t; };
say('not played');
v.addEventListener('error', () => say('error ' + (v.error ? v.error.code + ' ' + v.error.message : '')));
v.addEventListener('timeupdate', () => {
  if (v.currentTime > 1) say('played width=' + v.videoWidth + ' height=' + v.videoHeight +
                             ' time=' + v.currentTime.toFixed(2));
});
v.play().catch(e => say('play refused ' + e));
</script></body></html>
HTML
python3 "$work/serve.py" "$work" "$work/port" >"$work/serve.log" 2>&1 &
pids+=($!)
for _ in $(seq 1 50); do [ -s "$work/port" ] && break; sleep 0.1; done
[ -s "$work/port" ] || { cat "$work/serve.log" >&2; exit 1; }
timeout 60 chromium --headless=new --no-sandbox --disable-gpu --no-first-run \
  --user-data-dir="$work/chromium" --autoplay-policy=no-user-gesture-required --dump-dom \
  "http://127.0.0.1:$(cat "$work/port")/play.html" >"$work/dom.html" 2>"$work/chromium.err" ||
  true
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
grep -Eq 'video #[0-9]+: H.264 \(High Profile\)' <<<"$discovered" ||
  { echo "gst-discoverer: no High profile H.264 video" >&2; echo "$discovered" >&2; exit 1; }
gst-launch-1.0 -q filesrc location="$file" ! qtdemux name=demux demux.video_0 ! avdec_h264 ! fakesink \
  >/dev/null 2>"$work/gst.err" || { cat "$work/gst.err" >&2; exit 1; }
echo "gstreamer: $(grep -Eo 'video #[0-9]+: H.264 \(High Profile\)' <<<"$discovered"), decoded to the end"

info=$(mediainfo --Inform='Video;%Format% %Format_Profile% %Width%x%Height% %FrameRate% fps' "$file")
[[ $info == "AVC High@"*"1280x720 25.000 fps" ]] ||
  { echo "mediainfo: unexpected $info" >&2; exit 1; }
echo "mediainfo: $info, $(mediainfo --Inform='General;%Format%, faststart %IsStreamable%' "$file")"
