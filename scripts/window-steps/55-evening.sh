# The chat's video and a saved chat's video: the seeded clip plays from the chat; a saved chat of it shows the
# clip's first frame on the card and in the detail, and its player gives the detail back, whether 完成 closes it
# or the clip ends. A date's memory with two photos added on his phone shows its pictures when her feed opens it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# A drag in one xdotool call, held still before the lift so nothing flies on: no process starts between the
# press and the first move, so a loaded machine does not turn it into a long press.
quick_drag() {
  local w=$1 x1=$2 y1=$3 x2=$4 y2=$5 hold=${6:-0.3} n=12 i a b
  a=$(at "$w" "$x1" "$y1")
  b=$(at "$w" "$x2" "$y2")
  local ax=${a% *} ay=${a#* } bx=${b% *} by=${b#* }
  local -a args=(mousemove "$ax" "$ay" mousedown 1)
  for i in $(seq 1 $n); do
    args+=(mousemove $((ax + (bx - ax) * i / n)) $((ay + (by - ay) * i / n)) sleep 0.02)
  done
  args+=(sleep "$hold" mouseup 1)
  xdotool "${args[@]}"
  sleep 0.6
}

# The colour of a point as "R G B" in decimal.
rgb_at() {
  local c
  c=$(pixel "$1" "$2" "$3")
  c=${c#\#}
  [ ${#c} -ge 6 ] || { echo "0 0 0"; return; }
  echo "$((16#${c:0:2})) $((16#${c:2:2})) $((16#${c:4:2}))"
}
# The seeded clip's still and first frame: an orange evening sky.
is_sky() {
  local r g b
  read -r r g b < <(rgb_at "$1" "$2" "$3")
  [ "$r" -gt 230 ] && [ "$g" -gt 100 ] && [ "$g" -lt 180 ] && [ "$b" -lt 120 ]
}
# The first y (in points, from $3 to $4) where the column x = $2 of the window shows the evening sky; one
# screenshot for the whole column.
first_sky() {
  probe_window "$1" rgb '
x_pt, y0, y1 = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
x = int(x_pt * s)
for y in range(int(y0 * s), min(height, int(y1 * s))):
    r, g, b = pixels[3 * (y * width + x): 3 * (y * width + x) + 3]
    if r > 230 and 100 < g < 180 and b < 120:
        print(int(y / s))
        sys.exit(0)
sys.exit(1)
' "$2" "$3" "$4"
}
is_black() {
  local r g b
  read -r r g b < <(rgb_at "$1" "$2" "$3")
  [ $((r + g + b)) -lt 30 ]
}
is_white() {
  local r g b
  read -r r g b < <(rgb_at "$1" "$2" "$3")
  [ $((r + g + b)) -gt 740 ]
}

# The long-press menu's bubble (white 0.1 at 0.9 over the chat) is a neutral gray of 43-49 wherever it lies: some
# 24 x 4-point band of the window in that narrow range. The sad sticker's darker eyes and mouth, and the brown hill
# of the clip's still, are not it.
menu_shown() {
  probe_window "$1" rgb '
def menu_gray(i):
    r, g, b = pixels[3 * i], pixels[3 * i + 1], pixels[3 * i + 2]
    return 40 <= g <= 56 and abs(r - g) <= 3 and abs(b - g) <= 3
bw, bh = int(24 * s), int(4 * s)
for y in range(0, height - bh, 2):
    for x in range(0, width - bw, 4):
        if all(menu_gray((y + dy) * width + x + dx) for dy in range(0, bh, 2) for dx in range(0, bw, 4)):
            sys.exit(0)
sys.exit(1)
'
}

# The top of the seeded video's still in the chat of $1 (her bubble on his phone, at the left), once the whole
# bubble is in view; the chat is moved down in short drags along the right edge, beside every bubble.
SEEDED_VIDEO_X=90
find_seeded_video() {
  local w=$1 i top
  for i in $(seq 1 14); do
    top=$(first_sky "$w" $SEEDED_VIDEO_X 70 600)
    if [ -n "$top" ] && [ "$top" -gt 74 ] && [ "$top" -lt 460 ]; then
      echo "$top"
      return 0
    fi
    # Found near the bar: a little further; else a screen on.
    if [ -n "$top" ] && [ "$top" -le 74 ]; then
      quick_drag "$w" 368 250 368 400
    else
      quick_drag "$w" 368 200 368 480
    fi
    menu_shown "$w" && fail "${name[$w]}: a drag in the chat showed the long-press menu"
  done
  return 1
}

# A screenshot's colour at a point of the phone is near black.
black_in() {
  local f=$1 w h c
  read -r w h < <(identify -format "%w %h" "$f")
  c=$(convert "$f" -crop "1x1+$(($2 * w / 375))+$(($3 * h / 667))" -depth 8 txt:- 2>/dev/null | awk 'NR == 2 { print $3 }')
  c=${c#\#}
  [ ${#c} -ge 6 ] && [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -lt 30 ]
}
# The player covers the phone in black below its picture, and its picture moves; kept as a picture.
player_shows() {
  local w=$1 i a="$shots/.clip1.png" b="$shots/.clip2.png"
  for i in $(seq 1 20); do
    shot "$w" "$a"
    black_in "$a" 187 640 && break
    sleep 0.3
  done
  black_in "$a" 187 640 || return 1
  sleep 0.3
  shot "$w" "$b"
  black_in "$b" 187 640 || return 1
  count=$((count + 1))
  cp "$a" "$shots/$(printf %02d "$count")-${name[$w]}-$2.png"
  [ "$(differ "$a" "$b")" -gt 50 ]
}
# Waits until the player has left (by 完成 or at the clip's end).
player_left() {
  local w=$1 i
  for i in $(seq 1 24); do
    is_black "$w" 187 640 || return 0
    sleep 0.5
  done
  return 1
}

step_chat_video() {
  local top
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  top=$(find_seeded_video "$P") || fail "phone: the chat's seeded video did not come into view"
  keep "$P" chat-video
  # Its play mark opens the player on the clip.
  tap "$P" 124 $((top + 70)) 0.3
  player_shows "$P" chat-video-playing || fail "phone: the seeded video's play mark opened no playing video"
  player_left "$P" || { tap "$P" 40 26 1.5; player_left "$P"; } || fail "phone: the chat's player did not leave"
  # A player that left by itself holds touches a moment longer.
  sleep 1.5
  is_sky "$P" $SEEDED_VIDEO_X $((top + 8)) || fail "phone: the chat is not where it was after the player"
  tap "$P" $NAV_LEFT 1.5
}

# The detail of a saved chat is on screen: its reply bar's pure white where the feed has its tab bar's grey.
detail_shown() { [ "$(pixel "$1" 300 644)" = "#FFFFFF" ] && [ "$(pixel "$1" 250 630)" = "#FFFFFF" ]; }

step_saved_chat_video() {
  local top card="" y detail=""
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  top=$(find_seeded_video "$P") || fail "phone: the chat's seeded video did not come into view"
  # 生成点滴 with the video's row ticked (beside the bubble, which plays), then 确定: the feed shows the note.
  tap_changes "$P" $NAV_RIGHT "生成点滴" 1.5
  tap "$P" 300 $((top + 70)) 0.8
  keep "$P" saved-chat-ticked
  tap_changes "$P" $NAV_RIGHT "确定 of 生成点滴" 6
  # The new card is near the feed's top: its video bubble shows the clip's first frame (the cover's sky above
  # it is left out).
  feed_to_top "$P" || fail "phone: the feed did not go back to its top"
  local i
  for i in $(seq 1 12); do
    card=$(first_sky "$P" 100 360 590) && break
    if [ $((i % 4)) = 0 ]; then quick_drag "$P" 187 560 187 360; else sleep 1; fi
  done
  keep "$P" saved-chat-card
  [ -n "$card" ] || fail "phone: the saved chat's card shows no first frame of its video"
  # The detail: its bubble shows the frame too.
  tap "$P" 300 $((card + 60)) 2.5
  detail_shown "$P" || fail "phone: the saved chat's card opened no detail"
  top=""
  for _ in $(seq 1 10); do
    top=$(first_sky "$P" $SEEDED_VIDEO_X 120 320) && break
    sleep 1
  done
  keep "$P" saved-chat-detail
  [ -n "$top" ] || fail "phone: the saved chat's detail shows no first frame of its video"
  # Played and closed with 完成 (twice, as a quick finger may): the detail is back.
  tap "$P" 124 $((top + 70)) 0.3
  player_shows "$P" saved-chat-playing || fail "phone: the saved chat's video did not play"
  xdotool mousemove $(at "$P" 40 26) click 1 sleep 0.15 click 1
  sleep 1.5
  player_left "$P" || fail "phone: 完成 did not close the saved chat's player"
  keep "$P" saved-chat-done
  detail_shown "$P" || fail "phone: 完成 on the saved chat's player left the note's detail"
  # Played to the end, it leaves by itself: the detail again.
  tap "$P" 124 $((top + 70)) 0.3
  player_shows "$P" saved-chat-playing-again || fail "phone: the saved chat's video did not play again"
  player_left "$P" || fail "phone: the saved chat's player stayed after the clip's end"
  sleep 1.5
  keep "$P" saved-chat-ended
  detail_shown "$P" || fail "phone: the end of the saved chat's video left the note's detail"
  tap "$P" $NAV_LEFT 1.5
}

# The feed of $1 from its top: short drags down until the cover shows.
feed_to_top() {
  local w=$1 i
  tap "$w" $TAB_SETTINGS
  tap "$w" $TAB_FEED 1.5
  for i in $(seq 1 15); do
    is_white "$w" 20 314 && is_white "$w" 355 314 && is_sky "$w" 30 135 && return 0
    quick_drag "$w" 187 150 187 600 0.2
  done
  return 1
}

# The first date card of the feed on screen: the middle of its three row marks (small grey dots 31 points apart
# at the left), as a y in points; nothing when none shows.
date_card_y() {
  probe_window "$1" gray '
x = int(21.5 * s)
def grey(y):
    return pixels[y * width + x]
dots = []
for y in range(int(70 * s), int(600 * s)):
    v = grey(y)
    if 150 <= v <= 200 and grey(y - int(5 * s)) > 240 and grey(y + int(5 * s)) > 240:
        if not dots or y - dots[-1] > 3 * s:
            dots.append(y)
for a, b, c in zip(dots, dots[1:], dots[2:]):
    if 27 * s <= b - a <= 36 * s and 27 * s <= c - b <= 36 * s:
        print(int(b / s))
        sys.exit(0)
sys.exit(1)
'
}

# The feed is on screen: its tab bar's grey.
on_feed() { [ "$(pixel "$1" 120 644)" = "#F9F9F9" ]; }
# The first date card's y, once the feed has stopped moving under it.
still_date_card_y() {
  local a b
  a=$(date_card_y "$1") || return 1
  sleep 1.5
  b=$(date_card_y "$1") || return 1
  [ "$a" = "$b" ] && echo "$a"
}
# Two colours ("#RRGGBB") within a few steps of each other in every channel.
near_colour() {
  local a=${1#\#} b=${2#\#} i d
  [ ${#a} -ge 6 ] && [ ${#b} -ge 6 ] || return 1
  for i in 0 2 4; do
    d=$((16#${a:$i:2} - 16#${b:$i:2}))
    [ "${d#-}" -le 6 ] || return 1
  done
}
# 约会详情: the card's wave in the bar's colour under the bar, and the card's white.
date_detail_shown() {
  near_colour "$(pixel "$1" 300 150)" "$(pixel "$1" 187 30)" && is_white "$1" 30 300
}

step_date_pictures() {
  local text="camera day $(date +%H%M%S)" y="" i
  # His phone: 约会, the past date "带上相机" (the second of this month's), its memory with text and two photos.
  feed_to_top "$P" || fail "phone: the feed did not go back to its top"
  tap_changes "$P" 187 314 "约会" 3
  keep "$P" dates
  tap_changes "$P" 187 561 "点击补充你的约会回忆吧" 2.5
  tap "$P" 187 140 0.8
  type_text "$P" "$text"
  # The first tap may only take the keyboard away.
  tap "$P" 62 281 2
  is_white "$P" 187 300 && tap "$P" 62 281 2.5
  keep "$P" date-album
  tap "$P" 138 112
  tap "$P" 237 112
  tap_changes "$P" 343 635 "the album's 确认" 2.5
  keep "$P" date-memory
  tap_changes "$P" $NAV_RIGHT "the memory's 完成" 5
  keep "$P" date-memory-saved
  tap "$P" $NAV_LEFT 1.5
  # Her feed from the top, pulled; the first date card is the one just changed. It opens 约会详情 with the
  # text and both pictures, where the card's white would be without them. A card that did not open it (the list
  # moved under the finger, or the change had not come yet) is passed over; a second pull looks again.
  local round opened=""
  for round in 1 2; do
    feed_to_top "$Q" || fail "partner-phone: the feed did not go back to its top"
    quick_drag "$Q" 187 330 187 560 0.5
    sleep 5
    keep "$Q" date-feed
    for i in 1 2 3 4 5 6; do
      if y=$(still_date_card_y "$Q"); then
        tap "$Q" 187 "$y" 3
        if date_detail_shown "$Q"; then opened=1; break; fi
        keep "$Q" date-card-missed
        on_feed "$Q" || tap "$Q" $NAV_LEFT 1.5
      fi
      quick_drag "$Q" 187 560 187 260
    done
    [ -n "$opened" ] && break
  done
  keep "$Q" date-detail
  [ -n "$opened" ] || fail "partner-phone: no date card of the feed's first screens opened 约会详情"
  # The text's line, then both pictures where the card's white would be without them.
  is_white "$Q" 30 330 && ! is_white "$Q" 77 350 && ! is_white "$Q" 147 350 ||
    fail "partner-phone: 约会详情 opened from the feed shows no pictures"
  tap "$Q" $NAV_LEFT 1.5
}

window_steps+=(chat_video saved_chat_video date_pictures)
