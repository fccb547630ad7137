#!/usr/bin/env bash
# Installs the dependencies, builds with AddressSanitizer and UBSan, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
export XDG_RUNTIME_DIR="$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT

# A short fixed fuzz run per target over its seed corpus; new inputs go to a scratch folder, not the repository.
for fuzzer in build/asan-ubsan/fuzz/korrin_fuzz_*; do
  [ -x "$fuzzer" ] || continue
  name=${fuzzer##*/korrin_fuzz_}
  scratch=$(mktemp -d)
  ASAN_OPTIONS=detect_leaks=1 LSAN_OPTIONS="suppressions=$PWD/tests/lsan.supp" \
    "$fuzzer" -runs=20000 -max_len=4096 -max_total_time=40 "$scratch" "fuzz/corpus/$name"
  rm -rf "$scratch"
done

# ctest last, so its summary closes the run.
ctest --preset asan-ubsan --parallel "$(nproc)" "$@"
