#!/usr/bin/env bash
# Drives both phones of a windowed run by pointer and keys, the way a person would, and checks after every step
# that both windows still answer the pointer. It starts its own X server on a free display, runs
# `scripts/run.sh --partner` there, signs both phones in and goes through every evening's steps, the files of
# scripts/window-steps/ in order (the chat, notes and drafts, anniversaries, an invitation, web pages, the lock,
# paste, a video, the calendar, the feedback service). It ends as a person ends a run: the partner's window closed, then Ctrl-C, and both phones must end with status
# 0. Screenshots of every step land in the shots folder. It stops at the first failure with a message naming the
# step and exits non-zero; a sanitizer report or a crash in a phone's log fails the step it showed in, and a
# phone whose window is gone ends the check at once with that phone's exit status. Not part of CI: it needs a
# display server and a few minutes.
#
#   bash scripts/window-check.sh [--build DIR] [--shots DIR] [--only STEP ...] [--soak MINUTES]
#
#   --build DIR      run the programs of an already configured build folder (run.sh --build), e.g. build/asan-ubsan
#   --shots DIR      where the screenshots and logs go (default: a new folder under /tmp)
#   --only STEP      run only these steps after the sign-in (repeatable); the steps are the files of
#                    scripts/window-steps/ (chat note droplets anniversary invitation web, ...)
#   --soak MINUTES   only the random step, seed after seed until MINUTES have passed, on the sanitizer build
#                    (build/asan-ubsan unless --build says otherwise): the hunt for faults that need a timing
#   --hold           leave both phones running on the display after the steps (or the failure) until Ctrl-C
#
# Both phones check every frame they draw in part against the same frame drawn whole (KORRIN_CHECK_PARTIAL_FRAMES=1,
# passed on to them; set it to 0 beforehand to leave the check out): a frame that differs is said in the phone's log
# and fails the step it showed in, as a crash does.
#
# Points are the phone's: the window shows its 375 x 667-point screen (ui::Screen::defaultSize) at the desktop
# runner's zoom, so every place below is a point of the phone's fixed layout scaled by the window's geometry.
set -uo pipefail
cd "$(dirname "$0")/.."

build=""
shots=""
only=()
hold=0
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || { echo "window-check: --build needs a build folder" >&2; exit 2; }; build=$2; shift ;;
    --shots) [ $# -ge 2 ] || { echo "window-check: --shots needs a folder" >&2; exit 2; }; shots=$2; shift ;;
    --only) [ $# -ge 2 ] || { echo "window-check: --only needs a step" >&2; exit 2; }; only+=("$2"); shift ;;
    --soak) [ $# -ge 2 ] || { echo "window-check: --soak needs minutes" >&2; exit 2; }; export RANDOM_SOAK_MINUTES=$2; shift ;;
    --hold) hold=1 ;;
    -h | --help) sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "window-check: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
if [ -n "${RANDOM_SOAK_MINUTES:-}" ]; then
  [ -n "$build" ] || build=build/asan-ubsan
  only=(random)
fi

# ---------------------------------------------------------------------------------------------------- set-up

fail() {
  echo "window-check: FAILED in ${step:-set-up}: $*" >&2
  # What each phone showed when it failed (a window that is gone has nothing to show: import would wait for a
  # click on another).
  local w
  for w in ${P:-} ${Q:-}; do
    xdotool getwindowname "$w" >/dev/null 2>&1 &&
      timeout 30 import -window "$w" "$shots/failed-${step:-set-up}-${name[$w]:-$w}.png" 2>/dev/null
  done
  echo "window-check: screenshots and logs in $shots" >&2
  hold_on
  exit 1
}

# A phone's window went away under the check: the phone crashed or quit. The run is stopped, which makes run.sh
# say how each phone ended, and the check ends with that phone's exit status.
window_gone() {
  local who=${name[$1]:-$1} status
  echo "window-check: FAILED in ${step:-set-up}: the $who window is gone${2:+ $2}" >&2
  if [ -n "$run_pid" ]; then
    kill -TERM -- "-$run_pid" 2>/dev/null || kill -TERM "$run_pid" 2>/dev/null
    for _ in $(seq 1 300); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  status=$(sed -n "s/^$who ended with status \([0-9]*\)\$/\1/p" "$shots/run.log" | tail -n 1)
  grep -m 3 -E "$crash_pattern" "$folder/$who.log" 2>/dev/null | sed 's/^/window-check:   /' >&2
  echo "window-check: $who ended with status ${status:-unknown}; its log: $folder/$who.log" >&2
  [ -n "$status" ] && [ "$status" != 0 ] && exit "$status"
  exit 1
}

# What a phone's log shows of a fault: a sanitizer report, undefined behaviour, a crash, a frame drawn in part that
# differs from the whole.
export KORRIN_CHECK_PARTIAL_FRAMES=${KORRIN_CHECK_PARTIAL_FRAMES:-1}
crash_pattern='AddressSanitizer|LeakSanitizer|runtime error|Segmentation|PARTIAL FRAME CHECK FAILED'
# Fails the step when a phone's log reports one.
no_crash_reports() {
  local log found
  for log in "$folder"/*phone*.log; do
    [ -f "$log" ] || continue
    found=$(grep -m 1 -E "$crash_pattern" "$log") || continue
    fail "$(basename "$log" .log) reported: $found (see $log)"
  done
}

source scripts/x-display.sh
x_install_tools || fail "could not install the X tools (xvfb, xdotool, x11-utils, imagemagick)"

[ -n "$shots" ] || shots=$(mktemp -d /tmp/window-check.XXXXXX)
mkdir -p "$shots"
shots=$(cd "$shots" && pwd)
folder="$shots/run"

x_pid=""
run_pid=""
sleeper=""
# With --hold: the phones stay until Ctrl-C, which ends the run as any exit does.
hold_on() {
  [ "$hold" = 1 ] && [ -n "$run_pid" ] || return 0
  echo "window-check: the phones stay on DISPLAY=$DISPLAY until Ctrl-C"
  sleep infinity &
  sleeper=$!
  wait "$sleeper"
}
cleanup() {
  trap - EXIT INT TERM
  [ -n "$sleeper" ] && kill "$sleeper" 2>/dev/null
  # run.sh stops its services and both phones when told to.
  if [ -n "$run_pid" ]; then
    kill -TERM -- "-$run_pid" 2>/dev/null || kill -TERM "$run_pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
  fi
  [ -n "$x_pid" ] && kill -TERM "$x_pid" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 130' INT TERM

x_start_display 1700x1450 "$shots/xvfb.log" || fail "the X server did not start (see $shots/xvfb.log)"

run_args=(--partner --folder "$folder")
[ -n "$build" ] && run_args+=(--build "$build")
setsid bash scripts/run.sh "${run_args[@]}" >"$shots/run.log" 2>&1 &
run_pid=$!
echo "window-check: display $DISPLAY, run.sh ${run_args[*]} (log: $shots/run.log)"

# Building may take a while the first time.
for _ in $(seq 1 3600); do
  grep -q '^Started the application (partner-phone' "$shots/run.log" 2>/dev/null && break
  kill -0 "$run_pid" 2>/dev/null || fail "run.sh ended early: $(tail -n 3 "$shots/run.log")"
  sleep 0.5
done
read -r _ email _ password _ < <(grep -m1 '^  demo ' "$shots/run.log" | tr -d '();')
[ -n "${email:-}" ] && [ -n "${password:-}" ] || fail "run.sh printed no demo couple"

# The phone's window by its title (the desktop runner's, set by run.sh), once it shows.
find_window() {
  local id=""
  for _ in $(seq 1 240); do
    id=$(xdotool search --onlyvisible --name "^Korrin \\($1\\)\$" 2>/dev/null | head -n 1)
    [ -n "$id" ] && break
    sleep 0.5
  done
  echo "$id"
}
P=$(find_window phone)
[ -n "$P" ] || fail "the phone's window did not show"
Q=$(find_window partner-phone)
[ -n "$Q" ] || fail "the partner's window did not show"
declare -A name=([$P]=phone [$Q]=partner-phone)

# run.sh places the partner's window beside the first (there is no window manager to place them).
eval "$(xdotool getwindowgeometry --shell "$P")"
first_right=$((X + WIDTH))
eval "$(xdotool getwindowgeometry --shell "$Q")"
[ "$X" -ge "$first_right" ] || fail "the partner's window opened over the first (at x $X, the first ends at $first_right)"

# ------------------------------------------------------------------------------------------------ the pointer

# A point of the phone (x y in points) as a screen pixel of its window: "X Y".
at() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  awk -v x="$2" -v y="$3" -v ox="$X" -v oy="$Y" -v w="$WIDTH" -v h="$HEIGHT" \
    'BEGIN { printf "%d %d\n", ox + x * w / 375, oy + y * h / 667 }'
}
shot() {
  xdotool getwindowname "$1" >/dev/null 2>&1 || window_gone "$1"
  timeout 30 import -window "$1" "$2" 2>/dev/null || fail "no screenshot of ${name[$1]}"
}
count=0
keep() { count=$((count + 1)); shot "$1" "$shots/$(printf %02d "$count")-${name[$1]}-$2.png"; }
# The colour of one point of the window ("#RRGGBB").
pixel() {
  local p
  p=$(at "$1" "$2" "$3")
  import -window root -crop "1x1+${p% *}+${p#* }" -depth 8 txt:- 2>/dev/null | awk 'NR == 2 { print $3 }'
}
# Follows the colour of one point of window $1 (x $2, y $3 in points) from now, read straight from the X server
# every 20 ms (a screenshot takes a few tenths of a second, too coarse to time what stands a second or two).
# Prints "SECONDS #RRGGBB" for the first sample and each change, for $4 s; a caller that has seen enough stops
# reading.
watch_pixel() {
  local p
  p=$(at "$1" "$2" "$3")
  python3 -c '
import ctypes, os, sys, time
x, y, limit = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3])
x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XGetImage.restype = ctypes.c_void_p
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int,
                          ctypes.c_uint, ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
x11.XGetPixel.restype = ctypes.c_ulong
x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
x11.XDestroyImage.argtypes = [ctypes.c_void_p]
display = x11.XOpenDisplay(None)
if not display:
    sys.exit("watch_pixel: no X display")
root = x11.XDefaultRootWindow(display)
start = time.monotonic()
seen = None
while True:
    now = time.monotonic() - start
    image = x11.XGetImage(display, root, x, y, 1, 1, 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
    if not image:
        sys.exit("watch_pixel: the point is off the screen")
    colour = "#%06X" % (x11.XGetPixel(image, 0, 0) & 0xFFFFFF)
    x11.XDestroyImage(image)
    if colour != seen:
        try:
            print("%.3f %s" % (now, colour), flush=True)
        except BrokenPipeError:
            os._exit(0)
        seen = colour
    if now > limit:
        break
    time.sleep(0.02)
' "${p% *}" "${p#* }" "$4"
}
# A Python probe ($3) over a screenshot of window $1, given any further arguments as sys.argv[1:]: it sees width,
# height, pixels (bytes: one per pixel when $2 is gray, three when rgb) and s, the window's pixels per point. What
# it prints and its exit status are the probe's.
probe_window() {
  local w=$1 kind=$2 code=$3 f="$shots/.probe.png" format=ppm gray=()
  shift 3
  [ "$kind" = gray ] && { format=pgm; gray=(-colorspace Gray); }
  shot "$w" "$f"
  convert "$f" "${gray[@]}" -depth 8 "$format:-" | python3 -c "
import sys
data = sys.stdin.buffer.read()
parts = data.split(maxsplit=4)
width, height, pixels = int(parts[1]), int(parts[2]), parts[4]
s = width / 375.0
$code" "$@"
}
# How many pixels two screenshots differ in.
differ() { compare -metric AE "$1" "$2" null: 2>&1 | awk '{ print int($1) }'; }

tap() {
  local p
  p=$(at "$1" "$2" "$3")
  xdotool mousemove $p
  sleep 0.05
  xdotool click 1
  sleep "${4:-0.6}"
}
# A press, a drag in steps of about 20 ms, an optional stay, and the lift.
drag() {
  local w=$1 x1=$2 y1=$3 x2=$4 y2=$5 steps=${6:-20} hold=${7:-0} i
  xdotool mousemove $(at "$w" "$x1" "$y1") mousedown 1
  for i in $(seq 1 "$steps"); do
    xdotool mousemove $(at "$w" "$(awk -v a="$x1" -v b="$x2" -v i="$i" -v n="$steps" 'BEGIN { print a + (b - a) * i / n }')" \
      "$(awk -v a="$y1" -v b="$y2" -v i="$i" -v n="$steps" 'BEGIN { print a + (b - a) * i / n }')")
    sleep 0.02
  done
  sleep "$hold"
  xdotool mouseup 1
  sleep 0.6
}
# The pointer held down at a point for some seconds (1.2 unless given), then lifted.
hold_at() {
  xdotool mousemove $(at "$1" "$2" "$3") mousedown 1
  sleep "${4:-1.2}"
  xdotool mouseup 1
  sleep 0.6
}
# Mouse-wheel notches over a point: positive away from the user (up), negative towards.
wheel() {
  local button=4 n=$4 i
  [ "$n" -lt 0 ] && { button=5; n=$((-n)); }
  xdotool mousemove $(at "$1" "$2" "$3")
  for i in $(seq 1 "$n"); do xdotool click "$button"; sleep 0.15; done
  sleep 0.6
}
type_text() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool type --delay 40 "$2"
  sleep 0.3
}
press() {
  xdotool windowfocus --sync "$1" 2>/dev/null || true
  xdotool key "$2"
  sleep 0.5
}

# A tap that must change what the window shows, after `wait` seconds.
tap_changes() {
  local w=$1 x=$2 y=$3 what=$4 wait=${5:-1.5} before="$shots/.before.png" after="$shots/.after.png" n
  shot "$w" "$before"
  tap "$w" "$x" "$y" "$wait"
  shot "$w" "$after"
  n=$(differ "$before" "$after")
  [ "${n:-0}" -gt 50 ] || fail "${checking:-}${name[$w]}: a tap at ($x, $y) on $what changed nothing"
}
# Waits (up to $3 s) until the window differs from a screenshot taken before.
changes_within() {
  local w=$1 before=$2 seconds=$3 now="$shots/.now.png" i n
  for i in $(seq 1 $((seconds * 2))); do
    shot "$w" "$now"
    n=$(differ "$before" "$now")
    [ "${n:-0}" -gt 50 ] && return 0
    sleep 0.5
  done
  return 1
}

# The tab bar's strip of window $1 as it shows now (the bottom 50 points of a screenshot), into $2.
tab_strip() {
  local WINDOW X Y WIDTH HEIGHT SCREEN top
  shot "$1" "$shots/.tabs-shot.png"
  eval "$(xdotool getwindowgeometry --shell "$1")"
  top=$((HEIGHT * 617 / 667))
  convert "$shots/.tabs-shot.png" -crop "${WIDTH}x$((HEIGHT - top))+0+$top" +repage "$2"
}
# Whether the window shows its tab bar, as both_answer last saw it: a screen pushed over the tabs (相册, 回忆, a
# note) has its own content there, where a tap meant for a tab opens a picture or a note instead. Another tab
# selected or a badge changes a few per cent of the strip; a page's content nearly all of it.
tabs_showing() {
  local strip="$shots/.tabs-now.png" ref="$shots/.tabs-${name[$1]}.png" n
  [ -f "$ref" ] || return 0
  tab_strip "$1" "$strip"
  n=$(differ "$ref" "$strip")
  [ "${n:-0}" -lt "$(identify -format '%[fx:int(w*h/4)]' "$ref")" ]
}

# Both processes run and both windows answer the pointer: on the main interface the settings tab and the first
# tab each change the screen. The tab bar seen then is what tabs_showing compares with.
both_answer() {
  local w checking="after the step, on the main interface: "
  no_crash_reports
  for w in "$P" "$Q"; do
    xdotool getwindowname "$w" >/dev/null 2>&1 || window_gone "$w"
    tap_changes "$w" $TAB_SETTINGS "the settings tab"
    tap_changes "$w" $TAB_FEED "the first tab"
    tab_strip "$w" "$shots/.tabs-${name[$w]}.png"
  done
}

# -------------------------------------------------------------------------------------- the phone's layout
# The tab bar (60 points, KRTabBarController::kTabBarHeight) has five items of 75 points.
TAB_FEED="37 640"
TAB_COMMUNITY="112 640"
TAB_CHAT="187 630"
TAB_DISCOVER="262 640"
TAB_SETTINGS="337 640"
NAV_LEFT="22 42"     # the navigation bar's left item (back, the composer's pencil)
NAV_RIGHT="350 42"   # its right item
KEYBOARD_TOP=451     # the keyboard and the input views are 216 points tall
INPUT_BAR="170 644"  # the chat's text input

# --------------------------------------------------------------------------------------------------- steps

step_signin() {
  local w gender
  for w in "$P" "$Q"; do
    keep "$w" start
    # The introduction: four pages turned by dragging, then its start button.
    for _ in 1 2 3; do drag "$w" 300 300 60 300 10; done
    tap_changes "$w" 187 570 "the introduction's start button"
    # The start page's 登录 under 注册 (44-point buttons from 55 % of the height, 16 apart).
    tap_changes "$w" 187 449 "登录"
    # The log-in form: the e-mail and password fields (44 points each from y 110), then 男 or 女.
    tap "$w" 187 132
    type_text "$w" "$email"
    tap "$w" 187 177
    type_text "$w" "$password"
    keep "$w" login-form
    if [ "$w" = "$P" ]; then gender="147 285"; else gender="227 285"; fi
    tap "$w" $gender 1
  done
  for w in "$P" "$Q"; do
    local start="$shots/.signin.png"
    # The main interface replaces the form once the services answered.
    sleep 6
    keep "$w" signed-in
    shot "$w" "$start"
    tap "$w" $TAB_SETTINGS
    changes_within "$w" "$start" 10 || fail "${name[$w]}: the main interface did not come up after signing in"
    tap "$w" $TAB_FEED
  done
}

# Every evening's steps, each file adding its names to window_steps in the order they run.
window_steps=()
for steps_file in scripts/window-steps/*.sh; do
  # shellcheck source=/dev/null
  source "$steps_file"
done

# ----------------------------------------------------------------------------------------------------- run

steps=("${window_steps[@]}")
[ ${#only[@]} -gt 0 ] && steps=("${only[@]}")
step=signin
step_signin
both_answer
echo "window-check: signin passed"
for step in "${steps[@]}"; do
  declare -f "step_$step" >/dev/null || fail "no step $step"
  "step_$step"
  both_answer
  for w in "$P" "$Q"; do keep "$w" "$step-done"; done
  echo "window-check: $step passed"
done
step=""
echo "window-check: every step passed; screenshots in $shots"
[ "$hold" = 1 ] && { hold_on; exit 0; }

# The end of a run as a person ends it: the partner's window closed, then Ctrl-C on run.sh. Each phone must end
# with status 0 (a crash or a sanitizer report at quit does not).
step=quit
x_close_window "$Q" || fail "could not ask the partner's window to close"
for _ in $(seq 1 120); do xdotool getwindowname "$Q" >/dev/null 2>&1 || break; sleep 0.5; done
xdotool getwindowname "$Q" >/dev/null 2>&1 && fail "the partner's window did not close"
kill -INT -- "-$run_pid" 2>/dev/null || kill -INT "$run_pid"
# The notes step killed the phone run.sh started, on purpose, and started it again outside run.sh: that one hears
# the Ctrl-C too, and it is the one that must end with 0 (run.sh reports the killed one's 137).
restarted_code=""
if [ -n "${restarted_phone:-}" ]; then
  kill -INT "$restarted_phone" 2>/dev/null
  for _ in $(seq 1 240); do kill -0 "$restarted_phone" 2>/dev/null || break; sleep 0.5; done
  kill -0 "$restarted_phone" 2>/dev/null && fail "the restarted phone did not end within two minutes of Ctrl-C"
  restarted_code=0
  wait "$restarted_phone" || restarted_code=$?
fi
for _ in $(seq 1 240); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.5; done
kill -0 "$run_pid" 2>/dev/null && fail "run.sh did not end within two minutes of Ctrl-C"
run_pid=""
for phone in phone partner-phone; do
  status=0
  [ "$phone" = phone ] && [ -n "$restarted_code" ] && status=137
  grep -qx "$phone ended with status $status" "$shots/run.log" ||
    fail "$phone did not end with status $status: $(grep "^$phone ended" "$shots/run.log" || echo 'no status'); see $folder/$phone.log"
done
[ -z "$restarted_code" ] || [ "$restarted_code" = 0 ] ||
  fail "the restarted phone ended with status $restarted_code; see $folder/phone-restarted.log"
echo "window-check: both phones quit with status 0"
