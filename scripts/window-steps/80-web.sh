# The discover tab's web pages: every page its rows open loads on both phones, drawn by the page (a colour of
# its own at a known point below the bar), not the engine's failure. Sourced by scripts/window-check.sh, which
# gives the pointer helpers, the layout names and $P (his phone), $Q (hers).

# Opens the discover row at y on phone $1, waits for the page, checks the colour at (x, y) of the page (page
# points, below the 64-point bar) and goes back.
web_page_shows() {
  local w=$1 row=$2 what=$3 x=$4 y=$5 colour=$6 i got=""
  local before="$shots/.web.png"
  # The first page of a run starts the engine, which takes a while under a sanitizer on a busy machine.
  shot "$w" "$before"
  tap "$w" 187 "$row" 1
  changes_within "$w" "$before" 30 || fail "${name[$w]}: a tap on $what's row changed nothing"
  for i in $(seq 1 40); do
    got=$(pixel "$w" "$x" $((64 + y)))
    [ "${got,,}" = "${colour,,}" ] && break
    sleep 0.5
  done
  keep "$w" "web-$what"
  [ "${got,,}" = "${colour,,}" ] || fail "${name[$w]}: $what shows $got at ($x, $y) of its page, not its $colour"
  tap_changes "$w" $NAV_LEFT "the back of $what" 2
}

step_web_pages() {
  # Rows of 44 points under a 64-point bar; section headers of 20 (the first) and 10, footers of 10. His first
  # section holds the mall and zove, hers the mall alone (a woman's list has no zove).
  local w first
  for w in "$P" "$Q"; do
    tap_changes "$w" $TAB_DISCOVER "the discover tab" 2
    keep "$w" discover-list
    web_page_shows "$w" 106 让爱成书 187 354 "#e0245e"
    if [ "$w" = "$P" ]; then
      tap_changes "$w" 187 150 "zove's row" 3
      keep "$w" web-zove
      tap_changes "$w" $NAV_LEFT "the back of zove" 2
      first=322
    else
      first=278
    fi
    web_page_shows "$w" "$first" 天气 187 20 "#7ec8e3"
    web_page_shows "$w" $((first + 44)) 晨间问候 187 20 "#ffb347"
    web_page_shows "$w" $((first + 88)) 礼物小店 187 334 "#e0245e"
    tap "$w" $TAB_FEED 1.5
  done
}

window_steps+=(web_pages)
