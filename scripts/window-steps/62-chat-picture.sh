# A tap on a chat picture: the seeded pictures, his at the right and hers at the left, each open the full-screen
# viewer with one tap (a picture kept on the phone only, with no address on the store, too), and a tap closes it
# (the first opening shows the viewer's guide, which a tap takes away first).
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q, and after
# 55-evening.sh, whose chat helpers (quick_drag, is_black, menu_shown) it uses.

# "x y" (points) of the first seeded picture's pink-red heart between x = $2 and $3, y = $4 and $5: a point with
# the heart's colour 8 points above another (the clip's darker heart and the stickers' salmon faces are not it).
picture_heart() {
  probe_window "$1" rgb '
x0, x1, y0, y1 = (float(a) for a in sys.argv[1:5])
def heart(x, y):
    r, g, b = pixels[3 * (y * width + x): 3 * (y * width + x) + 3]
    return r > 220 and g < 100 and 80 < b < 140
step = int(8 * s)
for y in range(int(y0 * s), min(height - step, int(y1 * s)), 2):
    for x in range(int(x0 * s), int(x1 * s), 2):
        if heart(x, y) and heart(x, y + step):
            print(int(x / s), int(y / s))
            sys.exit(0)
sys.exit(1)
' "$2" "$3" "$4" "$5"
}

# Brings a seeded picture on the left (50 to 190) or the right (190 to 330) of the chat of $1 into its middle,
# moved in short drags along the right edge (down, to older messages, until one shows); echoes its heart's "x y".
# The earlier steps of a whole check (the paging step's thirty lines among them) put a few pages of messages
# after the seeded ones, so the search may page back that far.
find_seeded_picture() {
  local w=$1 x0=50 x1=190 at y
  [ "$2" = right ] && { x0=190; x1=330; }
  for _ in $(seq 1 48); do
    at=$(picture_heart "$w" "$x0" "$x1" 80 600)
    y=${at#* }
    if [ -n "$at" ] && [ "$y" -gt 130 ] && [ "$y" -lt 520 ]; then
      echo "$at"
      return 0
    fi
    if [ -n "$at" ] && [ "$y" -le 130 ]; then
      quick_drag "$w" 368 250 368 400
    elif [ -n "$at" ]; then
      quick_drag "$w" 368 400 368 250
    else
      quick_drag "$w" 368 200 368 480
    fi
    menu_shown "$w" && fail "${name[$w]}: a drag in the chat showed the long-press menu"
  done
  return 1
}

# The viewer lies over the whole phone: black above and below the picture, where the chat has its bar and input.
viewer_shown() { is_black "$1" 187 40 && is_black "$1" 187 650; }

step_chatpicture() {
  local w side at who i
  for w in "$P" "$Q"; do
    tap_changes "$w" $TAB_CHAT "the chat tab" 3
    # The phone's own picture on the right, the partner's on the left.
    for side in right left; do
      who="the own"
      [ "$side" = left ] && who="the partner's"
      at=$(find_seeded_picture "$w" "$side") || fail "${name[$w]}: $who seeded picture did not come into view"
      tap "$w" "${at% *}" "$((${at#* } + 20))" 1.5
      keep "$w" "picture-$side-tapped"
      viewer_shown "$w" || fail "${name[$w]}: a tap on $who picture in the chat opened no viewer"
      for i in 1 2 3; do
        tap "$w" 187 330 1.5
        viewer_shown "$w" || break
      done
      viewer_shown "$w" && fail "${name[$w]}: taps on the viewer of $who picture did not close it"
      keep "$w" "picture-$side-closed"
    done
    tap "$w" $NAV_LEFT 1.5
  done
}

window_steps+=(chatpicture)
