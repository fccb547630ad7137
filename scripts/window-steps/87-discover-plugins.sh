# 发现's plug-ins after 重新同步数据: the re-sync makes her store afresh, and the plug-ins (which no synchronisation
# brings) stay in it with their marks; 发现 lists them at once, without a restart. Sourced by
# scripts/window-check.sh, which gives the pointer helpers, the layout names and $P (his phone), $Q (hers).

# The plug-in rows of the store of the account signed in on phone folder $1 (the store written last).
plugin_rows() {
  local store
  store=$(ls -t "$folder/$1/Documents" 2>/dev/null | grep -m 1 -E '^[0-9a-f]{40}$')
  [ -n "$store" ] || { echo 0; return; }
  sqlite3 -readonly -cmd ".timeout 5000" "$folder/$1/Documents/$store" "SELECT count(*) FROM plugin" 2>/dev/null
}

step_discover_plugins() {
  local before rows
  before=$(plugin_rows partner-phone)
  [ "${before:-0}" -gt 0 ] || fail "partner-phone: no plug-in rows in the store before the re-sync"
  # 设置 → 账号 → 重新同步数据 → 确定, then back to the settings tab.
  tap_changes "$Q" $TAB_SETTINGS "the settings tab" 1.5
  tap_changes "$Q" 187 106 "the account row" 2
  tap_changes "$Q" 187 259 "重新同步数据" 1.5
  tap "$Q" 254 387 6
  keep "$Q" discover-plugins-resynced
  tap "$Q" $NAV_LEFT 1.5
  rows=$(plugin_rows partner-phone)
  [ "${rows:-0}" = "$before" ] || fail "partner-phone: the re-sync left $rows plug-in rows in the store, not $before"
  # Her list: the mall (106), 扫一扫 and 换主题, then the plug-ins from 278; an empty section is the grey page.
  tap_changes "$Q" $TAB_DISCOVER "the discover tab" 2
  keep "$Q" discover-plugins-listed
  [ "$(pixel "$Q" 300 278)" = "#FFFFFF" ] || fail "partner-phone: 发现 lists no plug-in after the re-sync"
  tap "$Q" $TAB_FEED 1
}

window_steps+=(discover_plugins)
