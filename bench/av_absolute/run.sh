#!/usr/bin/env bash
# Sound against picture on an absolute reference. av_reference flashes the whole screen of a
# private Xvfb white and plays a 1 kHz beep into a private PulseAudio server's null sink at the
# same instants (monotonic clock, its sink latency compensated), one every PERIOD ms; the
# sink's monitor is the default sound input. Each run records the screen with that input for
# DURATION seconds: the ffmpeg command line (x11grab + pulse, MP4), the program (started from
# its full-screen dialog) and marowen-record in each format (WMV, MP4, MOV, FLV), first on an
# idle machine, then beside two busy processes.
# av_offsets pairs the flashes with the beeps in each file; per run it prints the offset
# estimate (sound minus picture, positive when the sound is late: the mean plus half a frame
# interval), the first beep's shift against the later ones, the drift over the file, the time
# from the start command to the first picture's grab and to the file's first data past its
# headers, and the ratio of marowen's offset to ffmpeg's (same load). Targets: within 5 ms, first beep within 5 ms of the rest, first
# picture within 0.3 s.
# Before recording, the analysis is checked on files made by ffmpeg in each format with the
# sound put 0 and +100 ms late: it must read those within 2 ms, or the bench stops. (The
# estimate is exact only over many flashes: with 12, their phases alone move it by 1.5 ms.)
# Then the same with two sound inputs mixed into one track (see the last part below).
# Usage: bench/av_absolute/run.sh   (BUILD_DIR=build DURATION=20 SIZE=1920x1080 FORMATS="WMV
#   MP4 MOV FLV" LOADS="idle busy" TWO_INPUT_FORMATS="MP4 WMV" CODEC=classic to change;
#   TWO_INPUT_FORMATS="" leaves the two-input part out; CODEC=h264 records MP4, MOV and FLV
#   with H.264; REFERENCE_BUFFER_MS=20 is the reference's sound buffer: a longer one raises the
#   sink's latency, which the recorders must take into account for its monitor; PROGRAM=""
#   leaves the program out, PROGRAM_FORMAT=MP4 is its format)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
build=${BUILD_DIR:-$root/build}
duration=${DURATION:-20}
size=${SIZE:-1920x1080}
formats=${FORMATS:-WMV MP4 MOV FLV}
loads=${LOADS:-idle busy}
two_formats=${TWO_INPUT_FORMATS-MP4 WMV}
codec=${CODEC:-classic}
period_ms=1024.7
export AV_REFERENCE_BUFFER_MS=${REFERENCE_BUFFER_MS:-20}
rate=25
tools=$build/bench/av_absolute
cmake --build "$build" --target marowen marowen-record av_reference av_offsets started_at \
  written_at >/dev/null
for tool in Xvfb xdpyinfo xdotool ffmpeg ffprobe pulseaudio pactl; do
  command -v "$tool" >/dev/null || { echo "$tool is needed (scripts/setup --bench)" >&2; exit 1; }
done

. "$root/bench/support/private_servers.sh" # work, pids, start_display, start_sound_server
. "$root/bench/support/measure.sh"         # expect_near

# Reads av_offsets' line for FILE into the associative array r (pairs, offset_ms, ...).
declare -A r
analyse() { # file
  local line status=0
  line=$("$tools/av_offsets" "$1" "$period_ms" 2>"$work/offsets.err") || status=$?
  if ((status != 0)); then
    echo "av_offsets failed on $1:" >&2
    cat "$work/offsets.err" >&2
    exit 1
  fi
  r=()
  read -ra words <<<"$line"
  for ((i = 0; i + 1 < ${#words[@]}; i += 2)); do r[${words[i]}]=${words[i + 1]}; done
}

# ffmpeg's codecs and containers for each format, as marowen-record writes them.
format_options() { # format
  case $1 in
  WMV) echo "-f asf -c:v msmpeg4 -c:a wmav2 -ar 44100" ;;
  MP4) echo "-f mp4 -c:v mpeg4 -c:a aac -ar 44100" ;;
  MOV) echo "-f mov -c:v mpeg4 -c:a aac -ar 44100" ;;
  FLV) echo "-f flv -c:v flv1 -c:a libmp3lame -ar 22050" ;;
  esac
}

# The analysis reads a known offset: flashes at 25 fps pictures (white from the first frame at
# or after each instant) and beeps that many ms after the instants.
validate() {
  local p=$(awk -v p="$period_ms" 'BEGIN {print p / 1000}') t0=0.5123 format lag file
  for format in $formats; do
    for lag in 0 100; do
      file=$work/known.$format.$lag.$(tr '[:upper:]' '[:lower:]' <<<"$format")
      local d=$(awk -v l="$lag" 'BEGIN {print l / 1000}')
      # shellcheck disable=SC2046
      ffmpeg -nostdin -v error -y \
        -f lavfi -i "color=c=black:s=320x240:r=$rate:d=20,drawbox=c=white:t=fill:enable='gte(t,$t0)*lt(mod(t-$t0,$p),0.2)'" \
        -f lavfi -i "aevalsrc=exprs='if(gte(t-$t0-$d,0)*lt(mod(t-$t0-$d,$p),0.1),0.5*sin(2*PI*1000*mod(t-$t0-$d,$p)),0)':s=44100:d=20" \
        $(format_options "$format") -b:v 2000k -b:a 128k "$file" ||
        { echo "ffmpeg could not make $file" >&2; exit 1; }
      analyse "$file"
      printf 'analysis check %-4s sound %+4d ms late reads %+6.1f ms (%s pairs)\n' \
        "$format" "$lag" "${r[offset_ms]}" "${r[pairs]}"
      expect_near "the analysis of $format with the sound $lag ms late (ms)" \
        "${r[offset_ms]}" "$lag" 2
    done
  done
}

start_display
servers=(${pids[-1]})
start_sound_server avabs AvAbsolute
servers+=(${pids[-1]})
# The display and the sound server stand for the hardware, which a busy process does not hold
# up: real-time priority where it is allowed (a desktop's sound server has it too).
if chrt -f -p 10 "${servers[0]}" >/dev/null 2>&1 && chrt -f -p 10 "${servers[1]}" >/dev/null 2>&1
then servers_rt=yes; else servers_rt=no; fi
pactl set-default-sink avabs
pactl set-default-source avabs.monitor
validate

# marowen-record reads a private settings file.
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_RUNTIME_DIR=$work/run XDG_STATE_HOME=$work/state
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Marowen" "$work/store"
printf '[General]\nStoreDir=%s\n' "$work/store" >"$XDG_CONFIG_HOME/Marowen/Marowen60.ini"

"$tools/av_reference" "$period_ms" >"$work/reference.out" 2>"$work/reference.err" &
reference=$!
pids+=($reference)
for _ in $(seq 1 100); do grep -q ready "$work/reference.out" && break; sleep 0.1; done
grep -q ready "$work/reference.out" || { cat "$work/reference.err" >&2; exit 1; }
sleep 1.5

# From the start command to the first picture's grab, in ms, in $start_ms: the first picture's
# file time against the flash it shows, whose instant the reference printed. The flash is
# the one of its period that makes the start come before the picture.
start_to_first_picture() { # started-at file
  start_ms=$(awk -v s="$(cat "$1")" -v pic="${r[first_picture_s]}" -v fl="${r[first_flash_s]}" \
    -v p="$period_ms" '
    $1 == "flash" { n++; at[n] = $2 }
    END { best = ""
      for (i = 1; i <= n; i++) { d = (at[i] + (pic - fl) * 1e9 - s) / 1e6
        if (d >= 0 && d < p && (best == "" || d < best)) best = d }
      if (best == "") exit 1; printf "%.0f", best }' "$work/reference.out") ||
    start_ms=n/a
}

# From the start command to the file's first data past its headers (4 KB; a picture of the
# screen is larger), in ms, in $written_ms: watch_file before the start, written_since_start
# after the end.
watch_file() { # file or folder
  rm -f "$work/written"
  "$tools/written_at" "$work/written" "$1" 4096 600 &
  watcher=$!
}
written_since_start() {
  written_ms=n/a
  if wait "$watcher"; then
    written_ms=$(awk -v s="$(cat "$work/started")" -v w="$(cat "$work/written")" \
      'BEGIN { printf "%.0f", (w - s) / 1e6 }')
  fi
}

record() { # name format load
  local name=$1 format=$2 ext file
  ext=$(tr '[:upper:]' '[:lower:]' <<<"$format")
  file=$work/store/$name.$ext
  rm -f "$file"
  watch_file "$file"
  if [ "$name" = ffmpeg ]; then
    "$tools/started_at" "$work/started" ffmpeg -nostdin -v error -y \
      -f x11grab -framerate "$rate" -video_size "$size" -i "$DISPLAY" -f pulse -i default \
      -t "$duration" -c:v mpeg4 -b:v 10000k -c:a aac -b:a 128k -ac 2 -ar 44100 "$file" \
      >/dev/null 2>"$work/record.err" || { echo "ffmpeg failed:" >&2; cat "$work/record.err" >&2; exit 1; }
  else
    "$tools/started_at" "$work/started" "$build/src/cli/marowen-record" --full-screen \
      --format "$format" --codec "$codec" --size Auto --rate "$rate" \
      --audio WindowsDefaultDevices --duration "$duration" --output "$file" >/dev/null 2>"$work/record.err" ||
      { echo "marowen-record failed:" >&2; cat "$work/record.err" >&2; exit 1; }
  fi
  written_since_start
  analyse "$file"
  start_to_first_picture "$work/started"
  offset[$name.$format.$3]=${r[offset_ms]}
  printf '%-5s %-8s %-4s %6s %+9.1f %+12.1f %+9.1f %12.1f %11s %10s' "$3" "$name" "$format" \
    "${r[pairs]}" "${r[offset_ms]}" "${r[first_shift_ms]}" "${r[drift_ms]}" \
    "${r[first_beep_s]}" "$start_ms" "$written_ms"
}

# "busy": two processes that spin, one per core of the build machine, until stop_load.
busy=()
start_load() { # load
  [ "$1" = busy ] || return 0
  for _ in 1 2; do
    sh -c 'while :; do :; done' &
    busy+=($!)
    pids+=($!)
  done
}
stop_load() {
  for pid in "${busy[@]}"; do kill "$pid"; wait "$pid" 2>/dev/null || true; done
  busy=()
}
# The program, in PROGRAM_FORMAT (MP4 unless it says otherwise): the full-screen dialog's Start
# (the Return key), then Yes (Alt+Y) to the question that a screen this large asks; that Yes is
# the start command. F2, its stop key, ends the recording. One program run per load, before the
# command line's recordings. PROGRAM="" leaves it out.
record_program() { # load
  local main x y file
  rm -f "$work"/store/*
  "$build/src/app/marowen" >"$work/program.log" 2>&1 &
  local program=$!
  pids+=($program)
  main=$(xdotool search --sync --onlyvisible --name '^Marowen [0-9.]+$' | head -n 1)
  eval "$(xdotool getwindowgeometry --shell "$main")" # X, Y
  sleep 1
  # The "录制全屏幕" button, third in the left column.
  xdotool mousemove $((X + 100)) $((Y + 177)) click 1
  sleep 1.5
  xdotool key Return
  sleep 1
  watch_file "$work/store"
  "$tools/started_at" "$work/started" xdotool key alt+y
  sleep "$duration"
  xdotool key F2
  # A recording's note stays in the state folder until its file is finished.
  for _ in $(seq 1 150); do
    file=$(find "$work/store" -type f -name "*.$(tr '[:upper:]' '[:lower:]' <<<"$program_format")" | head -n 1)
    [ -n "$file" ] && [ -z "$(find "$XDG_STATE_HOME/marowen/recordings" -type f 2>/dev/null)" ] && break
    sleep 0.2
  done
  kill "$program"
  wait "$program" 2>/dev/null || true
  [ -n "$file" ] || { echo "the program left no file:" >&2; cat "$work/program.log" >&2; exit 1; }
  written_since_start
  analyse "$file"
  start_to_first_picture "$work/started"
  printf '%-5s %-8s %-4s %6s %+9.1f %+12.1f %+9.1f %12.1f %11s %10s\n' "$1" program \
    "${program_format}" "${r[pairs]}" "${r[offset_ms]}" "${r[first_shift_ms]}" "${r[drift_ms]}" \
    "${r[first_beep_s]}" "$start_ms" "$written_ms"
}
program_format=${PROGRAM_FORMAT:-MP4}
printf '[General]\nStoreDir=%s\nVideoType=%s\nVideoRate=%d\nVideoSize=Auto\nAudioDevices=WindowsDefaultDevices\n' \
  "$work/store" "$program_format" "$rate" >"$XDG_CONFIG_HOME/Marowen/Marowen60.ini"

declare -A offset
printf '\n%d s recordings of %s at %d fps with the default sound input, %d cores, marowen video codec %s; Xvfb and the sound server at real-time priority: %s; the reference asks for a %s ms sound buffer\n' \
  "$duration" "$size" "$rate" "$(nproc)" "$codec" "$servers_rt" "$AV_REFERENCE_BUFFER_MS"
printf '%-5s %-8s %-4s %6s %9s %12s %9s %12s %11s %10s %s\n' load recorder fmt pairs "offset ms" \
  "first shift" "drift ms" "1st beep s" "start ms" "in file ms" "|offset| / ffmpeg's"
for load in $loads; do
  start_load "$load"
  record ffmpeg MP4 "$load"
  echo
  [ -z "${PROGRAM-x}" ] || record_program "$load"
  for format in $formats; do
    record marowen "$format" "$load"
    awk -v m="${offset[marowen.$format.$load]}" -v f="${offset[ffmpeg.MP4.$load]}" \
      'BEGIN { m = m < 0 ? -m : m; f = f < 0 ? -f : f
               if (f > 0) printf " %.2f\n", m / f; else print " n/a" }'
  done
  stop_load
done
kill -TERM "$reference"
wait "$reference" || true
cat "$work/reference.err"

# Two sound inputs mixed into one track: the reference's beeps take turns, 1 kHz into the
# first sink (the default input) and 2 kHz into a second sink whose monitor is the second
# --audio; each input's offset is read from its own beeps. The same format with the first
# input alone, recorded beside it in the same state, gives the CPU that the second input costs.
[ -z "$two_formats" ] && exit 0
pactl load-module module-null-sink sink_name=avabs2 \
  sink_properties=device.description=AvAbsoluteSecond >/dev/null
"$tools/av_reference" "$period_ms" avabs2 >"$work/reference.out" 2>"$work/reference.err" &
reference=$!
pids+=($reference)
for _ in $(seq 1 100); do grep -q ready "$work/reference.out" && break; sleep 0.1; done
grep -q ready "$work/reference.out" || { cat "$work/reference.err" >&2; exit 1; }
sleep 1.5

# Records FORMAT with one or two inputs (1 or 2) into $file, its CPU seconds in $cpu_s.
record_inputs() { # inputs format
  local ext second=()
  ext=$(tr '[:upper:]' '[:lower:]' <<<"$2")
  file=$work/store/inputs$1.$ext
  rm -f "$file"
  [ "$1" = 2 ] && second=(--audio "Monitor of AvAbsoluteSecond")
  timed "$build/src/cli/marowen-record" --full-screen --format "$2" --codec "$codec" --size Auto \
    --rate "$rate" --audio WindowsDefaultDevices "${second[@]}" --duration "$duration" --output "$file"
}

printf '\n%d s recordings of %s at %d fps, the default input with and without a second one\n' \
  "$duration" "$size" "$rate"
printf '%-5s %-4s %-6s %6s %16s %6s %16s %9s %9s\n' load fmt inputs pairs "1 kHz offset ms" \
  pairs "2 kHz offset ms" "CPU s" "CPU/s"
for load in $loads; do
  start_load "$load"
  for format in $two_formats; do
    declare -A cpu
    for inputs in 1 2; do
      record_inputs "$inputs" "$format"
      cpu[$inputs]=$cpu_s
      "$tools/av_offsets" "$file" "$period_ms" 1000 >"$work/first.out" 2>/dev/null ||
        { echo "no 1 kHz beeps in $file" >&2; exit 1; }
      read -ra first <"$work/first.out"
      if [ "$inputs" = 2 ]; then
        "$tools/av_offsets" "$file" "$period_ms" 2000 >"$work/second.out" 2>/dev/null ||
          { echo "no 2 kHz beeps in $file" >&2; exit 1; }
        read -ra second <"$work/second.out"
        second[3]=$(printf '%+.1f' "${second[3]}")
      else
        second=(pairs - offset_ms -)
      fi
      printf '%-5s %-4s %-6s %6s %+16.1f %6s %16s %9.2f %9.3f\n' "$load" "$format" "$inputs" \
        "${first[1]}" "${first[3]}" "${second[1]}" "${second[3]}" "$cpu_s" \
        "$(awk -v c="$cpu_s" -v d="$duration" 'BEGIN {print c / d}')"
    done
    awk -v a="${cpu[1]}" -v b="${cpu[2]}" -v d="$duration" -v l="$load" -v f="$format" \
      'BEGIN { printf "%-5s %-4s the second input costs %.3f CPU s per recorded second (%+.0f %%)\n",
               l, f, (b - a) / d, (a > 0 ? (b - a) / a * 100 : 0) }'
  done
  stop_load
done
kill -TERM "$reference"
wait "$reference" || true
cat "$work/reference.err"
