# An answer that meets a 修改 of the same invitation, the run's chat server paused meanwhile: her invitation, then
# his 接受 on its card and her 修改 of it (his sent first), and again with his 拒绝 sent after her 修改. Each time her
# change stands as the one open invitation on both phones, couple.db holds no date plan for it, and each phone
# says in a tip what happened: his that she changed it and his answer did not stand, hers that he had answered it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q;
# datechanges_open, dateanswer_plans, chat_server_pid, her_invitation and the alert helpers come from the steps before.

# How many tips in the stores under the phone folder $1 say $2.
answermeets_tips() {
  python3 - "$folder/$1" "$2" <<'PY'
import json, os, sqlite3, sys
top, text = sys.argv[1:]
n = 0
for root, _, files in os.walk(top):
    for name in files:
        try:
            db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, name), uri=True, timeout=10)
            for (ext,) in db.execute("SELECT ext FROM Message WHERE ext LIKE ?", ("%" + text + "%",)):
                e = json.loads(ext)
                n += e.get("type") == 3 and e.get("content") == text
        except (sqlite3.Error, ValueError, AttributeError):
            continue
print(n)
PY
}

# One crossing: $1 "accept" (his 接受 first) or "refuse" (her 修改 first, then his 拒绝).
answermeets_once() {
  local kind=$1 place i chat mine hers plans verb button his_tip her_tip his_before her_before his_now her_now
  # Short: the place field takes 15 characters, and her 修改 adds one.
  place="m${kind:0:1} $(date +%H%M%S)"
  if [ "$kind" = accept ]; then verb=接受 button=245; else verb=拒绝 button=145; fi
  his_tip="Ta 同时修改了这个约会邀请，你的${verb}没有生效"
  her_tip="Ta ${verb}了修改前的约会邀请，以你的修改为准"
  his_before=$(answermeets_tips phone "$his_tip")
  her_before=$(answermeets_tips partner-phone "$her_tip")
  her_invitation "$place"
  for i in $(seq 1 30); do
    datechanges_open phone | grep -qxF "$place" && break
    sleep 0.5
  done
  sleep 2
  keep "$P" answermeets-$kind-received
  chat=$(chat_server_pid)
  [ -n "$chat" ] || fail "the run's chat server was not found"
  kill -STOP "$chat"
  # His answer on the card's bottom row; her 修改 (her card's corner), the place given a Q, ✓.
  [ "$kind" = accept ] && tap "$P" $button 585 1
  tap_changes "$Q" 280 418 "her card's 修改" 2
  tap "$Q" 187 450
  type_text "$Q" "Q"
  tap "$Q" $NAV_RIGHT 2
  [ "$kind" = refuse ] && tap "$P" $button 585 1
  keep "$P" answermeets-$kind-answered
  kill -CONT "$chat"
  sleep 5
  keep "$P" answermeets-$kind-his
  keep "$Q" answermeets-$kind-hers
  mine=$(datechanges_open phone | tr '\n' '|')
  hers=$(datechanges_open partner-phone | tr '\n' '|')
  plans=$(dateanswer_plans "$place")
  his_now=$(answermeets_tips phone "$his_tip")
  her_now=$(answermeets_tips partner-phone "$her_tip")
  echo "window-check: answermeets: his $verb and her 修改: open on his phone \"$mine\", on hers \"$hers\"," \
    "date plans $plans, his tips $his_before->$his_now, hers $her_before->$her_now"
  [ "$mine" = "${place}Q|" ] && [ "$hers" = "${place}Q|" ] ||
    fail "after his $verb met her 修改 the open invitations are not her change on both phones: his \"$mine\", hers \"$hers\""
  [ "$plans" = 0 ] || fail "after his $verb met her 修改 couple.db holds $plans date plans for it"
  [ "$his_now" = $((his_before + 1)) ] && [ "$her_now" = $((her_before + 1)) ] ||
    fail "after his $verb met her 修改 the tips were not said once on each phone: his $his_before->$his_now, hers $her_before->$her_now"
  # His first agreed date may have shown its hint before her change came: 确定.
  if alert_bottom "$P" >/dev/null; then alert_press "$P" right; fi
}

step_answermeets() {
  tap "$P" $TAB_FEED 1.5
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  answermeets_once accept
  answermeets_once refuse
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

window_steps+=(answermeets)
