#!/usr/bin/env bash
# Regenerates Classes/shell/KRLunarTable.h from ICU's Chinese calendar (see gen_lunar_table.cpp).
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++17 -O1 scripts/gen_lunar_table.cpp -o "$work/gen_lunar_table" $(pkg-config --cflags --libs icu-i18n icu-uc)
"$work/gen_lunar_table" > "$work/KRLunarTable.h"
mkdir -p Classes/shell
mv "$work/KRLunarTable.h" Classes/shell/KRLunarTable.h
echo "wrote Classes/shell/KRLunarTable.h"
