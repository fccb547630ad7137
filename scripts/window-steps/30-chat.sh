# The chat's evening: the long-press menu acts and leaves (a tap elsewhere, a drag, 删除, leaving the chat).
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The menu's dark bubble at a point: its colour is near black.
dark_at() {
  local c
  c=$(pixel "$1" "$2" "$3")
  [ -n "$c" ] && [ $((16#${c:1:2} + 16#${c:3:2} + 16#${c:5:2})) -lt 150 ]
}

# A message of the step's own as the newest bubble, whatever earlier steps sent: a tap on it puts the keyboard away,
# which leaves it just above the input bar at (280, 590); its menu shows 46 points above.
send_newest() {
  tap "$P" $INPUT_BAR
  type_text "$P" "menu $(date +%H%M%S)"
  press "$P" Return
  sleep 1.5
  tap "$P" 280 374 1.5
}

step_chatmenu() {
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  keep "$P" chat-open
  send_newest
  hold_at "$P" 280 590 1.5
  keep "$P" menu-shown
  dark_at "$P" 255 544 || fail "no menu over the held bubble"
  # A tap elsewhere closes it.
  tap "$P" 100 300
  dark_at "$P" 255 544 && fail "a tap elsewhere left the menu"
  # A drag closes it.
  hold_at "$P" 280 590 1.5
  dark_at "$P" 255 544 || fail "no menu the second time"
  drag "$P" 187 300 187 360 10
  dark_at "$P" 255 544 && fail "a drag left the menu"
  drag "$P" 187 360 187 200 10
  # 删除 takes the message away.
  hold_at "$P" 280 590 1.5
  dark_at "$P" 255 544 || fail "no menu the third time"
  keep "$P" menu-again
  tap_changes "$P" 280 544 "删除" 1.5
  dark_at "$P" 255 544 && fail "删除 left the menu"
  keep "$P" menu-deleted
  # Held again, then the chat left by its back arrow: nothing of the menu stays on the feed.
  send_newest
  hold_at "$P" 280 590 1.5
  dark_at "$P" 255 544 || fail "no menu the fourth time"
  tap "$P" $NAV_LEFT 1.5
  keep "$P" menu-left
  dark_at "$P" 255 544 && fail "the menu stayed over the feed"
  return 0
}

window_steps+=(chatmenu)
