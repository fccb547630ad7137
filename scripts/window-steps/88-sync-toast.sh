# The word at the end of 重新同步数据: the progress display ends in the success message "同步成功", which stands
# long enough to be read (a second and a half at least) before it goes by itself. Sourced by
# scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# Whether the display's dark box shows at the middle of window $1 now.
box_showing() {
  local c
  c=$(pixel "$1" 187 300)
  c=${c#\#}
  [ ${#c} -ge 6 ] && [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -lt 240 ]
}

# Watches window $1 after a tap that ends in a self-hiding word ($2 names the tap, $3 the screenshot): the dark box
# must come, go by itself, and stand at least 1.3 s, long enough to read. How long it stood: $word_stood.
word_stands() {
  local w=$1 what=$2 keepname=$3 i now first="" last=""
  # Looked at four times a second until the box has been gone a while.
  for i in $(seq 1 80); do
    now=$(date +%s.%N)
    if box_showing "$w"; then
      [ -n "$first" ] || { first=$now; keep "$w" "$keepname"; }
      last=$now
    elif [ -n "$last" ] && awk -v a="$now" -v b="$last" 'BEGIN { exit !(a - b > 2) }'; then
      break
    fi
    sleep 0.2
  done
  [ -n "$first" ] || fail "${name[$w]}: $what showed no word at all"
  box_showing "$w" && fail "${name[$w]}: the word after $what did not go by itself"
  word_stood=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", b - a }')
  awk -v s="$word_stood" 'BEGIN { exit !(s >= 1.3) }' ||
    fail "${name[$w]}: the word after $what stood only $word_stood s, too short to read"
}
word_stood=""

step_sync_toast() {
  local w=$P
  # 设置 → 账号 → 重新同步数据 → 确定.
  tap_changes "$w" $TAB_SETTINGS "the settings tab" 1.5
  tap_changes "$w" 187 106 "the account row" 2
  tap_changes "$w" 187 259 "重新同步数据" 1.5
  tap "$w" 254 387 0.1
  word_stands "$w" 重新同步数据 sync-toast
  echo "window-check: ${name[$w]}: the sync's display stood $word_stood s"
  tap "$w" $NAV_LEFT 1.5
  tap "$w" $TAB_FEED 1
}

window_steps+=(sync_toast)
