# Sourced by the window checks: the X tools they need, and an X server of their own on a free display.

# Installs, from Debian's packages, whichever of Xvfb, xdotool, the X utilities (xdpyinfo, xwininfo) and
# ImageMagick (import, compare, convert) is missing. Fails when the install does.
x_install_tools() {
  local missing=()
  command -v Xvfb >/dev/null || missing+=(xvfb)
  command -v xdotool >/dev/null || missing+=(xdotool)
  { command -v xdpyinfo && command -v xwininfo; } >/dev/null || missing+=(x11-utils)
  { command -v import && command -v compare && command -v convert; } >/dev/null || missing+=(imagemagick)
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" = 0 ] || sudo=sudo
  $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
}

# Starts Xvfb with a screen of the given size on a display number it picks itself, waits until it answers, and
# exports DISPLAY; its pid is left in x_pid. Usage: x_start_display 1700x1450 LOGFILE
x_start_display() {
  local size=$1 log=$2 numberfile
  numberfile=$(mktemp)
  Xvfb -displayfd 3 -screen 0 "${size}x24" -nolisten tcp 3>"$numberfile" >"$log" 2>&1 &
  x_pid=$!
  local number=""
  for _ in $(seq 1 100); do
    number=$(tr -dc '0-9' <"$numberfile")
    [ -n "$number" ] && break
    sleep 0.1
  done
  rm -f "$numberfile"
  [ -n "$number" ] || return 1
  export DISPLAY=":$number"
}
