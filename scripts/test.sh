#!/usr/bin/env bash
# Installs the dependencies, builds with AddressSanitizer and UBSan and runs every test through ctest; before
# that, builds the threaded test programs with ThreadSanitizer (build/tsan) and runs them.
# The console output of both ctest runs is kept in build/ctest-console.log.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
jobs=$(nproc)
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan --parallel "$jobs"
# Only the test programs of the threaded set (see cmake/ThreadSanitizer.cmake).
cmake --preset tsan
cmake --build --preset tsan --parallel "$jobs"

export QT_QPA_PLATFORM=offscreen
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
export XDG_RUNTIME_DIR="$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT

# A short fixed fuzz run per target over its seed corpus, as many at once as there are cores; new inputs go to a
# scratch folder, not the repository. A target's output is shown only when it fails.
fuzz_dir=$(mktemp -d)
for fuzzer in build/asan-ubsan/fuzz/korrin_fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/korrin_fuzz_}
  while [ "$(jobs -rp | wc -l)" -ge "$jobs" ]; do wait -n || true; done
  (
    mkdir -p "$fuzz_dir/$name"
    status=0
    ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
      "$fuzzer" -runs=20000 -max_len=4096 -max_total_time=40 "$fuzz_dir/$name" "fuzz/corpus/$name" \
      >"$fuzz_dir/$name.log" 2>&1 || status=$?
    echo "$status" >"$fuzz_dir/$name.status"
  ) &
done
wait
fuzz_status=0
for result in "$fuzz_dir"/*.status; do
  [ -e "$result" ] || continue
  name=$(basename "$result" .status)
  if [ "$(cat "$result")" -ne 0 ]; then
    fuzz_status=1
    echo "fuzz target $name failed:"
    tail -n 60 "$fuzz_dir/$name.log"
  else
    echo "fuzz target $name: $(grep -Eo 'Done [0-9]+ runs in [0-9]+ second\(s\)' "$fuzz_dir/$name.log" | tail -1)"
  fi
done
rm -rf "$fuzz_dir"

console_log=build/ctest-console.log
: >"$console_log"

# The ThreadSanitizer run first, so the main run's summary closes the output. Its failure fails the command.
tsan_status=0
ctest --preset tsan --parallel "$jobs" 2>&1 | tee -a "$console_log" || tsan_status=$?

main_status=0
ctest --preset asan-ubsan --parallel "$jobs" "$@" 2>&1 | tee -a "$console_log" || main_status=$?

# ---- Console secrets check: reads the log of both runs; quiet when it passes. ----
secrets_status=0
if [ -f scripts/check_console_secrets.sh ]; then
  if ! secrets_report=$(bash scripts/check_console_secrets.sh "$console_log" 2>&1); then
    secrets_status=1
    printf '%s\n' "$secrets_report"
    # The main run's summary stays the last lines.
    tac "$console_log" | sed '/tests passed, /q' | tac
  fi
fi
# ---- end of the console secrets check ----

if [ "$fuzz_status" -ne 0 ] || [ "$tsan_status" -ne 0 ] || [ "$main_status" -ne 0 ] || [ "$secrets_status" -ne 0 ]; then
  exit 1
fi
