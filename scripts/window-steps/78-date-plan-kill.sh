# A phone that dies while the couple service stands still: her invitation, the run's stand-in services paused
# (SIGSTOP), his 接受 on its card (the answer reaches her, the plan's request hangs), his phone killed a second
# later, the services let go (SIGCONT: the hung request is stored), his phone started again as it was: both
# phones' stores hold the invitation accepted with nothing left owed, and couple.db one date plan for it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q; the store and
# plan counts, her invitation and the restart come from the earlier date and kill steps.

step_dateplan() {
  local place him i standin ending
  place="plan $(date +%H%M%S)"
  dateanswer_invited dateplan "$place"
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
  dateanswer_expect_agreed dateplan "$place" "killed 1 s after his 接受, the services paused"
}

window_steps+=(dateplan)
