# The lock: 密码保护 on, away to the partner's window and back, letters then five wrong codes on the lock's
# number pad: the phone is on the start page at once, and signing in again brings the interface without a lock.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

step_lock() {
  local before="$shots/.lock.png"
  # Settings, 个性化设置 (the third row), 密码保护's switch (the first row), the code twice.
  tap_changes "$P" $TAB_SETTINGS "the settings tab"
  tap_changes "$P" 187 194 "个性化设置" 2
  tap_changes "$P" 335 100 "密码保护's switch" 2
  type_text "$P" "1234"
  sleep 1
  type_text "$P" "1234"
  sleep 2
  keep "$P" lock-set
  tap "$P" $NAV_LEFT 1.5
  tap "$P" $TAB_FEED 1.5
  # Away and back: the lock covers the phone.
  shot "$P" "$before"
  tap "$Q" $TAB_FEED 1
  tap "$P" 187 42 2   # the bar's title: brings the window back and opens nothing
  changes_within "$P" "$before" 5 || fail "no lock after coming back to the phone"
  keep "$P" locked
  # Letters are no tries; then five wrong codes.
  type_text "$P" "abcd"
  keep "$P" letters
  for _ in 1 2 3 4 5; do type_text "$P" "0000"; sleep 0.4; done
  sleep 3
  keep "$P" after-five
  # The log-in form answers (the lock would take the keys), its e-mail the last one signed in: the password, as
  # the man.
  tap "$P" 187 177
  type_text "$P" "$password"
  keep "$P" login-again
  tap "$P" 147 285 6
  keep "$P" signed-in-again
  # Away and back once more: no lock now, the tabs answer.
  tap "$Q" $TAB_FEED 1
  tap "$P" 187 42 2   # the bar's title: brings the window back and opens nothing
  keep "$P" no-lock
  tap_changes "$P" $TAB_SETTINGS "the settings tab after signing in again"
  tap "$P" $TAB_FEED 1.5
}

window_steps+=(lock)
