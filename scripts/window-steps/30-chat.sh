# The chat's evening: the long-press menu acts and leaves (a tap elsewhere, a drag, 删除, leaving the chat).
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The menu's dark bubble at a point: its colour is near black.
dark_at() {
  local c
  c=$(pixel "$1" "$2" "$3")
  [ -n "$c" ] && [ $((16#${c:1:2} + 16#${c:3:2} + 16#${c:5:2})) -lt 150 ]
}

step_chatmenu() {
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  keep "$P" chat-open
  # His "晚上想吃什么？" is the last bubble on his side; the menu shows above it: 复制 then 删除.
  hold_at "$P" 280 484 1.5
  keep "$P" menu-shown
  dark_at "$P" 255 438 || fail "no menu over the held bubble"
  # A tap elsewhere closes it.
  tap "$P" 100 560
  dark_at "$P" 255 438 && fail "a tap elsewhere left the menu"
  # A drag closes it.
  hold_at "$P" 280 484 1.5
  dark_at "$P" 255 438 || fail "no menu the second time"
  drag "$P" 187 300 187 360 10
  dark_at "$P" 255 438 && fail "a drag left the menu"
  drag "$P" 187 360 187 200 10
  # 删除 takes the message away.
  hold_at "$P" 280 484 1.5
  dark_at "$P" 255 438 || fail "no menu the third time"
  keep "$P" menu-again
  tap_changes "$P" 280 438 "删除" 1.5
  dark_at "$P" 255 438 && fail "删除 left the menu"
  keep "$P" menu-deleted
  # Her "火锅！" on the left: held, then the chat left by its back arrow; nothing of the menu stays on the feed.
  hold_at "$P" 70 586 1.5
  keep "$P" menu-on-hers
  tap "$P" $NAV_LEFT 1.5
  keep "$P" menu-left
  dark_at "$P" 70 540 && fail "the menu stayed over the feed"
  return 0
}

window_steps+=(chatmenu)
