# A newcomer signs up with an address that is taken: a third phone, fresh from its box, goes 注册 → the couple's
# e-mail → 下一步, and the service's "该邮箱已被注册" stands long enough to be read before it goes by itself, the
# form left as it was (no confirmation asked). Sourced by scripts/window-check.sh, which gives the pointer helpers,
# the layout names, word_stands, $P, $Q and the couple's $email.

newcomer_pid=""
step_signup_toast() {
  local phone newcomer data="$folder/newcomer" i ending page
  phone=$(xdotool getwindowpid "$P")
  [ -n "$phone" ] || fail "no phone process found"
  # The phone's own program and services, with a data folder of its own and a window beside the two.
  local -a cmdline environment
  mapfile -d '' cmdline <"/proc/$phone/cmdline"
  mapfile -d '' environment <"/proc/$phone/environ"
  for i in "${!cmdline[@]}"; do
    case "${cmdline[$i]}" in
      --data) cmdline[$((i + 1))]=$data ;;
      --title) cmdline[$((i + 1))]="Korrin (newcomer)" ;;
      --position) cmdline[$((i + 1))]=800,0 ;;
    esac
  done
  mkdir -p "$data"
  env -i "${environment[@]}" "${cmdline[@]}" >>"$folder/newcomer.log" 2>&1 &
  newcomer_pid=$!
  # run.sh's ending does not know this one; what earlier steps asked of the ending stays.
  ending=$(trap -p EXIT)
  ending=${ending#trap -- }
  eval "ending=${ending% EXIT}"
  trap "kill -TERM $newcomer_pid 2>/dev/null; $ending" EXIT
  newcomer=$(find_window newcomer)
  [ -n "$newcomer" ] || fail "the newcomer's window did not show"
  name[$newcomer]=newcomer
  xdotool windowmove "$newcomer" 800 0
  sleep 3
  # The introduction, 注册 above 登录, the form with its e-mail field focused.
  for _ in 1 2 3; do drag "$newcomer" 300 300 60 300 10; done
  tap_changes "$newcomer" 187 570 "the introduction's start button"
  tap_changes "$newcomer" 187 389 "注册" 1.5
  tap "$newcomer" 187 132
  type_text "$newcomer" "$email"
  tap "$newcomer" 187 177
  type_text "$newcomer" "$password"
  keep "$newcomer" signup-form
  page=$(pixel "$newcomer" 10 420)
  word_stands "$newcomer" "下一步 with a taken address" signup-toast 187 262
  echo "window-check: newcomer: the taken address's word stood $word_stood s"
  keep "$newcomer" after-signup-toast
  # A taken address is refused, not confirmed: no alert dims the form.
  [ "$(pixel "$newcomer" 10 420)" = "$page" ] ||
    fail "newcomer: after 下一步 with a taken address the form did not stay as it was"
  kill -TERM "$newcomer_pid" 2>/dev/null
  for i in $(seq 1 50); do kill -0 "$newcomer_pid" 2>/dev/null || break; sleep 0.1; done
  trap "$ending" EXIT
}

window_steps+=(signup_toast)
