# A wheel flicked and confirmed while it still glides: the day kept is a day the screen showed, not the day the
# flick would have come to rest on. Each flick is fast enough to run on to the month's far end; 确认 pressed at once
# stops it short of there. 相恋时间: the day wheel flicked and 确认 pressed at once; the couple service keeps a day
# strictly between the start and that end (the page leaves on success: its last look is kept as a screenshot).
# Opened again, its year wheel flicked past this year and 确认 pressed at once: the service keeps nothing and the
# page stays, turned back to today; the next 确认 keeps today.
# 发起约会: the invitation's day wheel flicked and the sheet's 确认 pressed at once, then ✓; the invitation her phone
# receives is for a day strictly between today and the month's last day.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# A fast flick of window $1 at (x $2, y $3) by $4 points down (negative up), lifted at speed; no wait after.
wheels_flick() {
  local w=$1 x=$2 y=$3 dy=$4 i
  xdotool mousemove $(at "$w" "$x" "$y") mousedown 1
  for i in 1 2 3; do
    xdotool mousemove $(at "$w" "$x" "$(awk -v y="$y" -v d="$dy" -v i="$i" 'BEGIN { print y + d * i / 3 }')")
  done
  xdotool mouseup 1
}

# The couple's 相恋时间 as the couple service keeps it ("yyyy-MM-dd", empty when none).
wheels_love_date() {
  python3 - "$folder/couple.db" "$email" <<'PY'
import sqlite3, sys
db = sqlite3.connect("file:%s?mode=ro" % sys.argv[1], uri=True, timeout=10)
row = db.execute("SELECT l.fell_in_love_date FROM lovers l JOIN users u ON u.lovers_id = l.id WHERE u.email = ?",
                 (sys.argv[2],)).fetchone()
print(row[0] if row and row[0] else "")
PY
}

# The moment of the invitation with the place $1 in the partner phone's stores (seconds, empty when none).
wheels_invitation_time() {
  python3 - "$folder/partner-phone" "$1" <<'PY'
import os, re, sqlite3, sys
top, place = sys.argv[1:]
for root, _, files in os.walk(top):
    for name in files:
        if not (name.endswith(".db") or re.fullmatch(r"[0-9a-f]{40}", name)):
            continue
        try:
            db = sqlite3.connect("file:%s?mode=ro" % os.path.join(root, name), uri=True, timeout=10)
            tables = [r[0] for r in db.execute("SELECT name FROM sqlite_master WHERE type = 'table'")]
            for table in tables:
                for row in db.execute('SELECT * FROM "%s"' % table):
                    text = " ".join(str(v) for v in row)
                    if place in text:
                        found = re.search(r'\\?"time\\?"\s*:\s*(\d+)', text)
                        if found:
                            print(found.group(1))
                            sys.exit(0)
        except sqlite3.Error:
            continue
PY
}

# 设置 → 个人资料 (second row) → its first row, 相恋时间.
LOVE_DATE_OK=179
wheels_open_love_date() {
  tap_changes "$1" $TAB_SETTINGS "the settings tab"
  tap_changes "$1" 187 150 "个人资料" 2
  tap_changes "$1" 187 106 "相恋时间's row" 2
}

# The invitation form from the open chat of the phone given: the + panel, 约会; an invitation still open is given
# up first (不要那个了), which the dimmed bar's shade tells.
open_invitation_form() {
  local shade i
  tap_changes "$1" 353 644 "the input bar's +" 1.5
  shade=$(pixel "$1" 187 10)
  for i in 1 2 3; do
    tap "$1" 70 597 2.5
    [ "$(pixel "$1" 187 10)" = "$shade" ] && break
    tap "$1" 120 363 2.5
  done
}

step_wheels() {
  local band before saved start day end stamp place shade i sent n today

  # 相恋时间: the wheel (216 points from y 471, its band's middle at 579), day the third of three 125-point wheels;
  # the date field in its box under the caption, 确认 under the box.
  band=579
  before=$(wheels_love_date)
  wheels_open_love_date "$P"
  keep "$P" wheels-love-date
  # The day the wheel opens on: the one kept, or today.
  start=${before:-$(date +%F)}
  day=$((10#${start:8:2}))
  # Toward the far end of the month: the first day from the second half, the last from the first.
  if [ "$day" -ge 16 ]; then
    end=1
    wheels_flick "$P" 312 $((band - 60)) 200
  else
    end=$(date -d "${start:0:7}-01 +1 month -1 day" +%d)
    end=$((10#$end))
    wheels_flick "$P" 312 $((band + 60)) -200
  fi
  tap "$P" 187 $LOVE_DATE_OK 0
  keep "$P" wheels-love-date-confirmed
  saved=""
  for i in $(seq 1 20); do
    saved=$(wheels_love_date)
    [ -n "$saved" ] && [ "$saved" != "$before" ] && break
    sleep 0.5
  done
  [ -n "$saved" ] && [ "$saved" != "$before" ] ||
    fail "phone: 确认 pressed while the day wheel glided kept no new 相恋时间 (still '${before}')"
  n=$((10#${saved:8:2}))
  [ "${saved:0:7}" = "${start:0:7}" ] || fail "phone: the kept 相恋时间 $saved left the month of $start"
  if [ "$end" -lt "$day" ]; then
    [ "$n" -gt "$end" ] && [ "$n" -lt "$day" ] || fail "phone: the kept 相恋时间 $saved is not a day the gliding wheel showed (from $day toward $end)"
  else
    [ "$n" -lt "$end" ] && [ "$n" -gt "$day" ] || fail "phone: the kept 相恋时间 $saved is not a day the gliding wheel showed (from $day toward $end)"
  fi
  echo "window-check: 相恋时间 from $start, flicked toward day $end, confirmed at once: kept $saved"
  # The page went back to 个人资料 on success; opened again it shows the day kept.
  sleep 2
  tap "$P" 187 106 2
  keep "$P" wheels-love-date-again
  # The year wheel flicked past this year and 确认 pressed at once, while it shows a year to come: nothing is kept
  # and the page stays, wheel and field turned back to today; the next 确认 keeps today.
  before=$(wheels_love_date)
  today=$(date +%F)
  shade=$(pixel "$P" 187 $LOVE_DATE_OK)
  wheels_flick "$P" 62 $((band + 60)) -200
  tap "$P" 187 $LOVE_DATE_OK 0
  sleep 2
  keep "$P" wheels-love-date-past-today
  saved=$(wheels_love_date)
  [ "$saved" = "$before" ] ||
    fail "phone: 确认 pressed while the year wheel glided past this year kept $saved (was $before), a day it did not show"
  [ "$(pixel "$P" 187 $LOVE_DATE_OK)" = "$shade" ] ||
    fail "phone: 确认 that met the year wheel past this year left the 相恋时间 page"
  tap "$P" 187 $LOVE_DATE_OK 0
  for i in $(seq 1 20); do
    saved=$(wheels_love_date)
    [ "$saved" = "$today" ] && break
    sleep 0.5
  done
  [ "$saved" = "$today" ] || fail "phone: the second 确认 kept '$saved', not today ($today) the wheel turned back to"
  echo "window-check: 相恋时间's year flicked past this year: the first 确认 kept nothing, the next kept $saved"
  # The page went back to 个人资料 on success.
  sleep 2
  tap "$P" $NAV_LEFT 1.5
  # The chat opens over the tab last shown: the feed's, as after the other steps.
  tap "$P" $TAB_FEED 1.5

  # 发起约会: the chat's + panel, 约会 (an invitation still open is given up first), 电影, the time row's sheet
  # (236 points with a 30-point bar, the wheel's band 106 points under the bar), day the third of five wheels.
  band=$((667 - 236 + 30 + 106))
  stamp=$(date +%H%M%S)
  place="wheels $stamp"
  for w in "$P" "$Q"; do tap_changes "$w" $TAB_CHAT "the chat tab" 3; done
  open_invitation_form "$P"
  keep "$P" wheels-invitation-form
  tap "$P" 143 160
  tap_changes "$P" 187 410 "the invitation's time" 2
  keep "$P" wheels-invitation-wheel
  # The wheel opens an hour from now: toward the month's last day, and 确认 at once.
  start=$(date -d '+1 hour' +%F)
  day=$((10#${start:8:2}))
  end=$(date -d "${start:0:7}-01 +1 month -1 day" +%d)
  end=$((10#$end))
  [ $((end - day)) -ge 4 ] || { echo "window-check: the month ends too soon for the invitation's flick; skipped"; 
    tap "$P" 250 $((667 - 236 + 15)) 1.5; for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done; return 0; }
  wheels_flick "$P" 187 $((band + 60)) -200
  tap "$P" 250 $((667 - 236 + 15)) 0
  sleep 0.3
  keep "$P" wheels-invitation-confirmed
  tap "$P" 187 450
  type_text "$P" "$place"
  tap_changes "$P" $NAV_RIGHT "the invitation's ✓" 3
  keep "$P" wheels-invitation-sent
  sent=""
  for i in $(seq 1 30); do
    sent=$(wheels_invitation_time "$place")
    [ -n "$sent" ] && break
    sleep 0.5
  done
  [ -n "$sent" ] || fail "partner-phone: the invitation at \"$place\" did not arrive"
  keep "$Q" wheels-invitation-received
  n=$((10#$(date -d "@$sent" +%d)))
  [ "$(date -d "@$sent" +%Y-%m)" = "${start:0:7}" ] && [ "$n" -gt "$day" ] && [ "$n" -lt "$end" ] ||
    fail "partner-phone: the invitation is for $(date -d "@$sent" '+%F %H:%M'), not a day the gliding wheel showed (from $day toward $end)"
  echo "window-check: the invitation's day flicked from $day toward $end, confirmed at once: $(date -d "@$sent" '+%F %H:%M')"
  for w in "$P" "$Q"; do tap "$w" $NAV_LEFT 1.5; done
}

window_steps+=(wheels)
