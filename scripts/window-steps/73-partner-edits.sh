# Both phones at one record, each from an editor opened before the other saved. A date's memory: she saves hers,
# then his 完成 over it stops with a word (the screen dims under it), 再想想 keeps his text in his editor, and her
# memory, opened again on her phone, is still hers. An anniversary: he deletes it while her 修改纪念日 of it is
# open; her ✓ then says it was deleted, and neither phone's 纪念日 list shows it again.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q; feed_to_top,
# is_white, anniversaries, open_memory and memory_card come from the steps before.

# The lowest point (y in points) of the alert's box on window $1: its light grey, scanned up the column at x 70
# from the bottom of the screen; nothing when no box is there.
alert_bottom() {
  probe_window "$1" gray '
x = int(70 * s)
for y in range(int(640 * s), int(340 * s), -1):
    if pixels[y * width + x] >= 236:
        print(int(y / s))
        sys.exit(0)
sys.exit(1)
'
}

# Presses the alert's button of window $1: "left" or "right" of two, or "only" for one.
alert_press() {
  local bottom x=187
  bottom=$(alert_bottom "$1") || fail "${name[$1]}: no alert box to press"
  [ "$2" = left ] && x=120
  [ "$2" = right ] && x=255
  tap "$1" "$x" $((bottom - 20)) 1.5
}

# Whether today's anniversary editor on window $1 modifies (its 删除纪念日 button shows under the description).
modifies() {
  probe_window "$1" gray '
dark = sum(1 for y in range(int(322 * s), int(354 * s)) for x in range(int(110 * s), int(265 * s))
           if pixels[y * width + x] < 200)
sys.exit(0 if dark > 20 else 1)
'
}

step_partner_edits() {
  local stamp hers his typed="$shots/.partner-typed.png" now="$shots/.partner-now.png" bar n w
  stamp=$(date +%H%M%S)
  hers="her words $stamp"
  his="his words $stamp"

  # A date's memory: both editors open before either saves.
  for w in "$P" "$Q"; do
    feed_to_top "$w" || fail "${name[$w]}: the feed did not go back to its top"
    tap_changes "$w" 187 314 "约会" 3
    open_memory "$w" || fail "${name[$w]}: the date's memory area did not open 约会回忆"
  done
  tap "$Q" 187 140 0.8
  press "$Q" End
  type_text "$Q" "$hers"
  memory_card "$Q" "$shots/.partner-hers.png"
  tap_changes "$Q" $NAV_RIGHT "her memory's 完成" 4
  keep "$Q" partner-memory-hers-saved

  tap "$P" 187 140 0.8
  press "$P" End
  type_text "$P" "$his"
  memory_card "$P" "$typed"
  bar=$(pixel "$P" 187 10)
  tap "$P" $NAV_RIGHT 4
  keep "$P" partner-memory-his-word
  [ "$(pixel "$P" 187 10)" != "$bar" ] || fail "phone: his 完成 over her newer memory went on without a word"
  alert_press "$P" left
  memory_card "$P" "$now"
  n=$(differ "$typed" "$now")
  [ "${n:-0}" -lt 400 ] || fail "phone: his text left his editor after 再想想 ($n pixels of the text differ)"
  keep "$P" partner-memory-his-kept

  # Hers, from 所有约会 opened afresh: still her words.
  tap "$Q" $NAV_LEFT 1.5
  tap_changes "$Q" 187 314 "约会 again" 4
  open_memory "$Q" || fail "partner-phone: the date's memory area did not open 约会回忆 again"
  sleep 2
  memory_card "$Q" "$now"
  keep "$Q" partner-memory-hers-again
  n=$(differ "$shots/.partner-hers.png" "$now")
  [ "${n:-0}" -lt 400 ] || fail "partner-phone: her memory was overwritten without her seeing it ($n pixels differ)"
  tap "$Q" $NAV_LEFT 1.5
  tap "$P" $NAV_LEFT 1.5
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done

  # Today without an anniversary, as both lists show it.
  tap "$P" $TAB_SETTINGS
  tap "$P" $TAB_FEED 2
  tap_changes "$P" 68 314 "回忆" 3
  tap_changes "$P" 333 411 "the day's ♡" 2
  if modifies "$P"; then
    tap "$P" 187 338 1.5
    alert_press "$P" right
    sleep 2
  else
    tap "$P" $NAV_LEFT 1.5
  fi
  tap "$P" $NAV_LEFT 1.5
  for w in "$P" "$Q"; do anniversaries "$w" "$shots/.partner-list-${name[$w]}.png"; done

  # He adds today's; both open its 修改纪念日.
  tap_changes "$P" 68 314 "回忆" 3
  tap_changes "$P" 333 411 "the day's ♡" 2
  tap "$P" 187 230
  type_text "$P" "ours $stamp"
  tap_changes "$P" $NAV_RIGHT "the anniversary's ✓" 3
  for w in "$P" "$Q"; do
    [ "$w" = "$Q" ] && { tap "$Q" $TAB_SETTINGS; tap "$Q" $TAB_FEED 2; tap_changes "$Q" 68 314 "回忆" 4; }
    tap_changes "$w" 333 411 "the day's ♡" 2
    modifies "$w" || fail "${name[$w]}: today's ♡ did not open 修改纪念日 of his anniversary"
  done
  keep "$Q" partner-anniversary-her-editor

  # He deletes it (确定删除? → 确定); her ✓ then says it is gone.
  tap "$P" 187 338 1.5
  alert_press "$P" right
  sleep 2
  keep "$P" partner-anniversary-deleted
  tap "$Q" 187 230
  type_text "$Q" " too"
  bar=$(pixel "$Q" 187 10)
  tap "$Q" $NAV_RIGHT 4
  keep "$Q" partner-anniversary-her-word
  [ "$(pixel "$Q" 187 10)" != "$bar" ] || fail "partner-phone: her ✓ on a deleted anniversary said nothing"
  alert_press "$Q" only
  modifies "$Q" && fail "partner-phone: her editor still offers to change the deleted anniversary"
  tap "$Q" $NAV_LEFT 1.5
  tap "$Q" $NAV_LEFT 1.5
  tap "$P" $NAV_LEFT 1.5
  for w in "$P" "$Q"; do
    anniversaries "$w" "$now"
    cp "$now" "$shots/$(printf %02d $((count += 1)))-${name[$w]}-partner-anniversaries.png"
    n=$(differ "$shots/.partner-list-${name[$w]}.png" "$now")
    [ "${n:-0}" -lt 50 ] || fail "${name[$w]}: the deleted anniversary came back in the 纪念日 list ($n pixels differ)"
  done
}

window_steps+=(partner_edits)
