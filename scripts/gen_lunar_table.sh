#!/usr/bin/env bash
# Regenerates the Chinese calendar table (see gen_lunar_table.cpp): Platform/Foundation/ChineseCalendarTable.h,
# read by the platform's Chinese calendar and the shell's lunar texts alike.
# Pass --compare-icu to list the years where ICU's Chinese calendar disagrees.
set -euo pipefail
cd "$(dirname "$0")/.."

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
c++ -std=c++17 -O2 scripts/gen_lunar_table.cpp -o "$work/gen_lunar_table" $(pkg-config --cflags --libs icu-i18n icu-uc)
"$work/gen_lunar_table" "$work/ChineseCalendarTable.h" "$@"
mv "$work/ChineseCalendarTable.h" Platform/Foundation/ChineseCalendarTable.h
echo "wrote Platform/Foundation/ChineseCalendarTable.h"
