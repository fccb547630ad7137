# The run's services stopped and started again mid-run, as a person restarting them would, with the phones left
# running: they come back on the same addresses, and every picture the couple's data names (the demo's, the
# avatars, and one the phone uploaded just before) is served again and shown on both phones.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# Every picture the couple's notes, profiles and community posts name, asked of the cloud store: prints
# "asked failed", and the failed addresses on stderr.
restart_pictures() {
  python3 - "$folder" <<'PY'
import json, sqlite3, sys, urllib.request
folder = sys.argv[1]
hosts = set(json.load(open(folder + "/korrin.json"))["cloud_store"]["download_hosts"].values())
wanted = set()

def collect(value):
    if isinstance(value, dict):
        if isinstance(value.get("host"), str) and isinstance(value.get("path"), str) and value["host"] in hosts:
            wanted.add("http://%s/%s" % (value["host"], value["path"]))
        for member in value.values():
            collect(member)
    elif isinstance(value, list):
        for element in value:
            collect(element)
    elif isinstance(value, str) and value.startswith("{"):
        try:
            collect(json.loads(value))
        except ValueError:
            pass

couple = sqlite3.connect("file:%s/couple.db?mode=ro" % folder, uri=True, timeout=10)
for (body,) in couple.execute("SELECT body FROM records WHERE deleted = 0 AND kind = 'note'"):
    collect(json.loads(body))
for host, path in couple.execute("SELECT avatar_host, avatar_path FROM users WHERE avatar_path != ''"):
    if host in hosts:
        wanted.add("http://%s/%s" % (host, path))
community = sqlite3.connect("file:%s/community.db?mode=ro" % folder, uri=True, timeout=10)
for (resource,) in community.execute("SELECT resource FROM trees WHERE deleted = 0"):
    collect(resource)
failed = []
for url in sorted(wanted):
    try:
        with urllib.request.urlopen(urllib.request.Request(url, method="HEAD"), timeout=10) as answer:
            ok = answer.status == 200
    except Exception:
        ok = False
    if not ok:
        failed.append(url)
for url in failed:
    print("missing " + url, file=sys.stderr)
print(len(wanted), len(failed))
PY
}

# The note with the text as the couple service keeps it: the address of its first picture.
restart_note_picture() {
  python3 - "$folder/couple.db" "$1" <<'PY'
import json, sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=10)
row = db.execute("SELECT body FROM records WHERE kind = 'note' AND deleted = 0 AND body LIKE ? ORDER BY id DESC",
                 ("%" + sys.argv[2] + "%",)).fetchone()
if row:
    body = json.loads(row[0])
    host, path = body.get("host"), body.get("path")
    if not path and body.get("paths"):
        host, path = json.loads(body["hosts"])[0], json.loads(body["paths"])[0]
    if host and path:
        print("http://%s/%s" % (host, path))
PY
}

# The running stand-in services of this run: their process id.
restart_standin_pid() {
  local p c
  for p in /proc/[0-9]*; do
    # Processes that end meanwhile have no command line left to read.
    c=$(tr '\0' '\n' 2>/dev/null <"$p/cmdline") || continue
    grep -qx -- "--all" <<<"$c" && grep -qxF -- "$folder" <<<"$c" || continue
    case "$(head -n 1 <<<"$c")" in */korrin-standin) echo "${p#/proc/}"; return ;; esac
  done
}

# How much of the top card's picture tile (its first picture, 225 x 168 points under the text) is in colour, in
# per cent: a picture shows there, or the grey loading placeholder.
restart_colour() {
  probe_window "$1" rgb '
x0, x1, y0, y1 = int(25 * s), int(240 * s), int(435 * s), int(590 * s)
coloured = total = 0
for y in range(y0, min(y1, height), 2):
    row = y * width * 3
    for x in range(x0, min(x1, width), 2):
        r, g, b = pixels[row + 3 * x], pixels[row + 3 * x + 1], pixels[row + 3 * x + 2]
        total += 1
        if max(r, g, b) - min(r, g, b) > 60:
            coloured += 1
print(100 * coloured // max(total, 1))'
}

restarted_standin=""
step_restart() {
  local text picture pid before after asked failed i cmdline=() environment=() c
  text="restart $(date +%H%M%S)"
  # A note with one album picture, from the phone.
  tap "$P" $TAB_SETTINGS
  tap "$P" $TAB_FEED 1.5
  tap_changes "$P" $NAV_LEFT "the feed's pencil"
  tap "$P" 187 150
  tap_changes "$P" 252 428 "the composer's picture button" 2.5
  tap "$P" 138 112
  tap_changes "$P" 343 635 "the album's 确认" 2.5
  tap "$P" 187 150
  type_text "$P" "$text"
  tap_changes "$P" $NAV_RIGHT "the composer's send" 6
  for i in $(seq 1 30); do
    picture=$(restart_note_picture "$text")
    [ -n "$picture" ] && break
    sleep 1
  done
  [ -n "$picture" ] || fail "the note with a picture did not reach the couple service"
  read -r asked failed < <(restart_pictures)
  echo "window-check: restart: before, $asked pictures asked, $failed missing"
  [ "$failed" = 0 ] || fail "before the restart, $failed of the $asked pictures were not served"

  # The services stopped as Ctrl-C stops them, and started again as run.sh started them.
  pid=$(restart_standin_pid)
  [ -n "$pid" ] || fail "no stand-in services of this run found"
  mapfile -d '' cmdline <"/proc/$pid/cmdline"
  mapfile -d '' environment <"/proc/$pid/environ"
  before=$(grep -v -x ready "$folder/standin.out" | grep -v '^demo')
  # The start writes the phones' configurations anew; run.sh had added their locale.
  for c in korrin.json partner.json; do cp -p "$folder/$c" "$folder/.$c.kept" || fail "cannot keep $c"; done
  kill -TERM "$pid"
  for i in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$pid" 2>/dev/null && fail "the stand-in services did not stop within ten seconds"
  curl -s -o /dev/null --max-time 3 "$picture" && fail "the picture is still served with the services stopped"
  env -i "${environment[@]}" "${cmdline[@]}" >"$folder/standin-restarted.out" 2>>"$folder/standin-restarted.log" &
  restarted_standin=$!
  disown "$restarted_standin"
  # The run's ending does not know this one.
  trap 'kill -TERM "$restarted_standin" 2>/dev/null; [ -n "${restarted_phone:-}" ] && kill -TERM "$restarted_phone" 2>/dev/null; cleanup' EXIT
  for i in $(seq 1 300); do
    grep -qx ready "$folder/standin-restarted.out" 2>/dev/null && break
    kill -0 "$restarted_standin" 2>/dev/null || fail "the stand-in services did not start again; see $folder/standin-restarted.log"
    sleep 0.1
  done
  grep -qx ready "$folder/standin-restarted.out" || fail "the stand-in services did not get ready again"
  for c in korrin.json partner.json; do mv -f "$folder/.$c.kept" "$folder/$c"; done
  after=$(grep -v -x ready "$folder/standin-restarted.out" | grep -v '^demo')
  [ "$before" = "$after" ] || fail "the services came back elsewhere: $(diff <(echo "$before") <(echo "$after") | tr '\n' ' ')"

  read -r asked failed < <(restart_pictures)
  echo "window-check: restart: after, $asked pictures asked, $failed missing"
  [ "$failed" = 0 ] || fail "after the restart, $failed of the $asked pictures were not served (see the log)"
  curl -s -f -o /dev/null --max-time 10 "$picture" || fail "the picture uploaded before the restart is gone: $picture"

  # Both phones' feeds, pulled after the restart: the partner's has not seen the note before and loads its
  # picture now. Its card is on top and shows the picture on both, as colour rather than a grey placeholder.
  for w in "$P" "$Q"; do
    tap "$w" $TAB_SETTINGS
    tap "$w" $TAB_FEED 2
    drag "$w" 187 380 187 620 15 0.3
    sleep 5
    keep "$w" after-restart
  done
  for w in "$P" "$Q"; do
    c=$(restart_colour "$w")
    echo "window-check: restart: ${name[$w]}: ${c}% of the top card's picture in colour"
    [ "${c:-0}" -ge 40 ] || fail "${name[$w]}: the top card shows no picture after the restart (${c}% in colour)"
  done
}

window_steps+=(restart)
