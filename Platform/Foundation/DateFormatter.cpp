#include "Platform/Foundation/DateFormatter.h"

#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/IcuCache.h"
#include "Platform/Foundation/IcuText.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include <unicode/numsys.h>
#include <unicode/smpdtfmt.h>

namespace fnd {

DateFormatter::DateFormatter() : DateFormatter(QString()) {}

DateFormatter::DateFormatter(QString format)
    : format_(std::move(format)), locale_(Locale::current()), zone_(TimeZone::current()) {}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::dateFormat() const {
  std::lock_guard lock(mutex_);
  return format_;
}

void DateFormatter::setDateFormat(const QString& format) {
  std::lock_guard lock(mutex_);
  format_ = format;
}

Locale DateFormatter::locale() const {
  std::lock_guard lock(mutex_);
  return locale_;
}

void DateFormatter::setLocale(const Locale& locale) {
  std::lock_guard lock(mutex_);
  locale_ = locale;
}

TimeZone DateFormatter::timeZone() const {
  std::lock_guard lock(mutex_);
  return zone_;
}

void DateFormatter::setTimeZone(const TimeZone& zone) {
  std::lock_guard lock(mutex_);
  zone_ = zone;
}

namespace {

// One field of a numeric pattern (a letter and how often it is repeated), or literal text (letter 0).
struct PatternPiece {
  char16_t letter = 0;
  int count = 0;
  QString literal;
};

// Patterns made of the numeric fields y, M (once or twice), d, H, m and s and unquoted literal text, which can be
// written from the calendar fields directly. Anything else (names, quotes, other letters) is left to ICU.
std::optional<std::vector<PatternPiece>> numericPattern(const QString& pattern) {
  std::vector<PatternPiece> pieces;
  qsizetype i = 0;
  while (i < pattern.size()) {
    const char16_t c = pattern.at(i).unicode();
    if (c == u'\'') {
      return std::nullopt;
    }
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) {
      int count = 0;
      while (i < pattern.size() && pattern.at(i).unicode() == c) {
        ++count;
        ++i;
      }
      const bool numeric = c == u'y' || c == u'd' || c == u'H' || c == u'm' || c == u's' || (c == u'M' && count <= 2);
      if (!numeric) {
        return std::nullopt;
      }
      pieces.push_back(PatternPiece{c, count, QString()});
      continue;
    }
    if (pieces.empty() || pieces.back().letter != 0) {
      pieces.push_back(PatternPiece{});
    }
    pieces.back().literal.append(QChar(c));
    ++i;
  }
  return pieces;
}

// ICU writes numeric fields in the locale's digits; only ASCII ones are written here.
bool writesAsciiDigits(const QString& localeIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  const std::unique_ptr<icu::NumberingSystem> system(
      icu::NumberingSystem::createInstance(icu::Locale::createFromName(localeIdentifier.toUtf8().constData()), status));
  return U_SUCCESS(status) && system && !system->isAlgorithmic() && std::strcmp(system->getName(), "latn") == 0;
}

// The decimal text of the value (with its sign), led by zeros up to minDigits, as QString::number and padding
// would make it.
void appendPadded(QVarLengthArray<char16_t, 64>& out, int value, int minDigits) {
  char16_t digits[12];
  qsizetype n = 0;
  unsigned magnitude = value < 0 ? 0U - unsigned(value) : unsigned(value);
  do {
    digits[n++] = char16_t(u'0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) {
    digits[n++] = u'-';
  }
  for (qsizetype pad = n; pad < minDigits; ++pad) {
    out.append(u'0');
  }
  while (n > 0) {
    out.append(digits[--n]);
  }
}

struct KeptFormat {
  QString format;
  QString locale;
  QString zone;
  std::unique_ptr<icu::SimpleDateFormat> icu;
  // Set when the pattern is numeric, the digits ASCII and the calendar Gregorian: ICU's output is then exactly
  // the calendar's fields, padded as the pattern says, and writing them directly costs a fraction of formatting.
  std::optional<std::vector<PatternPiece>> numeric;
  bool namesADay = false;
};

// Patterns without a time of day or a zone: their texts name a calendar day (or month, or year) of the
// formatter's zone.
bool patternNamesADay(const QString& pattern) {
  constexpr std::u16string_view kTimeAndZoneLetters = u"aAbBhHkKmsSzZOvVxX";
  bool quoted = false;
  for (const QChar ch : pattern) {
    const char16_t c = ch.unicode();
    if (c == u'\'') {
      quoted = !quoted;
    } else if (!quoted && kTimeAndZoneLetters.find(c) != std::u16string_view::npos) {
      return false;
    }
  }
  return true;
}

// ICU formats are costly to build and not safe to share between threads, so each thread keeps its own per
// pattern, locale and zone. Formatters are made and dropped for every card, so the look-up compares the three
// texts instead of building a key to hash.
KeptFormat* keptFormat(const QString& format, const Locale& locale, const TimeZone& zone) {
  // Few patterns are in use; the bound only guards against a caller that invents them.
  constexpr std::size_t kLimit = 64;
  thread_local std::vector<std::unique_ptr<KeptFormat>> formats;
  for (const auto& k : formats) {
    if (k->format == format && k->locale == locale.identifier() && k->zone == zone.identifier()) {
      return k.get();
    }
  }
  std::unique_ptr<icu::SimpleDateFormat> made = icucache::dateFormat(format, locale.identifier(), zone.identifier());
  if (!made) {
    return nullptr;
  }
  auto kept = std::make_unique<KeptFormat>();
  kept->format = format;
  kept->locale = locale.identifier();
  kept->zone = zone.identifier();
  kept->namesADay = patternNamesADay(format);
  if (std::strcmp(made->getCalendar()->getType(), "gregorian") == 0 && writesAsciiDigits(locale.identifier())) {
    kept->numeric = numericPattern(format);
    // A locale can give a field digits of its own (Japanese era years): those fields stay with ICU.
    if (kept->numeric) {
      for (const PatternPiece& piece : *kept->numeric) {
        if (piece.letter != 0 && made->getNumberFormatForField(piece.letter) != made->getNumberFormat()) {
          kept->numeric.reset();
          break;
        }
      }
    }
  }
  kept->icu = std::move(made);
  if (formats.size() >= kLimit) {
    formats.clear();
  }
  formats.push_back(std::move(kept));
  return formats.back().get();
}

}  // namespace

QString DateFormatter::stringFromDate(const Date& date) const {
  std::lock_guard lock(mutex_);
  KeptFormat* kept = keptFormat(format_, locale_, zone_);
  if (kept == nullptr) {
    return QString();
  }
  const double seconds = date.timeIntervalSince1970();
  // Far-off instants are left to ICU, whose strict calendar refuses some of them.
  if (kept->numeric && std::isfinite(seconds) && std::abs(seconds) < 1e11) {
    // The same Gregorian calendar in the same zone as the format's, so the same fields.
    const DateComponents c = Calendar(zone_, locale_).components(date);
    // Written into a buffer and made a string once: appending to a string checks its sharing every character.
    QVarLengthArray<char16_t, 64> out;
    for (const PatternPiece& piece : *kept->numeric) {
      switch (piece.letter) {
        case 0:
          out.append(reinterpret_cast<const char16_t*>(piece.literal.utf16()), piece.literal.size());
          break;
        case u'y':
          if (piece.count == 2) {
            appendPadded(out, c.year % 100, 2);
          } else {
            appendPadded(out, c.year, piece.count);
          }
          break;
        case u'M':
          appendPadded(out, c.month, piece.count);
          break;
        case u'd':
          appendPadded(out, c.day, piece.count);
          break;
        case u'H':
          appendPadded(out, c.hour, piece.count);
          break;
        case u'm':
          appendPadded(out, c.minute, piece.count);
          break;
        default:
          appendPadded(out, c.second, piece.count);
          break;
      }
    }
    return QString(reinterpret_cast<const QChar*>(out.data()), out.size());
  }
  icu::UnicodeString out;
  kept->icu->format(seconds * 1000.0, out);
  return icutext::toQString(out);
}

std::optional<Date> DateFormatter::dateFromString(const QString& text) const {
  std::lock_guard lock(mutex_);
  KeptFormat* kept = keptFormat(format_, locale_, zone_);
  if (kept == nullptr || text.isEmpty()) {
    return std::nullopt;
  }
  icu::SimpleDateFormat* format = kept->icu.get();
  const icu::UnicodeString input = icutext::copy(text);
  icu::ParsePosition position(0);
  const UDate millis = format->parse(input, position);
  if (position.getErrorIndex() < 0 && position.getIndex() == input.length()) {
    return Date(millis / 1000.0);
  }
  if (!kept->namesADay) {
    return std::nullopt;
  }
  // The strict parse also refuses a real day whose midnight the zone skipped (daylight time beginning at 00:00,
  // a clock moved at midnight). Read the day where every midnight exists; the text stands for its first instant.
  KeptFormat* inUtc = keptFormat(format_, locale_, TimeZone::utc());
  if (inUtc == nullptr) {
    return std::nullopt;
  }
  icu::ParsePosition utcPosition(0);
  const UDate utcMillis = inUtc->icu->parse(input, utcPosition);
  if (utcPosition.getErrorIndex() >= 0 || utcPosition.getIndex() != input.length()) {
    return std::nullopt;
  }
  const DateComponents day = Calendar(TimeZone::utc(), locale_).components(Date(utcMillis / 1000.0));
  // Era 0 is before Christ: year 1 BC is year 0 of the proleptic count.
  const int year = day.era == 0 ? 1 - day.year : day.year;
  return Calendar(zone_, locale_).startOfDay(year, day.month, day.day);
}

}  // namespace fnd
