# The word at the end of 重新同步数据: the progress display ends in the success message "同步成功", which stands
# long enough to be read (a second and a half at least) before it goes by itself. Sourced by
# scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# Whether colour $1 ("#RRGGBB") is the display's dark box.
dark() {
  local c=${1#\#}
  [ ${#c} -ge 6 ] && [ $((16#${c:0:2} + 16#${c:2:2} + 16#${c:4:2})) -lt 240 ]
}

# Taps window $1 at ($4, $5), which must end in a self-hiding word ($2 names the tap, $3 the screenshot): the dark
# box must come at the middle of the window, go by itself, and stand at least 1.3 s, long enough to read. The watch
# begins before the tap, so that a word that comes at once is timed whole. How long it stood: $word_stood.
word_stands() {
  local w=$1 what=$2 keepname=$3 t c first="" gone="" patience=16 watch
  exec {watch}< <(watch_pixel "$w" 187 300 30)
  read -r -t 10 -u "$watch" t c || fail "${name[$w]}: the middle of the window could not be watched"
  dark "$c" && fail "${name[$w]}: a dark box showed before $what"
  tap "$w" "$4" "$5" 0
  # Until the box has been gone two seconds (it must not come back).
  while read -r -t "$patience" -u "$watch" t c; do
    if dark "$c"; then
      [ -n "$first" ] || { first=$t; keep "$w" "$keepname"; }
      gone=""
      patience=16
    elif [ -n "$first" ] && [ -z "$gone" ]; then
      gone=$t
      patience=2
    fi
  done
  exec {watch}<&-
  [ -n "$first" ] || fail "${name[$w]}: $what showed no word at all"
  [ -n "$gone" ] && ! dark "$(pixel "$w" 187 300)" || fail "${name[$w]}: the word after $what did not go by itself"
  word_stood=$(awk -v a="$first" -v b="$gone" 'BEGIN { printf "%.2f", b - a }')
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
  word_stands "$w" 重新同步数据 sync-toast 254 387
  echo "window-check: ${name[$w]}: the sync's display stood $word_stood s"
  tap "$w" $NAV_LEFT 1.5
  tap "$w" $TAB_FEED 1
}

window_steps+=(sync_toast)
