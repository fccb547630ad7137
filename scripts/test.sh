#!/usr/bin/env bash
# Installs the dependencies, builds with AddressSanitizer and UBSan, and runs every test through ctest.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
cmake --preset asan-ubsan
cmake --build --preset asan-ubsan --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
runtime_dir=$(mktemp -d)
chmod 700 "$runtime_dir"
export XDG_RUNTIME_DIR="$runtime_dir"
trap 'rm -rf "$runtime_dir"' EXIT

ctest --preset asan-ubsan --parallel "$(nproc)" "$@"
