# The community's tree search, in a grove and on the groves page: a tree opened from the results has its navigation
# bar (返回, share, ⋯) although the search had set the bar aside; 返回 leads back to the results, still searching,
# and 取消 ends the search with the bar back. Sourced by scripts/window-check.sh, which gives the pointer helpers,
# the layout names and $P, $Q, and after 55-evening.sh (rgb_at) and 85-community.sh (open_grove).

# Whether the navigation bar's blue shows at the top of the window (a running search shows its light grey there).
nav_bar_shows() {
  local r g b
  read -r r g b < <(rgb_at "$1" 187 10)
  [ "$b" -gt 200 ] && [ "$r" -lt 150 ]
}

# From a list whose search bar has been pulled into sight: search, open the first tree, back, cancel.
tree_search_round() {
  local w=$1 where=$2
  tap "$w" 187 86 1
  nav_bar_shows "$w" && fail "${name[$w]}: the search $where left the navigation bar in place"
  # Any part of the key finds the tree. One character at a time: under a sanitizer's load xdotool's remapped key
  # for one Chinese character can still be bound to the one before (惊喜 arrived as 喜喜), or come before the field
  # has the focus.
  xdotool windowfocus --sync "$w" 2>/dev/null || true
  local ch
  for ch in 惊 喜; do
    xdotool type --delay 120 "$ch"
    sleep 0.5
  done
  press "$w" Return
  sleep 2
  keep "$w" "tree-search-results-$where"
  tap_changes "$w" 187 100 "the first result of the search $where" 3
  keep "$w" "tree-search-tree-$where"
  nav_bar_shows "$w" || fail "${name[$w]}: a tree opened from the search $where has no navigation bar"
  tap_changes "$w" $NAV_LEFT "返回 on a tree opened from the search $where" 1.5
  nav_bar_shows "$w" && fail "${name[$w]}: 返回 on the tree did not lead back to the search $where"
  keep "$w" "tree-search-back-$where"
  tap "$w" 340 42 1.5
  nav_bar_shows "$w" || fail "${name[$w]}: 取消 did not bring the navigation bar back $where"
}

step_tree_search() {
  tap_changes "$P" $TAB_COMMUNITY "the community tab" 3
  # In 情感树洞 first, while the groves page rests as it opened.
  open_grove "$P" 285 "情感树洞"
  drag "$P" 187 450 187 510 20 0.3
  tree_search_round "$P" in-a-grove
  tap "$P" $NAV_LEFT 1.5
  drag "$P" 187 470 187 530 20 0.3
  tree_search_round "$P" on-the-groves-page
  tap "$P" $TAB_FEED 1.5
}

window_steps+=(tree_search)
