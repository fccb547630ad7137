# The memories: the calendar folds and unfolds under an ordinary drag, again and again; a note posted today stays in
# today's list when 回忆 is opened again and after the folded calendar pages away and back.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# How many pixels two screenshots differ in within the band that the month grid fills and a folded calendar leaves
# to the day list (points 200 to 320, scaled to the window).
band_differs() {
  local w h
  read -r w h < <(identify -format "%w %h" "$1")
  convert "$1" -crop "${w}x$((h * 120 / 667))+0+$((h * 200 / 667))" +repage "$shots/.band-a.png"
  convert "$2" -crop "${w}x$((h * 120 / 667))+0+$((h * 200 / 667))" +repage "$shots/.band-b.png"
  differ "$shots/.band-a.png" "$shots/.band-b.png"
}

step_memories() {
  local month="$shots/.month.png" now="$shots/.memories-now.png" list="$shots/.today.png" i n
  local text="memories note $(date +%H%M%S)"
  # A text note of today, from the feed's pencil.
  tap "$P" $TAB_SETTINGS
  tap "$P" $TAB_FEED 2
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" 187 150
  type_text "$P" "$text"
  tap_changes "$P" $NAV_RIGHT "the composer's send" 4
  keep "$P" memories-note-sent

  tap_changes "$P" 68 314 "回忆" 3
  keep "$P" memories-month
  shot "$P" "$month"
  for i in 1 2 3 4; do
    # Up on the day list in steps of about 17 points: the month folds into its week row.
    drag "$P" 187 640 187 300 20
    sleep 1
    shot "$P" "$now"
    n=$(band_differs "$month" "$now")
    [ "${n:-0}" -gt 2000 ] || fail "phone: a drag up the day list did not fold the calendar (drag $i)"
    [ "$i" = 1 ] && { keep "$P" memories-folded; cp "$now" "$list"; }
    # Down from the week row: the month comes back.
    drag "$P" 187 130 187 520 20
    sleep 1
    shot "$P" "$now"
    n=$(band_differs "$month" "$now")
    [ "${n:-0}" -lt 2000 ] || fail "phone: a drag down from the week row did not unfold the calendar (drag $i)"
  done
  keep "$P" memories-unfolded

  # Folded, a day on and back again: today's list is as it was.
  drag "$P" 187 640 187 300 20
  sleep 1
  drag "$P" 330 500 40 500 10
  sleep 1.5
  drag "$P" 40 500 330 500 10
  sleep 1.5
  shot "$P" "$now"
  n=$(differ "$list" "$now")
  [ "${n:-0}" -lt 3000 ] || fail "phone: today's list changed after paging a day on and back"
  # 回忆 again: the note is still in today's list.
  # Folded, back first unfolds the month; the next back leaves 回忆 (its title switch is white there).
  tap "$P" $NAV_LEFT 1.5
  [ "$(pixel "$P" 150 42)" = "#FFFFFF" ] && tap "$P" $NAV_LEFT 1.5
  [ "$(pixel "$P" 150 42)" = "#FFFFFF" ] && fail "phone: back did not leave 回忆"
  tap_changes "$P" 68 314 "回忆 again" 3
  shot "$P" "$now"
  n=$(differ "$month" "$now")
  [ "${n:-0}" -lt 3000 ] || fail "phone: today's list is not what it was after 回忆 was opened again"
  keep "$P" memories-reopened
  tap "$P" $NAV_LEFT 1.5
}

window_steps+=(memories)
