# The chat started with its server unreachable: the phone is started again with its chat server's port closed.
# The chat shows the history the phone holds, and a message typed then is the phone's own, kept in its store and
# marked failed (the red retry beside its bubble). Started once more with the server back, the retry delivers
# it: the partner's phone holds it once.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q. The restart is
# the kills step's (56-kills.sh).

# The phone's own message store row for the text: "sender state copies" (empty when none).
offline_row() {
  python3 - "$folder/$1" "$2" "$3" <<'PY'
import os, sqlite3, sys
top, user, text = sys.argv[1:]
rows = []
for root, _, files in os.walk(top):
    if os.path.basename(root) == "IMDatabase" and user + ".db" in files:
        db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, user + ".db"), uri=True, timeout=10)
        rows += db.execute("SELECT mfrom, deliveryState FROM Message WHERE messageBodies LIKE ?",
                           ("%" + text + "%",)).fetchall()
if rows:
    print(rows[0][0], rows[0][1], len(rows))
PY
}

# Where the red retry stands nearest the bottom of the list: "x y" in points, or nothing.
offline_retry_at() {
  probe_window "$P" rgb '
found = None
for y in range(int(600 * s), int(64 * s), -1):
    for x in range(0, int(300 * s)):
        i = (y * width + x) * 3
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        if abs(r - 0xF5) < 14 and abs(g - 0x57) < 20 and abs(b - 0x4B) < 20:
            found = (x, y)
            break
    if found:
        break
if found:
    print(int(found[0] / s) + 6, int(found[1] / s) - 6)'
}

# The phone started again from its own command line, with the configuration given.
offline_restart() {
  local config=$1 phone i
  phone=$(xdotool getwindowpid "$P")
  [ -n "$phone" ] || fail "no phone process found"
  mapfile -d '' kills_cmdline <"/proc/$phone/cmdline"
  mapfile -d '' kills_environment <"/proc/$phone/environ"
  for i in "${!kills_cmdline[@]}"; do
    [ "${kills_cmdline[$i]}" = --config ] && kills_cmdline[$((i + 1))]=$config
  done
  kills_restart "$phone"
}

step_chatoffline() {
  local man woman phone config closed text row retry sender state copies i
  read -r _ man woman < <(grep '^demo-ids ' "$folder/standin.out")
  [ -n "$man" ] || fail "the stand-in named no demo couple"
  phone=$(xdotool getwindowpid "$P")
  config=$(tr '\0' '\n' <"/proc/$phone/cmdline" | grep -A1 -x -- --config | tail -n 1)
  closed="$folder/korrin-chat-unreachable.json"
  python3 - "$config" "$closed" <<'PY' || fail "could not write the configuration without the chat server"
import json, os, socket, sys
source, target = sys.argv[1:]
config = json.load(open(source, encoding="utf-8"))
s = socket.socket()
s.bind(("127.0.0.1", 0))
port = s.getsockname()[1]
s.close()
config["chat"]["port"] = port
with open(target, "w", encoding="utf-8") as f:
    os.fchmod(f.fileno(), 0o600)
    json.dump(config, f, ensure_ascii=False, indent=2)
PY

  offline_restart "$closed"
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  keep "$P" offline-chat
  # The history: bubbles under the welcome line's place, not the list's grey alone.
  probe_window "$P" rgb '
busy = 0
for y in range(int(200 * s), int(600 * s)):
    for x in range(0, width):
        i = (y * width + x) * 3
        busy += 1 if max(abs(pixels[i] - 0xF2), abs(pixels[i + 1] - 0xF2), abs(pixels[i + 2] - 0xF2)) > 10 else 0
sys.exit(0 if busy > 0.03 * width * 400 * s else 1)' || fail "the chat opened without its server shows no history"
  text="offline $(date +%H%M%S)"
  tap "$P" $INPUT_BAR
  type_text "$P" "$text"
  press "$P" Return
  sleep 2
  keep "$P" offline-sent
  row=$(offline_row phone "$man" "$text")
  echo "window-check: chatoffline: the phone's store holds the message as: ${row:-nothing}"
  [ -n "$row" ] || fail "the message sent without the server was not kept"
  read -r sender state _ <<<"$row"
  [ "$sender" = "$man" ] || fail "the message sent without the server is stored as ${sender:-nobody}'s, not the phone's own"
  [ "$state" = 3 ] || fail "the message sent without the server is stored in state $state, not failed"
  [ -n "$(offline_retry_at)" ] || fail "the message sent without the server shows no retry"
  tap "$P" $NAV_LEFT 1.5

  # With the server back: the retry of the kept message delivers it, once.
  offline_restart "$config"
  sleep 12
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  keep "$P" offline-back
  retry=$(offline_retry_at)
  [ -n "$retry" ] || fail "after a restart the kept message shows no retry"
  tap "$P" $retry 1
  for i in $(seq 1 20); do
    row=$(offline_row phone "$man" "$text")
    read -r _ state _ <<<"$row"
    [ "$state" = 2 ] && break
    sleep 0.5
  done
  keep "$P" offline-resent
  [ "$state" = 2 ] || fail "the retry did not deliver the kept message (state $state)"
  sleep 2
  row=$(offline_row partner-phone "$woman" "$text")
  echo "window-check: chatoffline: the partner's store holds it as: ${row:-nothing}"
  read -r sender _ copies <<<"$row"
  [ "${copies:-0}" = 1 ] && [ "$sender" = "$man" ] || fail "the partner's phone holds the message ${copies:-0} times"
  tap "$P" $NAV_LEFT 1.5
}

window_steps+=(chatoffline)
