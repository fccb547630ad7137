# Notes on a bad day and with a place: a note sent while the services are stalled, the phone's program killed
# (SIGKILL) and started again with the same command line, the note then in 草稿箱 or (when its request reached the
# stalled service) on the service, never both; a note with a place, the place on both phones' cards.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The darkest grey (0 black .. 1 white) inside a rectangle of the window, in points.
darkest_in() {
  local w=$1 x=$2 y=$3 width=$4 height=$5 a b
  a=$(at "$w" "$x" "$y")
  b=$(at "$w" $((x + width)) $((y + height)))
  import -window root -crop "$((${b% *} - ${a% *}))x$((${b#* } - ${a#* }))+${a% *}+${a#* }" \
    -colorspace Gray -format "%[fx:minima]" info: 2>/dev/null
}

restarted_phone=""
step_note_kept() {
  local standin phone text="kept after a kill $(date +%H%M%S)" empty="$shots/.drafts-empty.png" i
  standin=$(pgrep -f "korrin-standin --all $folder" | head -n 1)
  phone=$(xdotool getwindowpid "$P")
  [ -n "$standin" ] && [ -n "$phone" ] || fail "no stand-in or phone process found"
  # Started again as it was: the same command line and environment.
  local -a cmdline environment
  mapfile -d '' cmdline <"/proc/$phone/cmdline"
  mapfile -d '' environment <"/proc/$phone/environ"
  # The drafts box as it is before.
  tap "$P" $TAB_SETTINGS
  tap_changes "$P" 187 238 "草稿箱" 2
  shot "$P" "$empty"
  tap "$P" $NAV_LEFT 1.5
  tap "$P" $TAB_FEED 1.5
  # A note written, then sent while the services are stalled.
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" 187 150
  type_text "$P" "$text"
  keep "$P" note-to-keep
  kill -STOP "$standin"
  tap "$P" $NAV_RIGHT 2
  keep "$P" note-sending
  # The program dies before the service answers; the services go on.
  kill -KILL "$phone"
  for i in $(seq 1 50); do kill -0 "$phone" 2>/dev/null || break; sleep 0.1; done
  kill -CONT "$standin"
  env -i "${environment[@]}" "${cmdline[@]}" 2>>"$folder/phone-restarted.log" &
  restarted_phone=$!
  # run.sh's ending does not know this one.
  trap 'kill -TERM "$restarted_phone" 2>/dev/null; cleanup' EXIT
  P=$(find_window phone)
  [ -n "$P" ] || fail "the phone's window did not show again after the restart"
  name[$P]=phone
  xdotool windowmove "$P" 0 0
  sleep 8
  keep "$P" restarted
  # The request may have reached the stalled service before the kill: then the service has the note and the row
  # left on its way goes once the restarted phone has looked it up. Either way it is in one place, never both.
  local on offered marked
  kills_settle "$text" 30 1
  [ "$marked" = 0 ] || fail "phone: the note's row is still waiting for its look-up after the restart"
  [ $((on + offered)) = 1 ] || fail "phone: the note is $on times on the service and $offered times in 草稿箱"
  tap "$P" $TAB_SETTINGS 1.5
  tap_changes "$P" 187 238 "草稿箱" 2
  keep "$P" drafts-after-restart
  if [ "$offered" = 1 ]; then
    # 草稿箱 lists the note: its first row has text where the empty box had none.
    [ "$(differ "$empty" "$shots/$(printf %02d "$count")-phone-drafts-after-restart.png")" -gt 50 ] ||
      fail "phone: 草稿箱 after the restart looks as it did before the note was sent"
    awk -v d="$(darkest_in "$P" 20 70 250 40)" 'BEGIN { exit !(d < 0.5) }' ||
      fail "phone: 草稿箱 after the restart has no row with text"
  fi
  tap "$P" $NAV_LEFT 1.5
  tap "$P" $TAB_FEED 1.5
}

# A card header with time and place shows two lines of grey text close together beside the avatar; a header of
# time alone shows one, and a note's text is black. Looks through the window from under the cover to the tab bar.
place_shown() {
  probe_window "$1" gray '
grey_rows = []
for y in range(int(340 * s), int(600 * s)):
    row = pixels[y * width + int(58 * s): y * width + int(208 * s)]
    darkest = min(row)
    # The time grey of the cards (#B4B4B4) and its anti-aliasing, not a picture'"'"'s lighter or darker greys.
    grey_rows.append(170 < darkest < 195)
# Bands of grey rows a line of text high, as their middles in points.
bands, start = [], None
for i, grey in enumerate(grey_rows + [False]):
    if grey and start is None:
        start = i
    elif not grey and start is not None:
        if 6 <= (i - start) / s <= 14:
            bands.append((340 * s + (start + i) / 2) / s)
        start = None
sys.exit(0 if any(10 <= b - a <= 20 for a, b in zip(bands, bands[1:])) else 1)
'
}

step_note_place() {
  local text="bund walk $(date +%H%M%S)" before="$shots/.place.png" i
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" 187 150
  type_text "$P" "$text"
  # 插入位置 in the bar over the keyboard: the first tap locates the phone, the second lists the places nearby.
  tap "$P" 56 386 4
  keep "$P" located
  tap_changes "$P" 56 386 "the located place" 2
  keep "$P" places
  # 外滩, the first of the list.
  tap_changes "$P" 187 86 "外滩" 1.5
  keep "$P" place-chosen
  shot "$Q" "$before"
  tap_changes "$P" $NAV_RIGHT "the composer's send" 4
  keep "$P" place-sent
  place_shown "$P" || fail "phone: the new note's card shows no place"
  # The partner's feed, pulled down to refresh. The demo's notes of this morning may stand above the new one:
  # the list is moved up a card at a time (held before the lift, so it does not fly on) until one shows a place.
  # Each drag is one xdotool call (quick_drag): on a loaded machine a process started between the press and the
  # first move made a long press of it, and the list never moved.
  tap "$Q" $TAB_FEED 1.5
  quick_drag "$Q" 187 330 187 560 0.5
  sleep 5
  keep "$Q" place-received
  for i in 1 2 3 4; do
    place_shown "$Q" && break
    [ "$i" = 4 ] && fail "partner-phone: no card of the feed's first screens shows a place"
    quick_drag "$Q" 187 560 187 340 0.6
    keep "$Q" place-looked-for
  done
}

window_steps+=(note_kept note_place)
