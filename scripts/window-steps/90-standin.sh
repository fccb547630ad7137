# The run's services as a person meets them: 意见反馈 gets the support's answer a few seconds after a message.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

step_feedback() {
  local sent="$shots/.feedback-sent.png"
  tap_changes "$P" $TAB_SETTINGS "the settings tab"
  # 意见反馈: the second row of the second group.
  tap_changes "$P" 187 346 "意见反馈" 3
  tap "$P" $INPUT_BAR
  type_text "$P" "feedback $(date +%H%M%S)"
  press "$P" Return
  sleep 3
  keep "$P" feedback-sent
  shot "$P" "$sent"
  # The support answers after a few seconds; a pull fetches the conversation again.
  sleep 6
  drag "$P" 187 200 187 460 20
  sleep 3
  keep "$P" feedback-answered
  changes_within "$P" "$sent" 5 || fail "the support's answer did not show in 意见反馈"
  tap "$P" $NAV_LEFT 1.5
  tap "$P" $TAB_FEED 1.5
}

window_steps+=(feedback)
