# The community on both phones: every banner of the groves page opens what it names (the rules page served by
# the run, or its tree); he plants a tree in 情感树洞 and renames himself; she opens the tree (his new name on it)
# and answers with a bud; he opens it (the new name, her bud) and pulls it up; her tap on its row, left from
# before, is answered, and so is her reply to it. What the service holds is read from the run's community store.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P (his phone), $Q
# (hers).

# The first column of the first row a query of the run's community store gives, or nothing; the query's ?
# stand for the further arguments, which are this step's own names and numbers (letters and digits only).
community_value() {
  local sql=$1 value
  shift
  for value in "$@"; do
    [[ "$value" =~ ^[A-Za-z0-9]+$ ]] || fail "community_value takes letters and digits, not '$value'"
    sql=${sql/\?/\'$value\'}
  done
  sqlite3 -readonly -cmd ".timeout 5000" "$folder/community.db" "$sql" 2>/dev/null | head -n 1
}
# Waits (up to $1 s) until a query gives something other than nothing or 0; answers it.
community_wait() {
  local seconds=$1 value="" i
  shift
  for i in $(seq 1 $((seconds * 2))); do
    value=$(community_value "$@")
    [ -n "$value" ] && [ "$value" != 0 ] && break
    sleep 0.5
  done
  echo "$value"
}
# Whether any of a few quick screenshots of window $1 shows the toast's dark box at the middle of the screen.
toast_seen() {
  local w=$1 i point pids=()
  point=$(at_px "$w" 187 300)
  rm -f "$shots"/.toast-*
  for i in 1 2 3 4 5 6 7 8; do
    (import -window "$w" -crop "1x1+$point" -depth 8 txt:- 2>/dev/null | awk 'NR == 2 { print $3 }' \
      >"$shots/.toast-$i") &
    pids+=($!)
    sleep 0.12
  done
  # Only these: the run itself is a child of this shell too.
  wait "${pids[@]}"
  for i in 1 2 3 4 5 6 7 8; do
    local c
    c=$(cat "$shots/.toast-$i" 2>/dev/null)
    c=${c#\#}
    [ ${#c} -ge 6 ] || continue
    [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -lt 240 ] && return 0
  done
  return 1
}
# A point of the window as an offset inside its own screenshot ("X+Y").
at_px() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  awk -v x="$2" -v y="$3" -v w="$WIDTH" -v h="$HEIGHT" 'BEGIN { printf "%d+%d\n", x * w / 375, y * h / 667 }'
}
# Back $2 screens on phone $1 (towards the community tab's root, where the left item is the avatar).
community_back() {
  local i
  for i in $(seq 1 "$2"); do tap "$1" $NAV_LEFT 1.5; done
}
# The middle y of the grove list's row whose title starts with the red "NEW" of a tree planted within the hour
# (rows of 61 points under the 70-point grove row and one 30-point top tree), or nothing.
new_tree_row() {
  local w=$1 k y r g b
  for k in 0 1 2 3 4 5; do
    y=$((164 + 61 * k))
    read -r r g b < <(rgb_at "$w" 24 $((y + 20)))
    if [ "$r" -gt 220 ] && [ "$g" -lt 130 ] && [ "$b" -lt 130 ]; then
      echo $((y + 30))
      return
    fi
  done
}
# rgb_at is 55-evening.sh's (every step file is sourced before the steps run).
# A grove's screen from the groves page; the plant guide it shows once is touched away.
open_grove() {
  local w=$1 y=$2 what=$3
  tap_changes "$w" 187 "$y" "$what" 3
  tap "$w" 187 620 1
}

# The groves page's banners, one after another as the carousel turns: the rules page (its own green) or the
# banner's tree (the white field of the reply bar on its grey strip), never the browser's failure page.
community_banners() {
  local w=$1 rules=0 tree=0 i c
  for i in $(seq 1 8); do
    [ "$rules" = 1 ] && [ "$tree" = 1 ] && break
    tap_changes "$w" 187 157 "a banner" 3
    c=""
    for _ in $(seq 1 20); do
      c=$(pixel "$w" 187 500)
      [ "${c,,}" = "#f4fbef" ] && break
      sleep 0.5
    done
    if [ "${c,,}" = "#f4fbef" ]; then
      rules=1
      keep "$w" banner-rules
    elif [ "$(pixel "$w" 150 644)" = "#FFFFFF" ] && [ "$(pixel "$w" 5 660)" != "#FFFFFF" ]; then
      tree=1
      keep "$w" banner-tree
    else
      keep "$w" banner-unknown
      fail "${name[$w]}: a banner opened neither the rules page nor its tree"
    fi
    tap "$w" $NAV_LEFT 1.5
    # The carousel turns every 3 s: the next try may land on the other banner.
    sleep 1.6
  done
  [ "$rules" = 1 ] || fail "${name[$w]}: the rules banner never opened its page"
  [ "$tree" = 1 ] || fail "${name[$w]}: the tree banner never opened its tree"
}

step_community() {
  local title suffix tree man bud row qrow
  command -v sqlite3 >/dev/null || apt-get install -y -qq sqlite3 >/dev/null 2>&1 || fail "could not install sqlite3"
  title="riverwalk$(date +%H%M%S)"
  suffix="Hai$((RANDOM % 90 + 10))"
  man=$(community_value "SELECT id FROM users WHERE gender = 1 AND couple_user_id IS NOT NULL ORDER BY id LIMIT 1")
  [ -n "$man" ] || fail "the run's community store has no community user of his"

  tap_changes "$P" $TAB_COMMUNITY "the community tab" 3
  tap_changes "$Q" $TAB_COMMUNITY "the community tab" 3
  keep "$P" groves
  community_banners "$P"

  # He plants a tree in 情感树洞 (the first grove): title, text, the bar's ✓.
  open_grove "$P" 285 "情感树洞"
  tap_changes "$P" $NAV_RIGHT "the plant button" 2
  tap "$P" 187 84
  type_text "$P" "$title"
  tap "$P" 187 160
  type_text "$P" "the evening light on the water"
  keep "$P" planting
  tap "$P" $NAV_RIGHT 3
  tree=$(community_wait 15 "SELECT id FROM trees WHERE title = ? AND deleted = 0" "$title")
  [ -n "$tree" ] || fail "phone: the planted tree never reached the service"
  keep "$P" planted

  # He renames himself on his community profile: the suffix only, through the nickname dialog.
  community_back "$P" 1
  tap_changes "$P" $NAV_LEFT "the community avatar" 2
  tap_changes "$P" 187 96 "我的昵称" 1.5
  keep "$P" nickname-dialog
  tap "$P" 200 225 0.5
  press "$P" End
  for _ in 1 2 3 4 5 6 7; do press "$P" BackSpace; done
  type_text "$P" "$suffix"
  tap "$P" 271 310 2
  [ -n "$(community_wait 10 "SELECT id FROM users WHERE id = ? AND suf = ?" "$man" "$suffix")" ] ||
    fail "phone: the new nickname never reached the service"
  keep "$P" renamed
  community_back "$P" 1

  # She opens his tree from her 情感树洞 (its newest tree, under the grove's row and its top tree) and buds.
  open_grove "$Q" 285 "情感树洞"
  keep "$Q" grove-with-his-tree
  qrow=$(new_tree_row "$Q")
  [ -n "$qrow" ] || fail "partner-phone: 情感树洞 does not list his new tree"
  tap_changes "$Q" 187 "$qrow" "his new tree's row" 3
  keep "$Q" his-tree-renamed
  tap "$Q" 150 644 1
  type_text "$Q" "so pretty"
  press "$Q" Return
  bud=$(community_wait 10 "SELECT id FROM buds WHERE post_id = ? AND content = 'so pretty' AND deleted = 0" "$tree")
  [ -n "$bud" ] || fail "partner-phone: her bud on his tree never reached the service"
  sleep 1
  keep "$Q" budded
  tap "$Q" $NAV_LEFT 1.5

  # He opens his tree from his grove (new name, her bud) and pulls it up with the card's 删除.
  open_grove "$P" 285 "情感树洞"
  row=$(new_tree_row "$P")
  [ -n "$row" ] || fail "phone: 情感树洞 does not list his new tree"
  tap_changes "$P" 187 "$row" "his tree's row" 3
  keep "$P" his-tree-with-her-bud
  tap "$P" 345 113 1.5
  keep "$P" pull-up-alert
  tap "$P" 255 378 3
  [ "$(community_value "SELECT deleted FROM trees WHERE id = ?" "$tree")" = 1 ] ||
    fail "phone: pulling up his tree did not reach the service"
  keep "$P" pulled-up

  # Her list still shows it; her tap is answered by the central handling's toast.
  xdotool mousemove $(at "$Q" 187 "$qrow")
  xdotool click 1
  toast_seen "$Q" || fail "partner-phone: a tap on the pulled-up tree's row was answered by nothing"
  keep "$Q" gone-tree-answered
  # A reply typed into it is answered too ("该树已被拔除"), and its text stays in the bar.
  tap "$Q" 150 644 1
  type_text "$Q" "still here"
  xdotool key Return
  toast_seen "$Q" || fail "partner-phone: a reply to the pulled-up tree was answered by nothing"
  keep "$Q" gone-tree-reply
  [ -z "$(community_value "SELECT id FROM buds WHERE post_id = ? AND content = 'still here'" "$tree")" ] ||
    fail "partner-phone: a reply to the pulled-up tree was stored"

  community_back "$P" 1
  community_back "$Q" 2
  tap "$P" $TAB_FEED 1.5
  tap "$Q" $TAB_FEED 1.5
}

window_steps+=(community)
