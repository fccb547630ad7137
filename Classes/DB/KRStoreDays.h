#pragma once

#include <QString>

#include <cstdint>

// Day numbers as the store uses them: the local calendar date's days since 1970-01-01, plus one.
namespace KRStoreDays {

// 0 when the text is not a "yyyy-MM-dd" date.
[[nodiscard]] int dayNumberFromDateString(const QString& text);
[[nodiscard]] QString dateStringFromDayNumber(int day);
// The Unix time of the local midnight that begins the day.
[[nodiscard]] std::int64_t startOfDay(int day);
[[nodiscard]] int dayNumberOfTimestamp(std::int64_t seconds);
[[nodiscard]] int today();

}  // namespace KRStoreDays
