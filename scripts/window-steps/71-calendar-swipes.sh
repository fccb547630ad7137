# 回忆's calendar under strokes of a measured length and speed: a 100-point flick and a 170-point drag released
# still moving fold the month and unfold the week; a slow 150-point drag springs back; nine quick strokes down the
# month grid go back nine months, one each (the title changes every time), and nine up come back to the month it
# showed. Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q, and
# after 70-memories.sh, whose band_differs tells a folded calendar from the month.

# One stroke as one xdotool command, so that its timing is the tool's own: a press, `steps` moves spread over
# `seconds`, an optional stay, the lift.
timed_stroke() {
  local w=$1 x1=$2 y1=$3 x2=$4 y2=$5 seconds=$6 steps=$7 hold=${8:-0} a b i
  a=$(at "$w" "$x1" "$y1")
  b=$(at "$w" "$x2" "$y2")
  local ax=${a% *} ay=${a#* } bx=${b% *} by=${b#* }
  local pause
  pause=$(awk -v s="$seconds" -v n="$steps" 'BEGIN { printf "%.3f", s / n }')
  local -a args=(mousemove "$ax" "$ay" mousedown 1)
  for i in $(seq 1 "$steps"); do
    args+=(sleep "$pause" mousemove $((ax + (bx - ax) * i / steps)) $((ay + (by - ay) * i / steps)))
  done
  [ "$hold" = 0 ] || args+=(sleep "$hold")
  args+=(mouseup 1)
  xdotool "${args[@]}"
  sleep 1
}

# Whether the calendar shows its month (compared with the month seen on opening).
calendar_month_shows() {
  local now="$shots/.swipes-now.png" n
  shot "$P" "$now"
  n=$(band_differs "$shots/.swipes-month.png" "$now")
  [ "${n:-0}" -lt 2000 ]
}

# The calendar's title (year.month ▼), cut out of a screenshot into $1.
calendar_title() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$P")"
  shot "$P" "$shots/.swipes-shot.png"
  convert "$shots/.swipes-shot.png" -crop "$((WIDTH * 200 / 375))x$((HEIGHT * 40 / 667))+$((WIDTH * 15 / 375))+$((HEIGHT * 66 / 667))" \
    +repage "$1"
}

step_calendar_swipes() {
  local kind i before="$shots/.title-before.png" now="$shots/.title-now.png" first="$shots/.title-first.png"
  tap "$P" $TAB_SETTINGS
  tap "$P" $TAB_FEED 2
  tap_changes "$P" 68 314 "回忆" 3
  shot "$P" "$shots/.swipes-month.png"
  keep "$P" swipes-month

  # Each kind of stroke as: what it is, its length, its seconds, its moves, whether it must complete.
  for kind in "flick 100 0.06 3 yes" "drag 170 0.8 20 yes" "slow 150 1.5 30 no"; do
    set -- $kind
    local what=$1 length=$2 seconds=$3 steps=$4 completes=$5
    # Up the day list below the month: fold.
    timed_stroke "$P" 187 600 187 $((600 - length)) "$seconds" "$steps"
    if [ "$completes" = yes ]; then
      calendar_month_shows && fail "phone: a $length-point $what up the day list did not fold the month"
      keep "$P" "swipes-folded-by-$what"
      # Down from the week row: unfold.
      timed_stroke "$P" 187 150 187 $((150 + length)) "$seconds" "$steps"
      calendar_month_shows || fail "phone: a $length-point $what down from the week row did not unfold it"
    else
      calendar_month_shows || fail "phone: a slow $length-point drag up the day list folded the month"
      # Folded by a long drag, the same slow drag down springs back too.
      timed_stroke "$P" 187 600 187 300 0.3 10
      calendar_month_shows && fail "phone: a 300-point drag up the day list did not fold the month"
      timed_stroke "$P" 187 150 187 $((150 + length)) "$seconds" "$steps"
      calendar_month_shows && fail "phone: a slow $length-point drag down from the week row unfolded it"
      keep "$P" "swipes-sprang-back"
      timed_stroke "$P" 187 150 187 450 0.3 10
      calendar_month_shows || fail "phone: a 300-point drag down from the week row did not unfold it"
    fi
  done

  # Nine quick strokes down the month grid: a month back each time.
  calendar_title "$first"
  cp "$first" "$before"
  for i in $(seq 1 9); do
    timed_stroke "$P" 187 200 187 300 0.1 5
    calendar_title "$now"
    [ "$(differ "$before" "$now")" -gt 20 ] || fail "phone: quick stroke $i down the month grid did not go a month back"
    cp "$now" "$before"
  done
  keep "$P" swipes-nine-back
  for i in $(seq 1 9); do
    timed_stroke "$P" 187 300 187 200 0.1 5
  done
  calendar_title "$now"
  [ "$(differ "$first" "$now")" -le 20 ] || fail "phone: nine strokes down and nine up did not come back to the month"
  tap "$P" $NAV_LEFT 1.5
}

window_steps+=(calendar_swipes)
