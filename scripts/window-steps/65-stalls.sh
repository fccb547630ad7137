# The run's services stalled (SIGSTOP) while both phones write, then let go (SIGCONT): first the push broker while
# each phone sends a note, then the stand-in services for longer than a phone waits for an answer while each
# sends another. Every note ends in one place: on the couple service or in its phone's 草稿箱, never both and
# never neither.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The run's push broker (mosquitto, a child of the stand-in services): its process id.
stalls_broker_pid() {
  local p
  for p in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$p/cmdline" | grep -qxF -- "$folder/push/mosquitto.conf" && { echo "${p#/proc/}"; return; }
  done
}

# A note with the text written on window $1 and sent (its 发送 tapped); the composer may stay while it waits.
stalls_send_note() {
  local w=$1 text=$2
  tap "$w" $TAB_SETTINGS
  tap "$w" $TAB_FEED 1.5
  tap_changes "$w" $NAV_LEFT "the feed's pencil"
  tap "$w" 187 150
  type_text "$w" "$text"
  tap "$w" $NAV_RIGHT 1
}

# Process $1 stopped for $2 seconds while each phone sends a note named after $3, then let go: each note must end
# in exactly one place within a minute.
stalls_write_through() {
  local pid=$1 seconds=$2 what=$3 stamp w who text on offered marked i
  stamp=$(date +%H%M%S)
  kill -STOP "$pid"
  for w in "$P" "$Q"; do stalls_send_note "$w" "$what stalled $stamp ${name[$w]}"; done
  sleep "$seconds"
  for w in "$P" "$Q"; do keep "$w" "$what-stalled"; done
  kill -CONT "$pid"
  for who in phone partner-phone; do
    text="$what stalled $stamp $who"
    for i in $(seq 1 60); do
      read -r offered marked < <(kills_in_drafts "$text" "$who")
      on=$(kills_on_service "$text")
      # Settled: nothing left on its way and the note in one place. A note that timed out into 草稿箱 is looked
      # up once the service answers again, so for a moment it may be in both.
      [ "$marked" = 0 ] && [ $((on + offered)) = 1 ] && break
      sleep 1
    done
    echo "window-check: stalls: $who's \"$text\": on the service $on, in 草稿箱 $offered, still on its way $marked"
    [ "$marked" = 0 ] || fail "$who: the note \"$text\" is still on its way a minute after the stall"
    [ $((on + offered)) = 1 ] || fail "$who: the note \"$text\" is $on time(s) on the service and $offered time(s) in 草稿箱"
  done
  for w in "$P" "$Q"; do keep "$w" "$what-settled"; done
}

step_stalls() {
  local standin broker ending
  standin=$(restart_standin_pid)
  broker=$(stalls_broker_pid)
  [ -n "$standin" ] && [ -n "$broker" ] || fail "no stand-in services or push broker of this run found"
  # A failure meanwhile must not leave them stopped, where the run's end could not stop them.
  ending=$(trap -p EXIT)
  ending=${ending#trap -- }
  eval "ending=${ending% EXIT}"
  trap "kill -CONT $standin $broker 2>/dev/null; $ending" EXIT
  stalls_write_through "$broker" 40 broker
  stalls_write_through "$standin" 45 services
  trap "$ending" EXIT
}

window_steps+=(stalls)
