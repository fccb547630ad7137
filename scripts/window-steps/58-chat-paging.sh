# The chat paged back with ordinary drags: each page of earlier messages lands above what is read, and the message
# the reader was on stays where it stood instead of the list jumping towards the newest. Then a clip filmed in the
# chat, which shows its first frame on both phones.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# The list's part of the chat screen, in points: under the navigation bar, above the input bar.
PAGING_TOP=64
PAGING_BOTTOM=621

# How far (points) the list's content moved up from screenshot $1 to screenshot $2, judged on a band of $1 just
# under the top of the list; prints "shift error pulled": the error is the mean difference of grey levels (0-255)
# at the best shift, and pulled how far $1 shows the list drawn down past its top. A shift towards older messages
# is negative.
paging_shift() {
  local a="$shots/.paging-a.pgm" b="$shots/.paging-b.pgm"
  convert "$1" -colorspace Gray -resize '375x667!' -depth 8 "$a" || return 1
  convert "$2" -colorspace Gray -resize '375x667!' -depth 8 "$b" || return 1
  python3 - "$a" "$b" "$PAGING_TOP" "$PAGING_BOTTOM" <<'EOF'
import sys

def load(path):
    data = open(path, 'rb').read()
    parts = data.split(maxsplit=4)
    w, h = int(parts[1]), int(parts[2])
    px = parts[4]
    bands = 15
    step = w // bands
    rows = []
    for y in range(h):
        line = px[y * w:(y + 1) * w]
        rows.append([sum(line[i * step:(i + 1) * step]) / step for i in range(bands)])
    return rows

a, b = load(sys.argv[1]), load(sys.argv[2])
top, bottom = int(sys.argv[3]), int(sys.argv[4])
# How far the list is pulled down past its top in the first: its first row (anything wider than the spinner on
# the list's grey, F2F2F2) stands lower than the top row's place under the spinner's 60 points.
first = top
for y in range(top + 2, bottom):
    if sum(1 for p in a[y] if abs(p - 242) > 12) >= 3:
        first = y
        break
pulled = max(0, first - (top + 60))
# The band read: the rows under the spinner and whatever is pulled past the top, where the reader's message
# stands. Rows of a burst look alike, so a band that took in the spinner's empty place would match the list
# two rows on better than the list itself.
band = range(top + pulled + 70, min(bottom, top + pulled + 330), 2)
best = None
for s in range(-100, 520):
    err, n = 0.0, 0
    for y in band:
        yb = y - s
        if yb < top or yb >= bottom:
            continue
        ra, rb = a[y], b[yb]
        err += sum(abs(p - q) for p, q in zip(ra, rb))
        n += len(ra)
    if n < 60 * 15:
        continue
    err /= n
    if best is None or err < best[1]:
        best = (s, err)
print(best[0], round(best[1], 2), pulled)
EOF
}

# The partner sends thirty short lines, each of its own length, so the newest pages are quick ones and the demo's
# days-apart messages (a time row nearly each) come after them.
paging_seed() {
  local i pad
  tap_changes "$Q" $TAB_CHAT "the chat tab" 3
  tap "$Q" $INPUT_BAR
  for i in $(seq 1 30); do
    pad=$(printf '%*s' $((i % 9 * 2)) '' | tr ' ' '=')
    type_text "$Q" "page $i $pad"
    press "$Q" Return
  done
  tap "$Q" $NAV_LEFT 1.5
}

step_chatpaging() {
  local drag_n i moves before="$shots/.paging-held.png" after="$shots/.paging-after.png" result shift err pulled welcome=0
  paging_seed
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  keep "$P" paging-open
  for drag_n in $(seq 1 30); do
    # A finger down at the middle, drawn 240 points down, held still a moment (no fling), a screenshot with it
    # still down, then lifted: what the reader sees then must stay after the page lands.
    # One xdotool for the whole move: on a busy machine a process per step would hold the finger still long
    # enough to count as a long press.
    moves=()
    for i in $(seq 1 12); do moves+=(mousemove $(at "$P" 187 $((250 + i * 20))) sleep 0.02); done
    xdotool mousemove $(at "$P" 187 250) mousedown 1 "${moves[@]}"
    sleep 0.3
    shot "$P" "$before"
    xdotool mouseup 1
    sleep 1.5
    shot "$P" "$after"
    result=$(paging_shift "$before" "$after") || fail "could not compare the chat's screenshots"
    read -r shift err pulled <<<"$result"
    echo "window-check: chatpaging drag $drag_n: the list moved $shift points (difference $err, pulled $pulled past its top)"
    # Springing back moves it up by at most what was pulled past the top (a row's own margin above its content
    # counted); a lift that the phone read as a slow fling carries it on a little towards the older messages.
    if [ "$shift" -lt -80 ] || [ "$shift" -gt $((pulled + 14)) ] || awk -v e="$err" 'BEGIN { exit !(e > 12) }'; then
      cp "$before" "$shots/failed-chatpaging-held.png"
      cp "$after" "$shots/failed-chatpaging-after.png"
      fail "drag $drag_n: the list jumped $shift points (difference $err) when earlier messages loaded"
    fi
    # At the first message the welcome line heads the list: its grey pill under the navigation bar.
    if probe_window "$P" rgb '
grey = 0
for y in range(int(80 * s), int(110 * s)):
    for x in range(int(60 * s), int(315 * s)):
        i = (y * width + x) * 3
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        grey += 1 if abs(r - 0xE0) < 6 and abs(g - 0xE0) < 6 and abs(b - 0xE0) < 6 else 0
sys.exit(0 if grey > 0.4 * (30 * s) * (255 * s) else 1)'; then
      welcome=1
      break
    fi
  done
  keep "$P" paging-top
  [ "$welcome" = 1 ] || fail "thirty drags did not bring the chat back to its first message"
  tap "$P" $NAV_LEFT 1.5
  return 0
}

window_steps+=(chatpaging)

# How many points of the list between x $2 and $3 show the camera's test pattern red: a clip's first frame, not
# the grey placeholder.
clip_red_points() {
  probe_window "$1" rgb '
x0, x1 = int(sys.argv[1]), int(sys.argv[2])
red = 0
for y in range(int(70 * s), int(615 * s), 2):
    for x in range(int(x0 * s), int(x1 * s), 2):
        i = (y * width + x) * 3
        r, g, b = pixels[i], pixels[i + 1], pixels[i + 2]
        red += 1 if r > 190 and g < 70 and b < 70 else 0
print(int(red * 4 / (s * s)))' "$2" "$3"
}

# A clip filmed in the chat shows its first frame in its bubble on both phones, and again when the chat is opened
# anew (the camera's test pattern: a red quarter at the top left).
step_chatclip() {
  local n
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  # The input bar's "+" and, on its panel (four keys, rows of three from x 40), the third: the video.
  tap "$P" 353 644 1.5
  tap_changes "$P" 305 507 "the panel's video key" 3
  keep "$P" chat-recorder
  # The first opening shows the import guide over everything; a touch takes it away.
  tap "$P" 187 300 1
  hold_at "$P" 187 597 4.5
  hold_at "$P" 187 597 3
  tap_changes "$P" 353 22 "the recorder's done" 3
  tap_changes "$P" 187 597 "the player's confirm" 4
  sleep 3
  keep "$P" chat-clip-sent
  n=$(clip_red_points "$P" 60 330)
  [ "${n:-0}" -gt 2000 ] || fail "phone: the clip sent in the chat shows no first frame ($n red points)"
  tap "$P" $NAV_LEFT 1.5
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  keep "$P" chat-clip-reopened
  n=$(clip_red_points "$P" 60 330)
  [ "${n:-0}" -gt 2000 ] || fail "phone: the clip shows no first frame when the chat is opened again ($n red points)"
  tap "$P" $NAV_LEFT 1.5
  tap_changes "$Q" $TAB_CHAT "the chat tab" 3
  sleep 3
  keep "$Q" chat-clip-received
  n=$(clip_red_points "$Q" 50 320)
  [ "${n:-0}" -gt 2000 ] || fail "partner-phone: the clip received shows no first frame ($n red points)"
  tap "$Q" $NAV_LEFT 1.5
  return 0
}

window_steps+=(chatclip)
