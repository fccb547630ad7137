# The platform's steps: a click that brings a locked window back reaches nothing under the lock, and text copied on
# one phone is pasted into the other's composer by a held finger and by the keys.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The lock's number pad takes the keys of the window: four digits.
type_code() {
  local d
  for d in $(echo "$2" | grep -o .); do press "$1" "$d"; done
  sleep 1
}

# 设置 → 个性化设置 (third row) → 密码保护's switch, then the code twice: her lock on. Off again with the code.
LOCK_SWITCH="334 104"
ROW_INDIVIDUATION="187 194"
toggle_lock() {
  tap_changes "$1" $TAB_SETTINGS "the settings tab"
  tap_changes "$1" $ROW_INDIVIDUATION "个性化设置" 2
  tap "$1" $LOCK_SWITCH 2
  keep "$1" "lock-$2"
}

step_lockclick() {
  local code=1357 feed="$shots/.lock-feed.png" now="$shots/.lock-now.png" n
  toggle_lock "$Q" on
  type_code "$Q" $code
  type_code "$Q" $code
  keep "$Q" lock-set
  tap "$Q" $NAV_LEFT 1.5
  tap "$Q" $TAB_FEED 2
  shot "$Q" "$feed"
  # Away in his window, then one click on her pencil: it brings her window back and must reach nothing.
  tap "$P" $TAB_FEED 1
  tap "$Q" $NAV_LEFT 2
  keep "$Q" lock-click
  n=$(differ "$feed" "$shots/$(printf %02d "$count")-${name[$Q]}-lock-click.png")
  [ "${n:-0}" -gt 50 ] || fail "the click that brought her window back did not show the lock"
  # The code opens the phone on the feed as it was: no composer came up under the lock.
  type_code "$Q" $code
  sleep 1
  shot "$Q" "$now"
  n=$(differ "$feed" "$now")
  keep "$Q" unlocked
  [ "${n:-0}" -lt 3000 ] || fail "under the lock the click reached the screen ($n pixels differ from the feed)"
  # The lock off again, so the later steps switch windows freely.
  toggle_lock "$Q" off
  type_code "$Q" $code
  tap "$Q" $NAV_LEFT 1.5
  tap "$Q" $TAB_FEED 1.5
}

COMPOSER_TEXT="187 150"
# The edit menu of the empty text stands over its caret, at the top left.
PASTE_ITEM="25 46"
SHEET_DONT_SAVE="187 565"
step_paste() {
  local text="pasted $(date +%H%M%S)" before="$shots/.paste.png"
  # His composer: the text typed, selected and copied with the keys.
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" $COMPOSER_TEXT
  type_text "$P" "$text"
  press "$P" ctrl+a
  press "$P" ctrl+c
  # Her composer: a finger held in the empty text offers 粘贴 alone; a tap on it pastes.
  tap_changes "$Q" $NAV_LEFT "the feed's pencil"
  tap "$Q" $COMPOSER_TEXT
  shot "$Q" "$before"
  hold_at "$Q" $COMPOSER_TEXT
  keep "$Q" paste-menu
  changes_within "$Q" "$before" 3 || fail "a held finger in her composer showed no menu"
  tap "$Q" $PASTE_ITEM 1
  keep "$Q" pasted
  shot "$Q" "$before"
  # And Control+V pastes it once more.
  press "$Q" ctrl+v
  changes_within "$Q" "$before" 3 || fail "Control+V pasted nothing into her composer"
  keep "$Q" pasted-twice
  for w in "$P" "$Q"; do
    tap "$w" $NAV_LEFT 1.5
    tap "$w" $SHEET_DONT_SAVE 1.5
  done
}

window_steps+=(lockclick paste)
