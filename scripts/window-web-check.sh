#!/usr/bin/env bash
# Checks that a web page shown in the application's window stays inside it: on a virtual X display of its own,
# the application opens a page from a local web server; no window of the engine may appear beside the phone's,
# the page must be drawn in the phone's window, and real clicks there must reach the page: its link leads to a
# second page of another colour, whose select's list must open inside the phone's window and take a click.
#
#   bash scripts/window-web-check.sh [--build DIR]
#
#   --build DIR   the configured build folder whose korrin runs (default: build/asan-ubsan); it is built first
#
# Needs Xvfb, xdotool, xwininfo and ImageMagick (installed when missing) and python3. Exits 0 when every check
# holds, 1 otherwise (the screenshots and the application's log stay in the printed folder).
set -euo pipefail
cd "$(dirname "$0")/.."

build=build/asan-ubsan
while [ $# -gt 0 ]; do
  case "$1" in
    --build) [ $# -ge 2 ] || { echo "window-web-check: --build needs a build folder" >&2; exit 2; }; build=$2; shift ;;
    -h | --help) sed -n '2,12p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "window-web-check: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done
source scripts/x-display.sh
x_install_tools || { echo "window-web-check: could not install the X tools" >&2; exit 2; }
command -v python3 >/dev/null || { echo "window-web-check: python3 is missing" >&2; exit 2; }
[ -f "$build/CMakeCache.txt" ] || { echo "window-web-check: $build is not a configured build folder" >&2; exit 2; }
build=$(cd "$build" && pwd)
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --build "$build" --parallel "$(nproc)" --target korrin
# A sanitizer build: no leak report at exit, and none of Chromium's own mismatched deletes (as in the tests).
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0}"

work=$(mktemp -d /tmp/korrin-window-web.XXXXXX)
mkdir -m 700 "$work/runtime"
mkdir "$work/site" "$work/data"
export XDG_RUNTIME_DIR=$work/runtime
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
pids=()
stop_all() {
  trap - EXIT INT TERM
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do kill -TERM "${pids[$i]}" 2>/dev/null || true; wait "${pids[$i]}" 2>/dev/null || true; done
}
trap stop_all EXIT
trap 'exit 130' INT TERM

fail() {
  echo "window-web-check: FAILED: $*" >&2
  import -window root "$work/failed.png" 2>/dev/null || true
  echo "window-web-check: screenshots and log in $work" >&2
  exit 1
}

# A display of our own.
x_pid=""
x_start_display 1000x1000 "$work/xvfb.log" || { [ -n "$x_pid" ] && pids+=("$x_pid"); fail "Xvfb did not start"; }
pids+=("$x_pid")

# Three pages: the first is green and one link over all of it; the second red, with a select over its upper part
# whose list has magenta rows and whose change leads to the third, blue.
cat >"$work/site/first.html" <<'EOF'
<html><head><title>first</title></head><body style="margin:0">
<a href="second.html" style="display:block;position:fixed;inset:0;background:#00ff00"></a></body></html>
EOF
cat >"$work/site/second.html" <<'EOF'
<html><head><title>second</title></head><body style="margin:0;background:#ff0000">
<select style="position:absolute;left:0;top:0;width:100%;height:40%;font-size:30px" onchange="location = 'third.html'">
<option style="background:#ff00ff">one</option><option style="background:#ff00ff">two</option>
<option style="background:#ff00ff">three</option></select></body></html>
EOF
cat >"$work/site/third.html" <<'EOF'
<html><head><title>third</title></head><body style="margin:0;background:#0000ff"></body></html>
EOF
(cd "$work/site" && exec python3 -u -m http.server 0 --bind 127.0.0.1 >"$work/http.log" 2>&1) &
pids+=($!)
port=""
for _ in $(seq 1 100); do
  port=$(sed -n 's/.*port \([0-9][0-9]*\).*/\1/p' "$work/http.log" | head -n 1)
  [ -n "$port" ] && break
  sleep 0.1
done
[ -n "$port" ] || fail "the web server did not start"

title="Korrin web check"
"$build/korrin" --data "$work/data" --title "$title" >"$work/korrin.log" 2>&1 &
pids+=($!)
phone=""
for _ in $(seq 1 120); do
  phone=$(xdotool search --onlyvisible --name "^$title\$" 2>/dev/null | head -n 1 || true)
  phone=${phone//[^0-9]/}
  [ -n "$phone" ] && break
  sleep 0.5
done
[ -n "$phone" ] || fail "the phone's window did not appear"

# Top-level windows a person can see: mapped children of the root of more than a few pixels.
visible_windows() {
  xwininfo -root -children | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p' | while read -r id; do
    info=$(xwininfo -id "$id" 2>/dev/null) || continue
    grep -q "Map State: IsViewable" <<<"$info" || continue
    width=$(sed -n 's/ *Width: //p' <<<"$info")
    height=$(sed -n 's/ *Height: //p' <<<"$info")
    if [ "$width" -gt 8 ] && [ "$height" -gt 8 ]; then printf '%d\n' "$id"; fi
  done | sort
}
before=$(visible_windows)
[ "$before" = "$phone" ] || fail "windows before the page: $(echo $before), expected only the phone's ($phone)"

geometry=$(xwininfo -id "$phone")
width=$(sed -n 's/ *Width: //p' <<<"$geometry")
height=$(sed -n 's/ *Height: //p' <<<"$geometry")
x=$((width / 2))
y=$((height * 3 / 5))
pixel() { import -window "$phone" -crop "1x1+$x+$y" +repage -depth 8 txt:- 2>/dev/null | sed -n 's/.*#\([0-9A-Fa-f]\{6\}\).*/\1/p' | tr 'a-f' 'A-F'; }
# Waits until the phone's window shows the colour at (x, y), checking that no other window turns up meanwhile.
wait_for_colour() {
  local want=$1 what=$2 got=""
  for _ in $(seq 1 120); do
    now=$(visible_windows)
    [ "$now" = "$phone" ] || fail "while waiting for $what, another window appeared: $(echo $now) (phone $phone)"
    got=$(pixel)
    [ "$got" = "$want" ] && return 0
    sleep 0.5
  done
  fail "$what: the phone's window shows #$got at ($x, $y), not #$want"
}

"$build/korrin" --data "$work/data" --open "http://127.0.0.1:$port/first.html" || fail "the link was not routed"
wait_for_colour 00FF00 "the first page"
import -window "$phone" "$work/first.png"

xdotool mousemove --window "$phone" "$x" "$y"
under=$(xdotool getmouselocation --shell | sed -n 's/^WINDOW=//p')
[ "$under" = "$phone" ] || fail "the pointer over the page is over window $under, not the phone's ($phone)"
xdotool click 1
wait_for_colour FF0000 "the second page after the click"
import -window "$phone" "$work/second.png"

# The select's list is drawn in the phone's window too, and takes the next click.
xdotool mousemove --window "$phone" "$x" $((height / 5)) click 1
row=""
for _ in $(seq 1 60); do
  now=$(visible_windows)
  [ "$now" = "$phone" ] || fail "with the select's list open, another window appeared: $(echo $now) (phone $phone)"
  row=$(import -window "$phone" -crop "1x$height+$x+0" +repage -depth 8 txt:- 2>/dev/null | grep -i '#FF00FF' | sed -n 's/^0,\([0-9]*\):.*/\1/p' | head -n 1)
  [ -n "$row" ] && break
  sleep 0.5
done
[ -n "$row" ] || fail "the select's list is not drawn in the phone's window"
import -window "$phone" "$work/list.png"
xdotool mousemove --window "$phone" "$x" $((row + 4)) click 1
wait_for_colour 0000FF "the third page after picking from the list"

echo "window-web-check: passed (pages and a select's list are drawn in the phone's window, no other window, clicks reach them)"
rm -rf "$work"
