# Measurements of recorded files that the benchmark scripts share; source it.

# "START END" in seconds of one stream (a:0, v:0) of a file.
span() { # file stream
  ffprobe -v error -select_streams "$2" -show_entries stream=start_time,duration -of csv=p=0 "$1" |
    awk -F, '{printf "%.3f %.3f\n", $1, $1 + $2}'
}

# The audio end minus the video end of a file in milliseconds: how far the sound has drifted
# from the picture by the end of a recording.
av_end_offset_ms() { # file
  local a v
  a=$(span "$1" a:0); v=$(span "$1" v:0)
  awk -v a="$a" -v v="$v" 'BEGIN { split(a, as, " "); split(v, vs, " "); printf "%.1f\n", (as[2] - vs[2]) * 1000 }'
}
