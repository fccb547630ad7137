#!/usr/bin/env bash
# Regenerates the Chinese calendar tables (see gen_lunar_table.cpp):
#   Platform/Foundation/ChineseCalendarTable.h and Classes/shell/KRLunarTable.h.
# Pass --compare-icu to list the years where ICU's Chinese calendar disagrees.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++17 -O2 scripts/gen_lunar_table.cpp -o "$work/gen_lunar_table" $(pkg-config --cflags --libs icu-i18n icu-uc)
"$work/gen_lunar_table" "$work/ChineseCalendarTable.h" "$work/KRLunarTable.h" "$@"
mkdir -p Classes/shell
mv "$work/ChineseCalendarTable.h" Platform/Foundation/ChineseCalendarTable.h
mv "$work/KRLunarTable.h" Classes/shell/KRLunarTable.h
echo "wrote Platform/Foundation/ChineseCalendarTable.h and Classes/shell/KRLunarTable.h"
