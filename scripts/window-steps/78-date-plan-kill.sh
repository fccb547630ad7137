# A phone that dies while the couple service stands still: her invitation, the run's stand-in services paused
# (SIGSTOP), his 接受 on its card (the answer reaches her, the plan's request hangs), his phone killed a second
# later, the services let go (SIGCONT: the hung request is stored), his phone started again as it was: both
# phones' stores hold the invitation accepted with nothing left owed, and couple.db one date plan for it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q; the store and
# plan counts, her invitation and the restart come from the earlier date and kill steps.

step_dateplan() {
  local place him i standin ending mine hers plans
  tap "$P" $TAB_FEED 1.5
  place="plan $(date +%H%M%S)"
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  her_invitation "$place"
  for i in $(seq 1 30); do
    [ -n "$(dateanswer_status "$place" phone)" ] && break
    sleep 0.5
  done
  sleep 2
  keep "$P" dateplan-received
  standin=$(restart_standin_pid)
  [ -n "$standin" ] || fail "the run's stand-in services were not found"
  him=$(xdotool getwindowpid "$P")
  mapfile -d '' kills_cmdline <"/proc/$him/cmdline"
  mapfile -d '' kills_environment <"/proc/$him/environ"
  # A failure meanwhile must not leave them stopped, where the run's end could not stop them.
  ending=$(trap -p EXIT)
  ending=${ending#trap -- }
  eval "ending=${ending% EXIT}"
  trap "kill -CONT $standin 2>/dev/null; $ending" EXIT
  kill -STOP "$standin"
  tap "$P" 245 585 0
  sleep 1
  keep "$P" dateplan-answered
  kill -KILL "$him"
  sleep 0.5
  kill -CONT "$standin"
  trap "$ending" EXIT
  # Started again as it was (the kill there finds it gone already).
  kills_restart "$him" 2>/dev/null
  tap "$P" $TAB_CHAT 3
  for i in $(seq 1 20); do
    [ "$(dateanswer_status "$place" phone)" = "2 0" ] && break
    sleep 0.5
  done
  keep "$P" dateplan-restarted
  keep "$Q" dateplan-hers
  mine=$(dateanswer_status "$place" phone)
  hers=$(dateanswer_status "$place" partner-phone)
  plans=$(dateanswer_plans "$place")
  echo "window-check: dateplan: killed 1 s after his 接受, the services paused: his store \"$mine\", hers \"$hers\" (status, still owed), date plans $plans"
  [ "$mine" = "2 0" ] && [ "$hers" = "2 0" ] && [ "$plans" = 1 ] ||
    fail "after a kill while the services stood still the phones or the service disagree: his \"$mine\", hers \"$hers\", plans $plans"
  # Her phone's first agreed date may show its hint: 确定.
  tap "$Q" 255 387 1.5
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

window_steps+=(dateplan)
