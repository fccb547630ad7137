# Overlays opened and left quickly: the picture viewer of the album and of the feed, each closed within a second of
# opening (by a tap where the bar's back arrow is, then back again), then drag-to-close swipes; the chat's movie
# player closed by 完成 as soon as it is up and opened again while it leaves. After each, nothing dark stays over
# the phone's bottom and a tap on a tab switches it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q, and after
# 55-evening.sh, whose chat helpers (find_seeded_video, player_left, is_black) it uses.

# Nothing of a viewer or a player lies over the bottom of the phone: the viewer's control band ends in black
# there, the player is black; the tab bar, the reply bar and the album's ground are light.
overlay_gone() {
  local w=$1 i r g b
  for i in $(seq 1 6); do
    read -r r g b < <(rgb_at "$w" 60 662)
    [ $((r + g + b)) -gt 300 ] && return 0
    sleep 0.5
  done
  return 1
}

# Back to the phone's tabs as a person would: a tap where the back arrow is (it closes a viewer, leaves a pushed
# screen or an empty composer) until the tab bar shows and a tap on the community tab changes the screen, then the
# first tab. Where the tab bar is not in sight (相册 hides it) a tap at the tab's place would open a picture, so
# only the back arrow is tapped there. A screen under an overlay that takes every touch never gets there.
overlay_answers() {
  local w=$1 what=$2 before="$shots/.overlays.png" after="$shots/.overlays2.png" n
  for _ in 1 2 3 4 5 6; do
    if tabs_showing "$w"; then
      shot "$w" "$before"
      tap "$w" $TAB_COMMUNITY 1.5
      shot "$w" "$after"
      n=$(differ "$before" "$after")
      if [ "${n:-0}" -gt 50 ] && overlay_gone "$w"; then
        tap_changes "$w" $TAB_FEED "the first tab after $what"
        return 0
      fi
    fi
    tap "$w" $NAV_LEFT 1.5
  done
  fail "${name[$w]}: after $what no tap brings the tabs back"
}

# The first y (points, from $3 to $4) where the column x = $2 shows a picture's colour (strongly coloured, not
# the bars' blue).
first_picture() {
  probe_window "$1" rgb '
x_pt, y0, y1 = float(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3])
x = int(x_pt * s)
for y in range(int(y0 * s), min(height, int(y1 * s))):
    r, g, b = pixels[3 * (y * width + x): 3 * (y * width + x) + 3]
    if max(r, g, b) - min(r, g, b) > 90 and not (b > 200 and r < 130):
        print(int(y / s))
        sys.exit(0)
sys.exit(1)
' "$2" "$3" "$4"
}

# The feed at its top, where 相册 lies under the cover: flung down a few times (a pull at the top refreshes it).
overlays_feed_top() {
  local w=$1
  tap "$w" $TAB_SETTINGS
  tap "$w" $TAB_FEED 1.5
  for _ in 1 2 3 4; do quick_drag "$w" 187 150 187 600 0; done
  sleep 2.5
}

overlays_viewer() {
  local w=$1 wait y
  for wait in 0.15 0.4 0.9; do
    overlays_feed_top "$w"
    # 相册 under the feed's cover, its newest picture (the top row always has one at this place), and back twice
    # at once: on the viewer while it opens or closes, or on the album's back arrow.
    tap_changes "$w" 305 314 "相册" 2.5
    keep "$w" overlays-album
    tap "$w" 224 128 "$wait"
    tap "$w" $NAV_LEFT "$wait"
    tap "$w" $NAV_LEFT 1.5
    keep "$w" "overlays-album-$wait"
    overlay_answers "$w" "quick opens and backs of the album's viewer ($wait s)"
    overlays_feed_top "$w"
    y=$(first_picture "$w" 130 330 600) || fail "${name[$w]}: no picture in the feed to open"
    # A feed picture, back within the wait, then two quick drags to close whatever is up.
    tap "$w" 130 $((y + 30)) "$wait"
    tap "$w" $NAV_LEFT "$wait"
    quick_drag "$w" 187 300 187 600 0
    quick_drag "$w" 187 300 187 600 0
    sleep 1
    keep "$w" "overlays-feed-$wait"
    overlay_answers "$w" "quick opens and backs of the picture viewer ($wait s)"
  done
}

overlays_player() {
  local w=$P top wait
  for wait in 0.5 0.9; do
    tap_changes "$w" $TAB_CHAT "the chat tab" 3
    top=$(find_seeded_video "$w") || fail "phone: the chat's seeded video did not come into view"
    # Its play mark, 完成 as soon as the player is up, and the play mark again while it still leaves.
    tap "$w" 124 $((top + 70)) "$wait"
    tap "$w" 40 26 0.1
    tap "$w" 124 $((top + 70)) 1.5
    keep "$w" "overlays-player-$wait"
    player_left "$w" || { tap "$w" 40 26 1.5; player_left "$w"; } ||
      fail "phone: the player stays after quick opens and 完成 ($wait s)"
    sleep 1
    tap_changes "$w" $NAV_LEFT "the chat's back arrow after the player ($wait s)"
    overlay_answers "$w" "quick opens and 完成 of the player ($wait s)"
  done
}

step_overlays() {
  overlays_viewer "$P"
  overlays_viewer "$Q"
  overlays_player
}

window_steps+=(overlays)
