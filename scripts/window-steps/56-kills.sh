# A note with three album pictures killed at ten points of its road (SIGKILL from just after 发送 to after the
# service's answer), the phone started again each time with the same command line: the note is then either on
# the couple service or in 草稿箱, never both and never neither.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# How many notes with the text the couple service keeps.
kills_on_service() {
  python3 - "$folder/couple.db" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=10)
print(db.execute("SELECT COUNT(*) FROM records WHERE kind = 'note' AND deleted = 0 AND body LIKE ?",
                 ("%" + sys.argv[2] + "%",)).fetchone()[0])
PY
}

# The draft rows with the text in the account stores of a phone (the first unless $2 names one): "offered
# marked" (rows the box lists, rows still marked as on their way).
kills_in_drafts() {
  python3 - "$folder/${2:-phone}" "$1" <<'PY'
import os, re, sqlite3, sys
offered = marked = 0
for top, _, files in os.walk(sys.argv[1]):
    for name in files:
        if not re.fullmatch(r"[0-9a-f]{40}", name):
            continue
        try:
            db = sqlite3.connect("file:%s?mode=ro" % os.path.join(top, name), uri=True, timeout=10)
            columns = [row[1] for row in db.execute("PRAGMA table_info(draft)")]
            mark = "COALESCE(sending, 0)" if "sending" in columns else "0"
            for (sending,) in db.execute("SELECT %s FROM draft WHERE resource LIKE ?" % mark, ("%" + sys.argv[2] + "%",)):
                if sending:
                    marked += 1
                else:
                    offered += 1
        except sqlite3.Error:
            continue
print(offered, marked)
PY
}

# Where the note with the text stands once the restarted phone has looked up what it left on its way (at most
# TRIES checks PAUSE seconds apart): sets the caller's on, offered and marked.
kills_settle() {
  local text=$1 tries=$2 pause=$3 i
  for i in $(seq 1 "$tries"); do
    read -r offered marked < <(kills_in_drafts "$text")
    [ "$marked" = 0 ] && break
    sleep "$pause"
  done
  on=$(kills_on_service "$text")
}

# The phone's program killed now, and started again as it was; $P is its new window.
kills_restart() {
  local phone=$1 i
  kill -KILL "$phone"
  for i in $(seq 1 50); do kill -0 "$phone" 2>/dev/null || break; sleep 0.1; done
  env -i "${kills_environment[@]}" "${kills_cmdline[@]}" 2>>"$folder/phone-restarted.log" &
  restarted_phone=$!
  # Its kill later is this step's own doing, not a job's end to report.
  disown "$restarted_phone"
  # run.sh's ending does not know this one.
  trap 'kill -TERM "$restarted_phone" 2>/dev/null; cleanup' EXIT
  P=$(find_window phone)
  [ -n "$P" ] || fail "the phone's window did not show again after a restart"
  name[$P]=phone
  xdotool windowmove "$P" 0 0
  sleep 8
}

kills_cmdline=()
kills_environment=()
step_kills() {
  local phone delay text on drafts offered marked i n=0 p
  phone=$(xdotool getwindowpid "$P")
  [ -n "$phone" ] || fail "no phone process found"
  mapfile -d '' kills_cmdline <"/proc/$phone/cmdline"
  mapfile -d '' kills_environment <"/proc/$phone/environ"
  for delay in 0.02 0.1 0.18 0.25 0.3 0.35 0.45 0.6 0.9 2.5; do
    n=$((n + 1))
    text="kill $n at $delay $(date +%H%M%S)"
    tap "$P" $TAB_FEED 1.5
    tap_changes "$P" $NAV_LEFT "the feed's pencil"
    tap "$P" 187 150
    tap_changes "$P" 252 428 "the composer's picture button" 2.5
    # Three pictures of the album grid's first line, then 确认.
    tap "$P" 138 112
    tap "$P" 237 112
    tap "$P" 336 112
    tap_changes "$P" 343 635 "the album's 确认" 2.5
    tap "$P" 187 150
    type_text "$P" "$text"
    # 发送, and the kill the delay after the click, with no process started between them.
    phone=$(xdotool getwindowpid "$P")
    p=$(at "$P" $NAV_RIGHT)
    xdotool mousemove $p
    sleep 0.05
    xdotool click 1 sleep "$delay"
    kills_restart "$phone"
    # 草稿箱 is where the user looks; opening it also asks the service about rows left on their way.
    tap "$P" $TAB_SETTINGS 1.5
    tap_changes "$P" 187 238 "草稿箱" 2
    kills_settle "$text" 20 0.5
    keep "$P" "killed-after-$delay"
    echo "window-check: kills: killed ${delay}s after 发送: on the service $on, in 草稿箱 $offered, still unsettled $marked"
    [ "$marked" = 0 ] || fail "phone: a row killed ${delay}s after 发送 is still waiting for its look-up"
    [ $((on + offered)) = 1 ] ||
      fail "phone: killed ${delay}s after 发送, the note is $on time(s) on the service and $offered time(s) in 草稿箱"
    tap "$P" $NAV_LEFT 1.5
  done
  tap "$P" $TAB_FEED 1.5
}

window_steps+=(kills)
