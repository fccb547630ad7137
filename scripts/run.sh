#!/usr/bin/env bash
# Installs the dependencies, builds the application and runs it on its embedded defaults.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
# Clones in other folders share the compiler cache.
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
cmake --preset release -DKORRIN_BUILD_TESTS=OFF
cmake --build --preset release --parallel "$(nproc)" --target korrin
exec ./build/release/korrin "$@"
