# The first evening's steps: the chat both ways, a note with three pictures through the drafts box, 生成点滴,
# an anniversary on both phones, an invitation at a time turned on the wheel, a web page and back.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

step_chat() {
  local from to text before="$shots/.chat.png"
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  for from in "$P" "$Q"; do
    to=$Q
    [ "$from" = "$Q" ] && to=$P
    text="hello from the ${name[$from]} $(date +%H%M%S)"
    shot "$to" "$before"
    tap "$from" $INPUT_BAR
    type_text "$from" "$text"
    press "$from" Return
    keep "$from" chat-sent
    changes_within "$to" "$before" 15 || fail "the ${name[$to]} did not show the message from the ${name[$from]}"
    keep "$to" chat-received
  done
  # The chat's back arrow.
  for w in "$P" "$Q"; do tap_changes "$w" $NAV_LEFT "the chat's back arrow" 1.5; done
}

step_note() {
  local before="$shots/.note.png"
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  # The composer's picture button (fourth of five in the tool bar over the keyboard).
  tap "$P" 187 150
  tap_changes "$P" 252 428 "the composer's picture button" 2.5
  keep "$P" album
  # Three pictures of the grid's first line (78-point items; the camera is first), then 确认 in the strip.
  tap "$P" 138 112
  tap "$P" 237 112
  tap "$P" 336 112
  tap_changes "$P" 343 635 "the album's 确认" 2.5
  keep "$P" note-pictures
  tap "$P" 187 150
  type_text "$P" "three pictures $(date +%H%M%S)"
  # Leaving asks what to do with it: 保存草稿.
  tap_changes "$P" $NAV_LEFT "the composer's back" 1.5
  tap_changes "$P" 187 507 "保存草稿" 1.5
  # Settings, 草稿箱 (the fourth row), the draft, send.
  tap_changes "$P" $TAB_SETTINGS "the settings tab"
  tap_changes "$P" 187 238 "草稿箱" 2
  keep "$P" drafts
  tap_changes "$P" 187 95 "the draft" 2
  keep "$P" draft-open
  shot "$Q" "$before"
  tap_changes "$P" 350 42 "the composer's send" 4
  keep "$P" note-sent
  # The note reaches the partner's feed.
  tap "$Q" $TAB_SETTINGS
  tap "$Q" $TAB_FEED 3
  keep "$Q" note-received
  tap "$P" $TAB_FEED 2
  keep "$P" feed-after-note
}

step_droplets() {
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  # 生成点滴 (the right item) turns on choosing; the two newest messages, then the right item again.
  tap_changes "$P" $NAV_RIGHT "生成点滴" 1.5
  keep "$P" droplets-choosing
  tap "$P" 187 590
  tap "$P" 187 480
  keep "$P" droplets-chosen
  tap_changes "$P" $NAV_RIGHT "确定 of 生成点滴" 4
  keep "$P" droplets-made
  for _ in 1 2; do tap "$P" $NAV_LEFT 1.5; done
  tap "$P" $TAB_SETTINGS
  tap "$P" $TAB_FEED 2
}

# The memory page's 纪念日 list (the feed's 回忆, then the right half of the title's switch), kept as a picture.
anniversaries() {
  tap "$1" $TAB_SETTINGS
  tap "$1" $TAB_FEED 2
  tap_changes "$1" 68 314 "回忆" 3
  tap_changes "$1" 225 42 "纪念日" 3
  shot "$1" "$2"
  tap "$1" $NAV_LEFT 1.5
}

step_anniversary() {
  local text="anniversary $(date +%H%M%S)" band=$((KEYBOARD_TOP + 108)) before="$shots/.date.png" w
  for w in "$P" "$Q"; do anniversaries "$w" "$shots/.anniversaries-${name[$w]}.png"; done
  # The feed's 回忆 opens the memory page; the day's ♡ adds an anniversary for it.
  tap_changes "$P" 68 314 "回忆" 2
  tap_changes "$P" 333 411 "the day's ♡" 2
  keep "$P" anniversary-form
  # 日期 (its first tap may bring the keyboard) opens the date wheels as the input view. A year ahead, a month
  # back and a day on, so the day is still to come: the day wheel (the right third) a row by a drag, the month
  # (the middle) a notch of the mouse wheel, the year (the left third) a tap on the row under the band.
  tap "$P" 300 97 1.2
  tap "$P" 300 97 1.2
  keep "$P" anniversary-date-wheel
  shot "$P" "$before"
  drag "$P" 312 $band 312 $((band - 32)) 20 0.3
  shot "$P" "$shots/.after-drag.png"
  [ "$(differ "$before" "$shots/.after-drag.png")" -gt 50 ] || fail "phone: dragging the day wheel did not turn it"
  shot "$P" "$before"
  wheel "$P" 187 $band 1
  shot "$P" "$shots/.after-wheel.png"
  [ "$(differ "$before" "$shots/.after-wheel.png")" -gt 50 ] || fail "phone: the mouse wheel did not turn the month wheel"
  tap_changes "$P" 62 $((band + 32)) "the year under the band"
  keep "$P" anniversary-date-turned
  # The description, then ✓.
  tap "$P" 187 230
  type_text "$P" "$text"
  tap_changes "$P" $NAV_RIGHT "the anniversary's ✓" 2.5
  keep "$P" anniversary-saved
  tap "$P" $NAV_LEFT 1.5
  # Both phones' lists show one more.
  for w in "$P" "$Q"; do
    anniversaries "$w" "$shots/.anniversaries-now.png"
    cp "$shots/.anniversaries-now.png" "$shots/$(printf %02d $((count += 1)))-${name[$w]}-anniversaries.png"
    [ "$(differ "$shots/.anniversaries-${name[$w]}.png" "$shots/.anniversaries-now.png")" -gt 50 ] ||
      fail "the ${name[$w]}'s 纪念日 list does not show the new anniversary"
  done
}

step_invitation() {
  local band=$((667 - 236 + 30 + 106)) before="$shots/.time.png" shade i
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  # The input bar's + opens its panel; 约会 is the first item of its second row.
  tap_changes "$P" 353 644 "the input bar's +" 1.5
  shade=$(pixel "$P" 187 10)
  for i in 1 2 3; do
    tap "$P" 70 597 2.5
    # An invitation still open asks first (the screen dims under the alert): 不要那个了, its left button.
    [ "$(pixel "$P" 187 10)" = "$shade" ] && break
    keep "$P" invitation-still-open
    tap "$P" 120 363 2.5
  done
  keep "$P" invitation-form
  # 电影, then the time row opens the date-time wheel in a sheet at the bottom (236 points with a 30-point
  # bar; the wheel's band 106 points under the bar).
  tap "$P" 143 160
  tap_changes "$P" 187 410 "the invitation's time" 2
  keep "$P" invitation-wheel
  # The hour (fourth of five wheels) two rows on by a drag, the minute a row on by the mouse wheel.
  shot "$P" "$before"
  drag "$P" 262 $band 262 $((band - 64)) 20 0.3
  shot "$P" "$shots/.after-drag.png"
  # The hours end at 23 without wrapping, and turning them back could put the date in the past: a form opened
  # in the evening's last hour turns its day (the third wheel) on instead.
  if [ "$(differ "$before" "$shots/.after-drag.png")" -le 50 ]; then
    drag "$P" 187 $band 187 $((band - 64)) 20 0.3
    shot "$P" "$shots/.after-drag.png"
  fi
  [ "$(differ "$before" "$shots/.after-drag.png")" -gt 50 ] ||
    fail "phone: dragging the invitation's hour wheel (or its day's, in the day's last hour) did not turn it"
  shot "$P" "$before"
  wheel "$P" 337 $band -1
  shot "$P" "$shots/.after-wheel.png"
  # The minutes end at 59 without wrapping: a form opened at a minute's 59 turns back instead.
  if [ "$(differ "$before" "$shots/.after-wheel.png")" -le 50 ]; then
    wheel "$P" 337 $band 1
    shot "$P" "$shots/.after-wheel.png"
  fi
  [ "$(differ "$before" "$shots/.after-wheel.png")" -gt 50 ] || fail "phone: the mouse wheel did not turn the invitation's minutes"
  keep "$P" invitation-time-turned
  tap_changes "$P" 250 $((667 - 236 + 15)) "the sheet's 确认" 1.5
  # The form is back at its top: 地点 is the row under the time.
  tap "$P" 187 450
  type_text "$P" "cinema"
  keep "$P" invitation-filled
  shot "$Q" "$before"
  tap_changes "$P" $NAV_RIGHT "the invitation's ✓" 3
  keep "$P" invitation-sent
  changes_within "$Q" "$before" 15 || fail "the partner-phone's chat did not show the invitation"
  keep "$Q" invitation-received
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

step_web() {
  # The discover tab's first row opens a web page; its back arrow returns.
  tap_changes "$P" $TAB_DISCOVER "the discover tab" 2
  keep "$P" discover
  tap_changes "$P" 187 100 "the discover tab's first row" 5
  keep "$P" web-page
  tap_changes "$P" $NAV_LEFT "the web page's back" 2
  keep "$P" web-back
  tap "$P" $TAB_FEED 1.5
}

window_steps+=(chat note droplets anniversary invitation web)
