#!/usr/bin/env bash
# Runs a command inside a private headless Wayland session (sway, PipeWire, the screen-cast
# portal with a prompt that counts its calls) made by the wayland-session kit, and stops the
# session afterwards, whatever happens. Exit status: the command's.
#   tests/support/wayland/with-wayland-session.sh CMD ARGS...
# The kit is looked for in ../shared/wayland-session beside the repository, or where
# MAROWEN_WAYLAND_KIT says. Without it, the command runs with MAROWEN_WAYLAND_SKIP set to the
# reason, and the Wayland tests skip with it.
set -uo pipefail
root=$(cd "$(dirname "$0")/../../.." && pwd)
kit=${MAROWEN_WAYLAND_KIT:-$root/../shared/wayland-session}
[ $# -gt 0 ] || { sed -n '2,9p' "$0" >&2; exit 2; }
# Listing a test program's tests (CTest's discovery) needs no session.
for arg in "$@"; do
  [ "$arg" = --gtest_list_tests ] && exec "$@"
done

if [ ! -x "$kit/start-session.sh" ] || [ ! -f "$kit/env.sh" ]; then
  export MAROWEN_WAYLAND_SKIP="no headless Wayland session: the wayland-session kit is not at $kit"
  exec "$@"
fi

# The session runs sway as nobody: its folder must be reachable by others, unlike the private
# work folder of scripts/test.
state=$(mktemp -d /tmp/marowen-wayland.XXXXXX)
chmod 711 "$state"
export WAYLAND_SESSION_DIR=$state
cleanup() {
  "$kit/stop-session.sh" >/dev/null 2>&1 || true
  rm -rf "$state"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

if ! "$kit/start-session.sh" --chooser simple >"$state/start.log" 2>&1; then
  echo "The headless Wayland session did not start:" >&2
  cat "$state/start.log" >&2
  exit 1
fi
# shellcheck source=/dev/null
source "$kit/env.sh"
# The tests read the prompt count (chooser.log) and set the prompt's answer here.
export MAROWEN_WAYLAND_SESSION_DIR=$state
"$@"
