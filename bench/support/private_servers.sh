# What the benchmark scripts start for themselves; source it. It makes the work folder $work,
# removed at exit together with the programs started in the background (their ids in pids).

work=$(mktemp -d /tmp/marowen-bench.XXXXXX)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# A private 1920x1080 Xvfb; exports DISPLAY. The server picks a free display number and writes
# it once it accepts connections, so that two benches started at once never take the same one.
start_display() {
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp \
    3>"$work/display" >"$work/xvfb.log" 2>&1 &
  pids+=($!)
  for _ in $(seq 1 200); do [ -s "$work/display" ] && break; sleep 0.05; done
  [ -s "$work/display" ] || { echo "Xvfb did not start:" >&2; cat "$work/xvfb.log" >&2; exit 1; }
  export DISPLAY=":$(head -n 1 "$work/display")"
}

# A private PulseAudio server with one null sink NAME (shown as DESCRIPTION); exports
# PULSE_SERVER. Its session bus address leads nowhere, so that it never claims org.PulseAudio1
# on a bus the machine offers (dbus-x11 autolaunches one per display; a second server there
# exits).
start_sound_server() { # name description
  mkdir -m 700 "$work/run"
  XDG_RUNTIME_DIR=$work/run HOME=$work DBUS_SESSION_BUS_ADDRESS=unix:path=$work/no-bus \
    env -u PULSE_SERVER pulseaudio -n --daemonize=no \
    --exit-idle-time=-1 --use-pid-file=no \
    -L "module-null-sink sink_name=$1 sink_properties=device.description=$2" \
    -L "module-native-protocol-unix socket=$work/run/native" >"$work/pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_SERVER=unix:$work/run/native
  for _ in $(seq 1 100); do pactl info >/dev/null 2>&1 && break; sleep 0.1; done
  pactl info >/dev/null 2>&1 || { cat "$work/pulse.log" >&2; exit 1; }
}

# A 1000 Hz tone of SECONDS into the null sink NAME, paced by the sink; returns once the sink
# plays it (the null sink renders in small blocks from its next wake-up on).
play_tone() { # name seconds
  ffmpeg -nostdin -v quiet -f lavfi -i "sine=frequency=1000:duration=$2" \
    -f s16le -ac 1 -ar 44100 - |
    pacat --playback --device="$1" --rate=44100 --channels=1 --format=s16le --latency-msec=50 \
      2>/dev/null &
  pids+=($!)
  sleep 2.5
}
