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

# Asks a window to close as a window manager's close button does (WM_DELETE_WINDOW), which works without a
# window manager too. Usage: x_close_window WINDOW_ID
x_close_window() {
  python3 - "$1" <<'PY'
import ctypes, ctypes.util, sys

x11 = ctypes.cdll.LoadLibrary(ctypes.util.find_library("X11"))
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("client", ClientMessage), ("pad", ctypes.c_long * 24)]


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
window = int(sys.argv[1], 0)
event = Event()
event.client.type = 33  # ClientMessage
event.client.window = window
event.client.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
event.client.format = 32
event.client.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
event.client.data[1] = 0  # CurrentTime
x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PY
}
