# The run's records read while both phones write: a read transaction held on couple.db (as a person's or a check's
# look at the records opens it) while each phone sends a note, and a note after it. Nothing is lost (every note
# on the service, none left in 草稿箱) and the services stay up, the same process before and after.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q; kills_on_service
# and kills_in_drafts come from 56-kills.sh, restart_standin_pid from 64-services-restart.sh.

# A text note sent from the feed's composer of window $1.
records_read_note() {
  tap "$1" $TAB_SETTINGS
  tap "$1" $TAB_FEED 1.5
  tap_changes "$1" $NAV_LEFT "the feed's pencil"
  tap "$1" 187 150
  type_text "$1" "$2"
  tap_changes "$1" $NAV_RIGHT "the composer's send" 4
}

# Waits (up to $2 s) until the service keeps one note with the text.
records_read_kept() {
  local i
  for i in $(seq 1 "$2"); do
    [ "$(kills_on_service "$1")" = 1 ] && return 0
    sleep 1
  done
  return 1
}

step_records_read() {
  local pid holder held="$shots/.records-read.held" release="$shots/.records-read.release" stamp text w i
  local offered marked
  pid=$(restart_standin_pid)
  [ -n "$pid" ] || fail "no stand-in services of this run found"
  rm -f "$held" "$release"
  # The reader: one read transaction, held until told (two minutes at most).
  python3 - "$folder/couple.db" "$held" "$release" <<'PY' &
import os, sqlite3, sys, time
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=10, isolation_level=None)
db.execute("BEGIN")
count = db.execute("SELECT COUNT(*) FROM records").fetchone()[0]
with open(sys.argv[2], "w") as out:
    out.write("%d\n" % count)
deadline = time.time() + 120
while not os.path.exists(sys.argv[3]) and time.time() < deadline:
    time.sleep(0.2)
db.execute("COMMIT")
PY
  holder=$!
  for i in $(seq 1 50); do [ -s "$held" ] && break; sleep 0.2; done
  [ -s "$held" ] || { kill "$holder" 2>/dev/null; fail "the reader did not begin its read of couple.db"; }

  stamp=$(date +%H%M%S)
  records_read_note "$P" "read by him $stamp"
  keep "$P" note-while-read
  records_read_note "$Q" "read by her $stamp"
  keep "$Q" note-while-read
  for text in "read by him $stamp" "read by her $stamp"; do
    records_read_kept "$text" 20 || { touch "$release"; fail "the note \"$text\" sent during the read did not reach the service"; }
  done
  kill -0 "$holder" 2>/dev/null || fail "the reader ended before both notes were sent: the read did not cover them"
  touch "$release"
  for i in $(seq 1 50); do kill -0 "$holder" 2>/dev/null || break; sleep 0.2; done
  wait "$holder" || fail "the reader of couple.db failed"

  # A note after the read, and time for the services' own timed work to run into anything left behind.
  records_read_note "$P" "after the read $stamp"
  records_read_kept "after the read $stamp" 20 || fail "the note sent after the read did not reach the service"
  sleep 10
  for text in "read by him $stamp" "read by her $stamp" "after the read $stamp"; do
    [ "$(kills_on_service "$text")" = 1 ] || fail "the note \"$text\" is not on the service once"
    for w in phone partner-phone; do
      read -r offered marked < <(kills_in_drafts "$text" "$w")
      [ "$offered" = 0 ] && [ "$marked" = 0 ] || fail "$w: the note \"$text\" is in 草稿箱 ($offered offered, $marked marked)"
    done
  done
  kill -0 "$pid" 2>/dev/null || fail "the stand-in services ended; see $folder/standin*.log"
  [ "$(restart_standin_pid)" = "$pid" ] || fail "the stand-in services are not the process they were before the read"
  grep -h -m 1 -E "$crash_pattern|terminate called|reminders failed" "$folder"/standin*.log 2>/dev/null |
    sed 's/^/window-check:   /' | grep . && fail "the stand-in services reported a failure (see $folder/standin*.log)"
  echo "window-check: records_read: three notes kept, the services still process $pid"
  # Both feeds, pulled: the three notes on top.
  for w in "$P" "$Q"; do
    tap "$w" $TAB_FEED 1.5
    drag "$w" 187 380 187 620 15 0.3
    sleep 3
    keep "$w" after-read
  done
}

window_steps+=(records_read)
