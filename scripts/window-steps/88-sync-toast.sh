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

step_sync_toast() {
  local w=$P i now first="" last="" shown
  # 设置 → 账号 → 重新同步数据 → 确定.
  tap_changes "$w" $TAB_SETTINGS "the settings tab" 1.5
  tap_changes "$w" 187 106 "the account row" 2
  tap_changes "$w" 187 259 "重新同步数据" 1.5
  tap "$w" 254 387 0.1
  # Looked at four times a second until the box has been gone a while.
  for i in $(seq 1 80); do
    now=$(date +%s.%N)
    if box_showing "$w"; then
      [ -n "$first" ] || { first=$now; keep "$w" sync-toast; }
      last=$now
    elif [ -n "$last" ] && awk -v a="$now" -v b="$last" 'BEGIN { exit !(a - b > 2) }'; then
      break
    fi
    sleep 0.2
  done
  [ -n "$first" ] || fail "${name[$w]}: 重新同步数据 showed no word at all"
  box_showing "$w" && fail "${name[$w]}: the display after 重新同步数据 did not go by itself"
  shown=$(awk -v a="$first" -v b="$last" 'BEGIN { printf "%.1f", b - a }')
  echo "window-check: ${name[$w]}: the sync's display stood $shown s"
  awk -v s="$shown" 'BEGIN { exit !(s >= 1.3) }' ||
    fail "${name[$w]}: the word after 重新同步数据 stood only $shown s, too short to read"
  tap "$w" $NAV_LEFT 1.5
  tap "$w" $TAB_FEED 1
}

window_steps+=(sync_toast)
