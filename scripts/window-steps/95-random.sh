# Random input: a few thousand taps, drags, long presses and keys on both phones, drawn from a seed, after which
# each phone still answers: a tap on a tab switches it. The settings tab is never touched (its rows sign out, clear
# data and set the lock), so neither is anything behind it.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.
#
#   RANDOM_SEED=N     the seed (default: the time); printed, so that a failing run can be replayed
#   RANDOM_ACTIONS=N  actions per phone (default 1500: three thousand in all, about ten minutes; 400 a round in
#                     a soak)
#   RANDOM_SOAK_MINUTES=N  (window-check.sh --soak) rounds from seed after seed until N minutes have passed
#
# A phone's window that goes, or a sanitizer report or crash in a phone's log, fails the step.

# Writes the actions for one phone as xdotool command chains, one chain of up to 25 actions a line. Window pixels
# come from the geometry given ($2..$5: x, y, width, height).
random_chains() {
  python3 - "$@" <<'EOF'
import random, sys
seed, ox, oy, width, height, count, window = (int(a) for a in sys.argv[1:8])
rng = random.Random(seed)

def px(x, y):
    return "%d %d" % (ox + x * width / 375, oy + y * height / 667)

# The settings tab and its neighbourhood: no action starts or ends there.
def allowed(x, y):
    return not (x > 292 and y > 600)

def point():
    while True:
        x, y = rng.uniform(2, 373), rng.uniform(2, 665)
        if allowed(x, y):
            return x, y

keys = ["Return", "BackSpace", "space", "a", "b", "x", "1", "9", "Up", "Down", "Left", "Right", "Escape", "Tab"]
chain = []
for i in range(count):
    r = rng.random()
    if r < 0.50:
        x, y = point()
        chain.append("mousemove %s click 1 sleep %.2f" % (px(x, y), rng.choice([0.02, 0.05, 0.1, 0.25])))
    elif r < 0.78:
        x1, y1 = point()
        while True:
            x2, y2 = x1 + rng.uniform(-300, 300), y1 + rng.uniform(-400, 400)
            if 0 < x2 < 375 and 0 < y2 < 667 and allowed(x2, y2):
                break
        steps = rng.randint(3, 12)
        moves = " ".join("mousemove %s sleep 0.015" % px(x1 + (x2 - x1) * k / steps, y1 + (y2 - y1) * k / steps)
                         for k in range(1, steps + 1))
        chain.append("mousemove %s mousedown 1 %s mouseup 1 sleep 0.05" % (px(x1, y1), moves))
    elif r < 0.84:
        x, y = point()
        chain.append("mousemove %s mousedown 1 sleep %.2f mouseup 1 sleep 0.1" % (px(x, y), rng.uniform(0.5, 1.0)))
    else:
        chain.append("windowfocus %d key %s sleep 0.03" % (window, rng.choice(keys)))
    if len(chain) == 25 or i == count - 1:
        print(" ".join(chain))
        chain = []
EOF
}

# Brings a phone back to its tabs after the random input, as a person would: back, 完成, the camera's × (bottom
# left, 30 points wide from x 25) or a tap beside a sheet, until a tap on the community tab and one back on the
# first tab each switch it.
random_recover() {
  local w=$1 feed="$shots/.recover-feed.png" community="$shots/.recover-community.png" back="$shots/.recover-back.png"
  local round n m
  for round in $(seq 1 14); do
    keep "$w" "recover-$round"
    # A screen pushed over the tabs has its own rows where they were: tapping there opens a note, which the back
    # tap below only closes again, round after round. Out of it first.
    if tabs_showing "$w"; then
      # Both switches must show: a screen that changes on its own (a push still sliding, a page loading) can pass
      # for one of them.
      tap "$w" $TAB_FEED 1.5
      shot "$w" "$feed"
      tap "$w" $TAB_COMMUNITY 1.5
      shot "$w" "$community"
      tap "$w" $TAB_FEED 1.5
      shot "$w" "$back"
      n=$(differ "$feed" "$community")
      m=$(differ "$community" "$back")
      if [ "${n:-0}" -gt 50 ] && [ "${m:-0}" -gt 50 ]; then
        return 0
      fi
    fi
    case $((round % 4)) in
      1) tap "$w" $NAV_LEFT 1.2 ;;
      2) tap "$w" 40 26 1.2 ;;
      3) press "$w" Escape; tap "$w" 187 120 1.2 ;;
      0) tap "$w" 40 631 1.2; tap "$w" 187 560 1; tap "$w" $NAV_LEFT 1.2 ;;
    esac
  done
  fail "${name[$w]}: after the random input no tap on a tab switches it (seed $random_seed)"
}

# One round: the actions drawn from a seed (the partner's from the next one), the phones taking turns a chain
# each, then both back on their tabs.
random_round() {
  local seed=$1 actions=$2 w started line i total
  random_seed=$seed
  echo "window-check: random input, seed $seed, $actions actions on each phone (RANDOM_SEED=$seed to replay)"
  local -A chains
  for w in "$P" "$Q"; do
    local WINDOW X Y WIDTH HEIGHT SCREEN
    eval "$(xdotool getwindowgeometry --shell "$w")"
    chains[$w]="$shots/.random-${name[$w]}.txt"
    random_chains "$((seed + (w == Q)))" "$X" "$Y" "$WIDTH" "$HEIGHT" "$actions" "$w" >"${chains[$w]}"
  done
  started=$SECONDS
  total=$(wc -l <"${chains[$P]}")
  for i in $(seq 1 "$total"); do
    for w in "$P" "$Q"; do
      xdotool getwindowname "$w" >/dev/null 2>&1 || window_gone "$w" "during the random input (seed $seed)"
      line=$(sed -n "${i}p" "${chains[$w]}")
      # shellcheck disable=SC2086
      xdotool $line 2>/dev/null
    done
  done
  echo "window-check: random input done in $((SECONDS - started)) s"
  sleep 2
  no_crash_reports
  for w in "$P" "$Q"; do
    keep "$w" random-end
    random_recover "$w"
  done
}

step_random() {
  local seed=${RANDOM_SEED:-$(date +%s)} minutes=${RANDOM_SOAK_MINUTES:-} end seeds=()
  if [ -z "$minutes" ]; then
    random_round "$seed" "${RANDOM_ACTIONS:-1500}"
    return
  fi
  # The soak: shorter rounds, each from new seeds, until the time is up; the sign-in is not repeated.
  end=$((SECONDS + minutes * 60))
  while [ "$SECONDS" -lt "$end" ]; do
    random_round "$seed" "${RANDOM_ACTIONS:-400}"
    seeds+=("$seed")
    seed=$((seed + 2))
  done
  echo "window-check: soaked $minutes minutes, seeds ${seeds[*]} (each with the next for the partner)"
}

window_steps+=(random)
