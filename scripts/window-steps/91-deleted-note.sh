# A note deleted while the partner has it on screen: he writes a note, she opens 回忆, which shows it, and stays
# there; he deletes it from its detail (删除点滴, 确定). Within a few seconds, with no touch of hers, her open 回忆
# shows again what it showed before the note came, and so does her feed once she goes back to it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q; feed_to_top
# comes from 55-evening.sh and kills_on_service (the notes with a text the couple service keeps) from 56-kills.sh.

# The page of window $1 from the point y $3 (the bar's end, 64, unless given) to the tab bar's top (600), cropped
# from a screenshot into $2. The feed is compared from its cards down (345): the new-activity strip may come and
# go over its cover.
under_bar() {
  local WINDOW X Y WIDTH HEIGHT SCREEN top=${3:-64}
  shot "$1" "$shots/.under-bar-shot.png"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  convert "$shots/.under-bar-shot.png" -crop "${WIDTH}x$((HEIGHT * (600 - top) / 667))+0+$((HEIGHT * top / 667))" \
    +repage "$2"
}
# Waits (up to $3 s) until window $1's page from y $5 (64 unless given) is within a few pixels of the picture $2
# (with $4 "apart": until it is not); answers how many pixels differ at the end.
page_settles() {
  local w=$1 reference=$2 seconds=$3 apart=${4:-} top=${5:-64} now="$shots/.under-bar-now.png" i n=0
  for i in $(seq 1 $((seconds * 2))); do
    under_bar "$w" "$now" "$top"
    n=$(differ "$reference" "$now")
    if [ "$apart" = apart ]; then [ "${n:-0}" -ge 400 ] && break; else [ "${n:-0}" -lt 400 ] && break; fi
    sleep 0.5
  done
  echo "${n:-0}"
}
# The number of notes with the text on the couple service, once it is $2 (waiting up to 15 s).
notes_on_service() {
  local count="" i
  for i in $(seq 1 30); do
    count=$(kills_on_service "$1")
    [ "$count" = "$2" ] && break
    sleep 0.5
  done
  echo "$count"
}

step_deleted_note() {
  local text="gone soon $(date +%H%M%S)" feed="$shots/.deleted-feed.png" memories="$shots/.deleted-memories.png" n w
  for w in "$P" "$Q"; do feed_to_top "$w" || fail "${name[$w]}: the feed did not go back to its top"; done
  # Hers as it is before the note: the feed, and 回忆 for today.
  under_bar "$Q" "$feed" 345
  tap_changes "$Q" 68 314 "回忆" 3
  under_bar "$Q" "$memories"
  keep "$Q" deleted-note-memories-before
  tap "$Q" $NAV_LEFT 1.5

  # His note, sent from the composer.
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" 187 150
  type_text "$P" "$text"
  tap_changes "$P" $NAV_RIGHT "the composer's send" 4
  [ "$(notes_on_service "$text" 1)" = 1 ] || fail "phone: the couple service does not hold the note he sent"

  # She opens 回忆 and stays there: it shows the note.
  feed_to_top "$Q" || fail "partner-phone: the feed did not go back to its top"
  tap_changes "$Q" 68 314 "回忆" 3
  n=$(page_settles "$Q" "$memories" 10 apart)
  keep "$Q" deleted-note-memories-with
  [ "$n" -ge 400 ] || fail "partner-phone: 回忆 did not show his new note"

  # He deletes it: his feed's first card, the detail's menu, 删除点滴, 确定.
  feed_to_top "$P" || fail "phone: the feed did not go back to its top"
  tap_changes "$P" 187 412 "his note's card" 3
  keep "$P" deleted-note-detail
  tap_changes "$P" $NAV_RIGHT "the note detail's menu" 1.5
  tap_changes "$P" 302 98 "删除点滴" 1.5
  tap_changes "$P" 255 373 "the question's 确定" 1
  [ "$(notes_on_service "$text" 0)" = 0 ] || fail "phone: the couple service still holds the note he deleted"

  # Her open 回忆 lets it go by itself, then her feed shows none of it.
  n=$(page_settles "$Q" "$memories" 10)
  keep "$Q" deleted-note-memories-after
  [ "$n" -lt 400 ] ||
    fail "partner-phone: her open 回忆 still shows the deleted note 10 s after the service deleted it ($n pixels differ)"
  tap "$Q" $NAV_LEFT 1.5
  n=$(page_settles "$Q" "$feed" 5 "" 345)
  keep "$Q" deleted-note-feed-after
  [ "$n" -lt 400 ] || fail "partner-phone: her feed still shows the deleted note ($n pixels differ)"
  on_feed "$P" || tap "$P" $NAV_LEFT 1.5
}

window_steps+=(deleted_note)
