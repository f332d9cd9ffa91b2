#!/usr/bin/env bash
# Runs a command with an X display and a PulseAudio server of its own, and stops both
# afterwards, whatever happens. Exit status: the command's.
#   tests/support/with-private-session.sh CMD ARGS...
# scripts/test runs the whole test run in one such session; tests that change what the
# display or the sound server show to others (the pointer, the keys, the root window, the
# volumes) run each in a session of their own, so that they can run side by side.
# The sound server's null sink is named as $MAROWEN_TEST_SINK and described as
# $MAROWEN_TEST_SINK_DESCRIPTION say; its monitor is the default source.
set -uo pipefail
[ $# -gt 0 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
# Listing a test program's tests (CTest's discovery) needs neither.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

sink=${MAROWEN_TEST_SINK:-marowen_test_sink}
sink_description=${MAROWEN_TEST_SINK_DESCRIPTION:-MarowenTestSink}
dir=$(mktemp -d "${MAROWEN_TEST_WORK:-${TMPDIR:-/tmp}}/session.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  for pid in "${pids[@]}"; do wait "$pid" 2>/dev/null || true; done
  rm -rf "$dir"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# The X server picks a free display number and writes it once it accepts connections.
# -noreset: it must not reset (and repaint the root window) whenever its last client leaves.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -noreset -nolisten tcp \
  3>"$dir/display" >"$dir/xvfb.log" 2>&1 &
pids+=($!)

# The sound server gets a session bus address that leads nowhere: otherwise it claims
# org.PulseAudio1 on whatever bus the machine offers, and a second server, claiming the same
# name there, exits.
mkdir -m 700 "$dir/run"
XDG_RUNTIME_DIR="$dir/run" DBUS_SESSION_BUS_ADDRESS="unix:path=$dir/no-bus" \
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no \
  -L "module-null-sink sink_name=$sink sink_properties=device.description=$sink_description" \
  -L "module-native-protocol-unix socket=$dir/run/native" >"$dir/pulse.log" 2>&1 &
pids+=($!)
export PULSE_SERVER="unix:$dir/run/native"

for _ in $(seq 1 200); do [ -s "$dir/display" ] && break; sleep 0.05; done
[ -s "$dir/display" ] || { echo "Xvfb did not start:" >&2; cat "$dir/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$dir/display")"
for _ in $(seq 1 200); do pactl info >/dev/null 2>&1 && break; sleep 0.05; done
pactl info >/dev/null 2>&1 || { echo "PulseAudio did not start:" >&2; cat "$dir/pulse.log" >&2; exit 1; }

"$@"
exit $?
