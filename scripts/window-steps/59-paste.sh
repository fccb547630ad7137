# The edit menu of a text box leaves once it has nothing left to act on: held up over the chat's input, it is gone
# after the text is sent with Return, and after a key is typed.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# Whether the edit menu's dark bubble shows anywhere on the window: a row at least 45 points long of its
# near-black grey (90 % of a 10 % white over the page), not the pure black of a picture (a clip's band).
edit_menu_shown() {
  probe_window "$1" rgb '
run = 0
found = False
limit = int(45 * s)
for y in range(0, height, 2):
    run = 0
    row = pixels[3 * width * y: 3 * width * (y + 1)]
    for x in range(width):
        if 90 < row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 180:
            run += 1
            if run >= limit:
                found = True
                break
        else:
            run = 0
    if found:
        break
sys.exit(0 if found else 1)'
}

step_pastemenu() {
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  # Something on the clipboard: typed, selected and copied with the keys.
  tap "$P" $INPUT_BAR
  type_text "$P" "clip"
  press "$P" ctrl+a
  press "$P" ctrl+c
  press "$P" BackSpace
  # With the keyboard put away, a finger held on the input brings up 粘贴; a key typed takes it away.
  tap "$P" 280 374 1.5
  edit_menu_shown "$P" && fail "a menu showed before the hold"
  hold_at "$P" $INPUT_BAR 1.5
  keep "$P" paste-menu
  edit_menu_shown "$P" || fail "a finger held on the chat's input showed no 粘贴"
  type_text "$P" "menu gone $(date +%H%M%S)"
  keep "$P" paste-typed
  edit_menu_shown "$P" && fail "the menu stayed over the chat after a key"
  # Held again over the text (选择, 全选, 粘贴), then sent with Return: nothing of the menu stays.
  tap "$P" 280 374 1.5
  hold_at "$P" $INPUT_BAR 1.5
  edit_menu_shown "$P" || fail "a finger held on the chat's text showed no menu"
  keep "$P" paste-menu-text
  press "$P" Return
  sleep 1.5
  keep "$P" paste-sent
  edit_menu_shown "$P" && fail "the menu stayed over the chat after the send"
  tap "$P" 280 374 1.5
  tap "$P" $NAV_LEFT 1.5
  return 0
}

window_steps+=(pastemenu)
