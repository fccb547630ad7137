# A date's memory edited on one phone while the other has it open: both phones on 所有约会, she adds to the memory
# of this month's past date and saves; he opens the same memory from his list (which still shows it as it was),
# changes nothing and presses 完成. Her words stay: her editor, opened again from a list read afresh, shows them as
# she typed them.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q; feed_to_top and
# is_white come from the steps before.

# The memory's text card of the editor under the bar (points 64 to 180), cropped from a screenshot of window $1.
memory_card() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  shot "$1" "$shots/.memory-shot.png"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  convert "$shots/.memory-shot.png" -crop "${WIDTH}x$((HEIGHT * 116 / 667))+0+$((HEIGHT * 64 / 667))" +repage "$2"
}

# Opens the memory editor of the month's second date (the past one) from 所有约会 on window $1: its memory
# area, the prompt "点击补充你的约会回忆吧" or the memory's text, lies under the card's place row.
open_memory() {
  local w=$1 y
  for y in 561 536; do
    tap "$w" 187 "$y" 2.5
    # The editor's page is grey under its white text card; the list's is white where the card's timeline runs.
    is_white "$w" 187 140 && ! is_white "$w" 187 610 && return 0
    is_white "$w" 187 610 || tap "$w" $NAV_LEFT 1.5
  done
  return 1
}

step_date_memory() {
  local words="her words $(date +%H%M%S)" typed="$shots/.memory-typed.png" again="$shots/.memory-again.png" n w
  for w in "$P" "$Q"; do
    feed_to_top "$w" || fail "${name[$w]}: the feed did not go back to its top"
    tap_changes "$w" 187 314 "约会" 3
  done
  keep "$P" date-memory-his-list
  keep "$Q" date-memory-her-list

  # Hers: the memory with a line of her own, saved.
  open_memory "$Q" || fail "partner-phone: the date's memory area did not open 约会回忆"
  tap "$Q" 187 140 0.8
  press "$Q" End
  type_text "$Q" "$words"
  keep "$Q" date-memory-her-typed
  memory_card "$Q" "$typed"
  tap_changes "$Q" $NAV_RIGHT "her memory's 完成" 4
  keep "$Q" date-memory-her-saved

  # His: the list still as it was; the memory opened, nothing changed, 完成.
  open_memory "$P" || fail "phone: the date's memory area did not open 约会回忆"
  sleep 2
  keep "$P" date-memory-his-editor
  tap "$P" $NAV_RIGHT 4
  keep "$P" date-memory-his-done

  # Hers again, from 所有约会 opened afresh (what the service holds): the editor shows her words as she typed them.
  tap "$Q" $NAV_LEFT 1.5
  tap_changes "$Q" 187 314 "约会 again" 4
  open_memory "$Q" || fail "partner-phone: the date's memory area did not open 约会回忆 again"
  sleep 2
  memory_card "$Q" "$again"
  keep "$Q" date-memory-her-again
  n=$(differ "$typed" "$again")
  [ "${n:-0}" -lt 400 ] || fail "partner-phone: her memory changed after his unchanged 完成 ($n pixels of the text differ)"
  tap "$Q" $NAV_LEFT 1.5
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

window_steps+=(date_memory)
