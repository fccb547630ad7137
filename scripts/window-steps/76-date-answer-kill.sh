# A phone that dies mid-answer: her invitation, the run's chat server paused (SIGSTOP), his 接受 on its card, his
# phone killed a second later, the server let go (SIGCONT), his phone started again as it was: both phones'
# stores hold the invitation accepted, nothing left owed, and couple.db one date plan for it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The invitation with the place $1 in the stores under the phone folder $2: "status owed" ("" when none).
dateanswer_status() {
  python3 - "$folder/$2" "$1" <<'PY'
import json, os, re, sqlite3, sys
top, place = sys.argv[1:]
for root, _, files in os.walk(top):
    for name in files:
        try:
            db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, name), uri=True, timeout=10)
            for (ext,) in db.execute("SELECT ext FROM Message WHERE ext LIKE ?", ("%" + place + "%",)):
                e = json.loads(ext)
                print(e["content"]["status"], 1 if "owedAnswer" in e else 0)
                sys.exit(0)
        except (sqlite3.Error, ValueError, KeyError):
            continue
PY
}

dateanswer_plans() {
  python3 - "$folder/couple.db" "$1" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=10)
print(db.execute("SELECT COUNT(*) FROM records WHERE kind = 'dating' AND deleted = 0 AND body LIKE ?",
                 ("%" + sys.argv[2] + "%",)).fetchone()[0])
PY
}

# The run's chat server (prosody started on this run's folder).
chat_server_pid() {
  local i
  for i in /proc/[0-9]*; do
    tr '\0' '\n' 2>/dev/null <"$i/cmdline" | grep -q -- "^$folder/.*prosody.cfg.lua$" && { echo "${i#/proc/}"; return; }
  done
}

# Her phone, in the open chat, sends an invitation to the place given.
her_invitation() {
  open_invitation_form "$Q"
  tap "$Q" 143 160
  tap "$Q" 187 450
  type_text "$Q" "$1"
  tap_changes "$Q" $NAV_RIGHT "the invitation's ✓" 3
}

# Both chats open and her invitation at PLACE on his phone, shown; LABEL names the screenshot (not `name`: that is
# the check's own table of window names).
dateanswer_invited() {
  local label=$1 place=$2 i w
  tap "$P" $TAB_FEED 1.5
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  her_invitation "$place"
  for i in $(seq 1 30); do
    [ -n "$(dateanswer_status "$place" phone)" ] && break
    sleep 0.5
  done
  sleep 2
  keep "$P" "$label-received"
}

step_dateanswer() {
  local place him chat
  place="kill $(date +%H%M%S)"
  dateanswer_invited dateanswer "$place"
  chat=$(chat_server_pid)
  [ -n "$chat" ] || fail "the run's chat server was not found"
  kill -STOP "$chat"
  him=$(xdotool getwindowpid "$P")
  mapfile -d '' kills_cmdline <"/proc/$him/cmdline"
  mapfile -d '' kills_environment <"/proc/$him/environ"
  tap "$P" 245 585 0
  sleep 1
  keep "$P" dateanswer-answered
  kill -KILL "$him"
  sleep 0.5
  kill -CONT "$chat"
  # Started again as it was (the kill there finds it gone already).
  kills_restart "$him" 2>/dev/null
  tap "$P" $TAB_CHAT 3
  sleep 3
  dateanswer_expect_agreed dateanswer "$place" "killed 1 s after his 接受"
}

# Both phones accepted with nothing still owed and one date plan at the place on the service, or the step fails;
# then back out of both chats.
dateanswer_expect_agreed() {
  local label=$1 place=$2 what=$3 mine hers plans
  keep "$P" "$label-restarted"
  keep "$Q" "$label-hers"
  mine=$(dateanswer_status "$place" phone)
  hers=$(dateanswer_status "$place" partner-phone)
  plans=$(dateanswer_plans "$place")
  echo "window-check: $label: $what: his store \"$mine\", hers \"$hers\" (status, still owed), date plans $plans"
  [ "$mine" = "2 0" ] && [ "$hers" = "2 0" ] && [ "$plans" = 1 ] ||
    fail "$what, the phones or the service disagree: his \"$mine\", hers \"$hers\", plans $plans"
  # Her phone's first agreed date may show its hint: 确定.
  tap "$Q" 255 387 1.5
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

window_steps+=(dateanswer)
