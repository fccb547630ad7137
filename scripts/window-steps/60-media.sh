# Media: a video filmed in the composer (the red button held, the recorder's done, the player's confirm), sent,
# and played on the partner's phone from the feed.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# A "#RRGGBB" colour that is clearly red.
is_red() {
  local c=${1#\#}
  [ ${#c} -ge 6 ] || return 1
  [ $((16#${c:0:2})) -gt 200 ] && [ $((16#${c:2:2})) -lt 70 ] && [ $((16#${c:4:2})) -lt 70 ]
}

step_video() {
  local before="$shots/.video.png" text
  text="a video $(date +%H%M%S)"
  tap "$P" $TAB_SETTINGS
  tap "$P" $TAB_FEED 1.5
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" 187 150
  type_text "$P" "$text"
  # The composer's video button (the fifth of the tool bar over the keyboard).
  tap_changes "$P" 317 428 "the composer's video button" 2.5
  keep "$P" recorder
  # The first opening shows the import guide over everything; a touch takes it away.
  tap "$P" 187 300 1
  # The red button (109 points, 124 from the bottom), held for four and a half seconds and, since a loaded
  # machine films fewer frames than the seconds held, once more for three.
  hold_at "$P" 187 597 4.5
  hold_at "$P" 187 597 3
  keep "$P" recorded
  # The recorder's done (top right) opens the player on the new clip.
  tap_changes "$P" 353 22 "the recorder's done" 3
  keep "$P" recorded-player
  xdotool getwindowname "$P" >/dev/null 2>&1 || fail "the ${name[$P]} window is gone after filming"
  # The player's confirm (the big button at the bottom) returns the clip to the composer.
  tap_changes "$P" 187 597 "the player's confirm" 3
  keep "$P" composer-video
  shot "$Q" "$before"
  tap_changes "$P" $NAV_RIGHT "the composer's send" 6
  keep "$P" video-sent
  # The partner's feed, pulled, then read downwards (the seeded notes of the day may stand above the new one)
  # until a card shows the clip's still: the test pattern's red quarter at the tile's top left. The tile plays
  # full screen.
  tap "$Q" $TAB_SETTINGS
  tap "$Q" $TAB_FEED 2
  # The push of the new note shows the feed's light-blue "有新动态啦！" strip under the bar: a tap on it loads the
  # note and goes to the top. Otherwise a pull does.
  local strip c
  for _ in $(seq 1 10); do
    c=$(pixel "$Q" 300 84)
    c=${c#\#}
    strip=""
    [ ${#c} -ge 6 ] && [ $((16#${c:4:2})) -gt 230 ] && [ $((16#${c:0:2})) -lt 180 ] && strip=1
    [ -n "$strip" ] && break
    sleep 1
  done
  if [ -n "$strip" ]; then
    tap "$Q" 187 84 4
  else
    drag "$Q" 187 380 187 620 15 0.3
    sleep 4
  fi
  local i y found=""
  for i in $(seq 1 8); do
    for y in $(seq 110 20 590); do
      if is_red "$(pixel "$Q" 120 "$y")"; then found=$y; break; fi
    done
    [ -n "$found" ] && break
    drag "$Q" 187 560 187 260 15 0.3
    sleep 1.5
  done
  keep "$Q" video-received
  [ -n "$found" ] || fail "the partner's feed did not show the video note"
  video_tile_plays "$Q" 187 "$((found + 40))"
  tap "$P" $TAB_FEED 1.5
}

# The video tile at ($2, $3) on the screen of $1 opens the full-screen player, whose picture moves.
video_tile_plays() {
  local w=$1 first="$shots/.playing1.png" second="$shots/.playing2.png" n
  tap_changes "$w" "$2" "$3" "the note's video tile" 4
  keep "$w" video-playing
  shot "$w" "$first"
  sleep 1
  shot "$w" "$second"
  n=$(differ "$first" "$second")
  [ "${n:-0}" -gt 50 ] || fail "${name[$w]}: the partner's player shows no moving picture"
  # 完成 (top left) closes it, unless the clip has ended and the player has left by itself already; either way
  # its picture is gone soon after.
  tap "$w" 40 26 1.5
  for _ in $(seq 1 10); do
    is_red "$(pixel "$w" 90 200)" || return 0
    sleep 1
  done
  fail "${name[$w]}: the player stays after 完成 and the end of the clip"
}

window_steps+=(video)
