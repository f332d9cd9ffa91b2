# Running and checking the sides of a benchmark; source it once $work exists. A failed run or an
# output unlike the one asked for stops the bench (non-zero status, the reason on stderr), so a
# figure is printed only from runs that did the same work. Results come back in variables, not
# through command substitutions: a failure inside $(...) would not stop the script.

# Runs a command, its standard output thrown away; wall and CPU seconds (user + system of it and
# its children) in $wall_s and $cpu_s. A failed command stops the bench with its error.
timed() { # command...
  local status=0
  { TIMEFORMAT='%3R %3U %3S'; time "$@" >/dev/null 2>"$work/timed.err" || status=$?; } \
    2>"$work/timed.time"
  if ((status != 0)); then
    printf 'failed (exit status %d): %s\n' "$status" "$*" >&2
    cat "$work/timed.err" >&2
    exit "$status"
  fi
  read -r wall_s cpu_s < <(awk '{printf "%.3f %.3f\n", $1, $2 + $3}' "$work/timed.time")
}

# Runs a command whose standard output is a number and puts it in $value; stops the bench when
# the command fails or prints something else.
number_of() { # command...
  local status=0
  value=$("$@" 2>"$work/number.err") || status=$?
  value=${value%%$'\n'*}
  if ((status != 0)) || ! [[ $value =~ ^-?[0-9]+(\.[0-9]+)?$ ]]; then
    printf 'no number from: %s (exit status %d, printed "%s")\n' "$*" "$status" "$value" >&2
    cat "$work/number.err" >&2
    exit 1
  fi
}

# The duration of FILE in seconds by its header, in $duration_s.
duration_of() { # file
  number_of ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"
  duration_s=$value
}

# The video frames of FILE (decoded), in $frames_n.
frames_of() { # file
  number_of ffprobe -v error -count_frames -select_streams v:0 \
    -show_entries stream=nb_read_frames -of csv=p=0 "$1"
  frames_n=$value
}

# Stops the bench unless VALUE is within TOLERANCE of EXPECTED.
expect_near() { # what value expected tolerance
  awk -v v="$2" -v e="$3" -v t="$4" 'BEGIN { exit !(v - e <= t && e - v <= t) }' || {
    printf '%s is %s, expected %s (within %s): the runs did not do the same work\n' \
      "$1" "$2" "$3" "$4" >&2
    exit 1
  }
}

median() { sort -g | awk '{v[NR]=$1} END {print (NR % 2) ? v[(NR+1)/2] : (v[NR/2] + v[NR/2+1]) / 2}'; }
