# Two 修改 of one invitation within a second, the run's chat server paused meanwhile: her invitation, his change of
# the place and hers, both ✓ before either phone hears the other: one invitation stays open, the same on both
# phones, and the one whose change did not stand is shown the form with their words and told why.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The open invitations in the stores under the phone folder $1: their places, one a line.
datechanges_open() {
  python3 - "$folder/$1" <<'PY'
import json, os, sqlite3, sys
seen = set()
for root, _, files in os.walk(sys.argv[1]):
    for name in files:
        try:
            db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, name), uri=True, timeout=10)
            for (ext,) in db.execute("SELECT ext FROM Message WHERE ext LIKE '%\"status\"%'"):
                e = json.loads(ext)
                if e.get("type") == 2 and e["content"].get("status") == 1:
                    seen.add(e["content"].get("place"))
        except (sqlite3.Error, ValueError, KeyError, AttributeError):
            continue
print("\n".join(sorted(p for p in seen if p)))
PY
}

step_datechanges() {
  local place i chat mine hers
  tap "$P" $TAB_FEED 1.5
  place="cross $(date +%H%M%S)"
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  her_invitation "$place"
  for i in $(seq 1 30); do
    datechanges_open phone | grep -qxF "$place" && break
    sleep 0.5
  done
  sleep 2
  keep "$P" datechanges-received
  keep "$Q" datechanges-sent
  chat=$(chat_server_pid)
  [ -n "$chat" ] || fail "the run's chat server was not found"
  kill -STOP "$chat"
  # His 修改 (the card's corner) and hers, each with a place of its own, both ✓ while the server stands still.
  tap_changes "$P" 302 418 "his card's 修改" 2
  tap "$P" 187 450
  type_text "$P" "P"
  tap "$P" $NAV_RIGHT 2
  tap_changes "$Q" 280 418 "her card's 修改" 2
  tap "$Q" 187 450
  type_text "$Q" "Q"
  tap "$Q" $NAV_RIGHT 2
  kill -CONT "$chat"
  sleep 4
  keep "$P" datechanges-his
  keep "$Q" datechanges-hers
  mine=$(datechanges_open phone | tr '\n' '|')
  hers=$(datechanges_open partner-phone | tr '\n' '|')
  echo "window-check: datechanges: open on his phone \"$mine\", on hers \"$hers\""
  [ "$mine" = "$hers" ] && [ "$(datechanges_open phone | wc -l)" = 1 ] ||
    fail "after two crossed 修改 the open invitations differ or are not one: his \"$mine\", hers \"$hers\""
  # The one whose change did not stand has the form, with their words, under the question of why: 再想想, back.
  local loser=$P winner=$Q
  case "$mine" in *P\|) loser=$Q; winner=$P ;; esac
  alert_press "$loser" left
  keep "$loser" datechanges-told
  tap "$loser" $NAV_LEFT 1.5
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

window_steps+=(datechanges)
