#pragma once

// Shared ICU objects that are costly to build: time zones by identifier and calendar prototypes. Zones are only
// read once cached; calendars are handed out as private copies.

#include <QString>

#include <unicode/calendar.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <memory>

namespace fnd::icucache {

// The zone, or an empty pointer when ICU does not know the identifier.
[[nodiscard]] std::shared_ptr<const icu::TimeZone> zone(const QString& identifier);
// A fresh copy of a lenient Gregorian calendar in the zone (GMT when unknown) with the locale's week rules.
[[nodiscard]] std::unique_ptr<icu::Calendar> gregorian(const QString& zoneIdentifier, const QString& localeIdentifier);
// A fresh copy of a strict Gregorian date format for the pattern, locale and zone; empty when ICU refuses the
// pattern.
[[nodiscard]] std::unique_ptr<icu::SimpleDateFormat> dateFormat(const QString& pattern, const QString& localeIdentifier,
                                                                const QString& zoneIdentifier);
// Loads ICU's own data for the zone and locale (zone rules, calendar, date symbols, digits), so the first
// calendar and format made for them are quick. Keeps nothing here, so it may run on any thread while the process
// ends.
void loadData(const QString& zoneIdentifier, const QString& localeIdentifier);
// A new Chinese calendar in the zone (GMT when unknown).
[[nodiscard]] std::unique_ptr<icu::Calendar> chinese(const QString& zoneIdentifier);

}  // namespace fnd::icucache
