# Measurements of recorded files that the benchmark scripts share; source it. Each returns
# non-zero when it cannot measure (no such stream, a file ffprobe cannot read); the *_offset_ms
# functions then stop the bench, so that no figure comes from a failed measurement.

# "START END" in seconds of one stream (a:0, v:0) of a file, as its header gives them. ASF
# keeps one duration for the whole file, so there both streams end where they start plus
# that duration: use sound_end_offset_ms to compare where picture and sound end.
span() { # file stream
  ffprobe -v error -select_streams "$2" -show_entries stream=start_time,duration -of csv=p=0 "$1" |
    awk -F, '$1 ~ /^-?[0-9.]+$/ && $2 ~ /^[0-9.]+$/ {printf "%.3f %.3f\n", $1, $1 + $2; n++}
             END {exit n == 0}'
}

# The audio end minus the video end of a file in milliseconds, from the stream headers, in
# $end_offset_ms.
av_end_offset_ms() { # file
  local a v
  a=$(span "$1" a:0) && v=$(span "$1" v:0) ||
    { echo "no audio and video spans in $1" >&2; exit 1; }
  end_offset_ms=$(awk -v a="$a" -v v="$v" 'BEGIN { split(a, as, " "); split(v, vs, " "); printf "%.1f\n", (as[2] - vs[2]) * 1000 }')
}

# Where the last picture ends: the last video packet's time plus its duration, or one frame
# at the stream's rate where the container keeps no packet durations (ASF).
video_end() { # file
  local rate
  rate=$(ffprobe -v error -select_streams v:0 -show_entries stream=r_frame_rate -of csv=p=0 "$1")
  ffprobe -v error -select_streams v:0 -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" |
    awk -F, -v rate="$rate" 'BEGIN { split(rate, r, "/"); frame = r[2] / r[1] }
      $1 != "N/A" { d = ($2 == "N/A" || $2 == "") ? frame : $2;
                    if ($1 + d > end) end = $1 + d }
      END { if (end == "") exit 1; printf "%.4f\n", end }'
}

# Where the recorded tone stops, in the decoded sound of the last 3 seconds: the last sample at
# half the tone's level or more (the level is the mean of its 1 ms peaks). What follows is the
# silence and ringing of the encoder's padded last frame. Decoding takes out what timestamps
# alone cannot: the encoder's priming (WMA stamps its first packet one 46 ms frame early, and
# ASF has no edit list to say so) and that padding.
sound_end() { # file
  local raw=$work/sound_end.raw first rate
  first=$(ffmpeg -nostdin -v info -sseof -3 -copyts -i "$1" -map 0:a:0 \
    -af "aformat=sample_fmts=s16:channel_layouts=mono,ashowinfo" -f s16le -y "$raw" 2>&1 |
    awk '/ pts_time:/ && !done {
           for (i = 1; i <= NF; i++) { if ($i ~ /^pts_time:/) t = substr($i, 10);
                                       if ($i ~ /^rate:/) r = substr($i, 6) }
           print t, r; done = 1 }') || return 1 # read to the end: ffmpeg must not fail on a closed pipe
  read -r first rate <<<"$first"
  [ -n "$rate" ] || return 1
  od -An -td2 -w2 -v "$raw" |
    awk -v first="$first" -v rate="$rate" '{ x[NR] = $1 < 0 ? -$1 : $1 }
      END { block = int(rate / 1000); n = 0
            for (i = 1; i + block - 1 <= NR; i += block) {
              m = 0; for (k = i; k < i + block; k++) if (x[k] > m) m = x[k]; sum += m; n++ }
            level = n ? sum / n : 0
            for (i = NR; i > 0 && x[i] < level / 2; i--) ;
            printf "%.4f\n", first + i / rate }'
}

# The A/V offset at the end in milliseconds, in $offset_ms: where the sound stops minus where
# the picture ends. The recorder stops both at once, so any drift over the recording shows here.
sound_end_offset_ms() { # file
  local s v
  s=$(sound_end "$1") && v=$(video_end "$1") ||
    { echo "cannot find where the sound and the picture of $1 end" >&2; exit 1; }
  offset_ms=$(awk -v s="$s" -v v="$v" 'BEGIN { printf "%.1f\n", (s - v) * 1000 }')
}
