# Cut and paste with an emoticon in the chat's input: "A[/微笑]BC" with "BC" chosen by 选择 and cut leaves
# "A[/微笑]" (the code stays), and 粘贴 then brings back "BC", not the older copy the clipboard held.
# Sourced by scripts/window-check.sh, which gives the pointer helpers, the layout names and $P, $Q.

# Taps command $2 (from 0) of the $3 shown in the edit menu of window $1. The bubble is found as the widest
# band of its dark grey; its commands (two characters each here) are equally wide.
cut_menu_tap() {
  local where
  where=$(probe_window "$1" rgb '
n, index = int(sys.argv[2]), int(sys.argv[1])
rows = {}
for y in range(0, height):
    row = pixels[3 * width * y: 3 * width * (y + 1)]
    best = run = start = 0
    span = None
    for x in range(width):
        if 90 < row[3 * x] + row[3 * x + 1] + row[3 * x + 2] < 180:
            if run == 0:
                start = x
            run += 1
            if run > best:
                best, span = run, (start, x)
        else:
            run = 0
    if best >= 45 * s:
        rows[y] = span
if not rows:
    sys.exit(1)
widest = max(rows.values(), key=lambda r: r[1] - r[0])
band = [y for y, r in rows.items() if r[1] - r[0] >= 0.9 * (widest[1] - widest[0])]
x = widest[0] + (index + 0.5) * (widest[1] - widest[0] + 1) / n
y = (min(band) + max(band)) / 2
print("%d %d" % (x / s, y / s))' "$2" "$3") || fail "no edit menu on ${name[$1]}"
  tap "$1" $where 1
}

# The bar's emoticon button while the keyboard is up, and the first key (微笑) of the emoticon page under it: eight
# 45-point keys a row, centred, from 10 or 20 points under the page's top.
CUT_EMOTICON_BUTTON="318 428"
CUT_FIRST_EMOTICON="30 488"

# The input bar's band (keyboard away) is the window's bottom strip, where other screens have their tab bar:
# tab_strip cuts it out. Whether two bands show the same text (a few pixels of slack for the rendering).
cut_same() { [ "$(differ "$1" "$2")" -lt 30 ]; }

step_cut() {
  local full="$shots/.cut-full.png" after="$shots/.cut-after.png" pasted="$shots/.cut-pasted.png"
  local short="$shots/.cut-short.png" letter="$shots/.cut-letter.png" away="280 374"
  tap_changes "$P" $TAB_CHAT "the chat tab" 3
  # An older copy on the clipboard.
  tap "$P" $INPUT_BAR
  type_text "$P" "old"
  press "$P" ctrl+a
  press "$P" ctrl+c
  press "$P" BackSpace
  # "A", then 微笑 from the emoticon page (the first key; the bar stands on the keyboard meanwhile): what
  # "A[/微笑]" looks like in the bar.
  type_text "$P" "A"
  tap "$P" $away 1.5
  tab_strip "$P" "$letter"
  tap "$P" $INPUT_BAR
  tap "$P" $CUT_EMOTICON_BUTTON 1.5
  keep "$P" cut-emoticons
  tap "$P" $CUT_FIRST_EMOTICON 1
  tap "$P" $away 1.5
  tab_strip "$P" "$short"
  cut_same "$short" "$letter" && fail "the emoticon page's first key added nothing to the bar"
  tap "$P" $INPUT_BAR
  type_text "$P" "BC"
  tap "$P" $away 1.5
  tab_strip "$P" "$full"
  cut_same "$full" "$short" && fail "typing BC after the emoticon changed nothing in the bar"

  # Held at the end of the text: 选择 全选 粘贴; 选择 takes "BC", then 剪切 拷贝 粘贴.
  hold_at "$P" $INPUT_BAR 1.5
  keep "$P" cut-menu
  cut_menu_tap "$P" 0 3
  keep "$P" cut-selected
  cut_menu_tap "$P" 0 3
  keep "$P" cut-done
  tap "$P" $away 1.5
  tab_strip "$P" "$after"
  cut_same "$after" "$short" || fail "剪切 of BC after the emoticon did not leave A[/微笑] (see $after and $short)"

  # 粘贴 brings back what was cut, not the older copy.
  hold_at "$P" $INPUT_BAR 1.5
  keep "$P" paste-menu
  cut_menu_tap "$P" 2 3
  tap "$P" $away 1.5
  tab_strip "$P" "$pasted"
  keep "$P" pasted
  cut_same "$pasted" "$full" || fail "粘贴 after 剪切 did not bring back BC (see $pasted and $full)"

  # The bar emptied again, and back.
  tap "$P" $INPUT_BAR
  press "$P" ctrl+a
  press "$P" BackSpace
  tap "$P" $away 1.5
  tap "$P" $NAV_LEFT 1.5
  return 0
}

window_steps+=(cut)
