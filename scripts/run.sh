#!/usr/bin/env bash
# Installs the dependencies, builds the release application and the stand-in services, starts every local
# service with a demo couple and runs the application against them: in a window when a display exists,
# otherwise offscreen through the tour, whose screenshots land in the run's folder (with pictures of the card,
# calendar and chat-bubble samples in samples/).
#
#   bash scripts/run.sh [--partner] [--folder DIR] [--build DIR] [--locale ID]
#
#   --partner     the partner's phone too: a second window signed in as the other partner, or offscreen a
#                 second tour at the same time, the two phones sending each other a chat message and a note
#   --folder DIR  where the run keeps its data (default: ~/.local/share/korrin-run); it stays after the run, and
#                 an offscreen tour starts again from the demo as seeded
#   --build DIR   run the programs of an already configured build folder (e.g. build/asan-ubsan) instead of
#                 building the release preset
#   --locale ID   the phones' language and region (default zh_CN, as the demo couple's phones are Chinese)
#
# KORRIN_JOBS caps the build's parallel jobs (default: every core).
# Ctrl-C, closing the windows or the end of the tour stops every service the run started. Each phone's exit
# status is printed at the end ("phone ended with status 0"); the run fails when a phone did not end with 0.
set -euo pipefail
cd "$(dirname "$0")/.."

partner=0
build=""
locale=zh_CN
folder="${XDG_DATA_HOME:-$HOME/.local/share}/korrin-run"
while [ $# -gt 0 ]; do
  case "$1" in
    --partner) partner=1 ;;
    --folder) [ $# -ge 2 ] || { echo "run.sh: --folder needs a folder" >&2; exit 2; }; folder=$2; shift ;;
    --build) [ $# -ge 2 ] || { echo "run.sh: --build needs a build folder" >&2; exit 2; }; build=$2; shift ;;
    --locale) [[ $# -ge 2 && $2 =~ ^[A-Za-z]{2,3}([_-][A-Za-z0-9]{2,8})*$ ]] || { echo "run.sh: --locale needs an identifier such as zh_CN" >&2; exit 2; }; locale=$2; shift ;;
    -h | --help) sed -n '2,21p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "run.sh: unknown option $1 (see --help)" >&2; exit 2 ;;
  esac
  shift
done

bash scripts/install-deps.sh
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
targets=(korrin korrin-standin korrin-demo-phone korrin-card-sample korrin-calendar-sample korrin-chat-sample)
if [ -z "$build" ]; then
  cmake --preset release -DKORRIN_BUILD_TESTS=OFF
  cmake --build --preset release --parallel "${KORRIN_JOBS:-$(nproc)}" --target "${targets[@]}"
  build=$PWD/build/release
else
  [ -f "$build/CMakeCache.txt" ] || { echo "run.sh: $build is not a configured build folder" >&2; exit 2; }
  build=$(cd "$build" && pwd)
  cmake --build "$build" --parallel "${KORRIN_JOBS:-$(nproc)}" --target "${targets[@]}"
  # A sanitizer build reports neither leaks at exit nor the web engine's own mismatched delete at page teardown;
  # an abort (a failed check's qFatal) is reported with its stack, as a crash is.
  export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0:new_delete_type_mismatch=0:handle_abort=1}"
fi

mkdir -p "$folder"
folder=$(cd "$folder" && pwd)
app=$build/korrin
standin_pid=""
app_pids=()
app_names=()
# A phone that ended badly (a crash at quit, say) fails the run, however it was stopped.
phones_failed=0

# Waits for a phone and says how it ended.
end_phone() {
  local code=0
  wait "$1" 2>/dev/null || code=$?
  echo "$2 ended with status $code"
  [ "$code" = 0 ] || phones_failed=1
}

stop_all() {
  local status=$?
  trap - EXIT INT TERM
  local i
  for pid in "${app_pids[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
  for i in "${!app_pids[@]}"; do end_phone "${app_pids[$i]}" "${app_names[$i]}"; done
  if [ -n "$standin_pid" ]; then
    kill -TERM "$standin_pid" 2>/dev/null || true
    wait "$standin_pid" 2>/dev/null || true
  fi
  echo "The services are stopped; the demo data stays in $folder"
  [ "$phones_failed" = 0 ] || exit 1
  exit "$status"
}
trap stop_all EXIT
trap 'exit 130' INT TERM

offscreen=0
[ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] && offscreen=1
# An offscreen tour shows the demo as seeded: it starts from new services, so the notes, messages and date plans
# earlier tours made do not pile up. A windowed run keeps what was done in it.
if [ "$offscreen" = 1 ]; then
  for data in couple.db community.db; do rm -f "$folder/$data" "$folder/$data-wal" "$folder/$data-shm" "$folder/$data-journal"; done
  rm -rf "$folder/chat" "$folder/push" "$folder/cloudstore"
fi
"$build/standin/korrin-standin" --all "$folder" --quiet >"$folder/standin.out" 2>"$folder/standin.log" &
standin_pid=$!
for _ in $(seq 1 300); do
  grep -qx ready "$folder/standin.out" 2>/dev/null && break
  if ! kill -0 "$standin_pid" 2>/dev/null; then
    echo "run.sh: the stand-in services did not start; see $folder/standin.log" >&2
    exit 1
  fi
  sleep 0.1
done
grep -qx ready "$folder/standin.out" || { echo "run.sh: the stand-in services did not get ready" >&2; exit 1; }
echo "Local services (data in $folder):"
grep -v -x ready "$folder/standin.out" | sed 's/^/  /'

# Each phone is the one partner's, chatting with the other: the demo fills its photo library and chat.
read -r _ man woman < <(grep '^demo-ids ' "$folder/standin.out")
# Without a window manager every window opens at 0,0: the partner's goes beside the first (375 points wide).
phones=("phone korrin.json $man $woman 0,0")
[ "$partner" = 1 ] && phones+=("partner-phone partner.json $woman $man 400,0")
# The phones' locale goes into their configuration, which the stand-in writes afresh at each start.
for entry in "${phones[@]}"; do
  set -- $entry
  python3 - "$folder/$2" "$locale" <<'PY' || { echo "run.sh: cannot set the locale in $folder/$2" >&2; exit 1; }
import json, os, sys
path, locale = sys.argv[1], sys.argv[2]
with open(path, encoding="utf-8") as f:
    config = json.load(f)
config.setdefault("device", {})["locale"] = locale
with open(path + ".new", "w", encoding="utf-8") as f:
    os.fchmod(f.fileno(), 0o600)
    json.dump(config, f, ensure_ascii=False, indent=2)
os.replace(path + ".new", path)
PY
done
seed_phone() {
  "$build/tools/demo-phone/korrin-demo-phone" --data "$folder/$1" --me "$3" --partner "$4" \
    >/dev/null 2>>"$folder/standin.log" || echo "run.sh: the demo phone $1 was not filled; see $folder/standin.log" >&2
}

if [ "$offscreen" = 0 ]; then
  for entry in "${phones[@]}"; do
    set -- $entry
    seed_phone "$@"
    "$app" --data "$folder/$1" --config "$folder/$2" --title "Korrin ($1)" --position "$5" 2>"$folder/$1.log" &
    app_pids+=($!)
    app_names+=("$1")
    echo "Started the application ($1; its log: $folder/$1.log). Hand it a link with:"
    echo "  $app --data $folder/$1 --open 'vuvirazeruded://create?text=hello'"
  done
  # The run ends when the windows are closed (or on Ctrl-C).
  for i in "${!app_pids[@]}"; do
    end_phone "${app_pids[$i]}" "${app_names[$i]}"
    unset 'app_pids[i]'
  done
else
  status=0
  tour_pids=()
  # With the partner both tours run at once against the same services: each phone sends the other a chat
  # message and a note and waits for the other's.
  with_partner=()
  [ "$partner" = 1 ] && with_partner=(--with-partner)
  for entry in "${phones[@]}"; do
    set -- $entry
    # Each tour starts from a new phone, so it shows the start-up and the sign-in; the services keep their data.
    rm -rf "$folder/tour-$1" "$folder/$1"
    seed_phone "$@"
  done
  for entry in "${phones[@]}"; do
    set -- $entry
    echo "No display: touring the application ($1) offscreen"
    "$app" --data "$folder/$1" --config "$folder/$2" --tour "$folder/tour-$1" "${with_partner[@]}" \
      >"$folder/tour-$1.out" 2>"$folder/$1.log" &
    tour_pids+=($!)
    app_pids+=($!)
    app_names+=("$1")
  done
  # The tours end in any order. One that fails ends the other at once: with the partner each waits for the
  # other's message and note, which would then never come.
  declare -A tour_name
  for i in "${!tour_pids[@]}"; do tour_name[${tour_pids[$i]}]=${app_names[$i]}; done
  first_failed=""
  while [ "${#tour_name[@]}" -gt 0 ]; do
    code=0
    ended=""
    wait -n -p ended "${!tour_name[@]}" || code=$?
    [ -n "$ended" ] || break
    who=${tour_name[$ended]}
    unset 'tour_name[$ended]'
    if [ -n "$first_failed" ] && [ "$code" != 0 ]; then
      echo "run.sh: the tour of $who was stopped, since the tour of $first_failed had failed" >&2
    elif [ "$code" != 0 ]; then
      status=$code
      first_failed=$who
      echo "run.sh: the tour of $who failed: $(grep -m1 '^tour: stop' "$folder/$who.log" || echo "exit $code")" >&2
      for pid in "${!tour_name[@]}"; do kill -TERM "$pid" 2>/dev/null || true; done
    fi
    echo "Screenshots in $folder/tour-$who (the application's log: $folder/$who.log)"
  done
  app_pids=()
  # The components no tour stop shows whole: every card family at three widths, the calendar, every chat bubble.
  mkdir -p "$folder/samples"
  for sample in card calendar chat; do
    QT_QPA_PLATFORM=offscreen "$build/tools/$sample-sample/korrin-$sample-sample" "$folder/samples/$sample.png" \
      >/dev/null || status=$?
  done
  echo "Component samples in $folder/samples"
  exit "$status"
fi
