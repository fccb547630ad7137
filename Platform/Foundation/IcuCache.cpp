#include "Platform/Foundation/IcuCache.h"

#include "Platform/Foundation/IcuText.h"

#include <QHash>

#include <unicode/gregocal.h>

#include <mutex>

namespace fnd::icucache {

namespace {

// Few zones and locales are ever used; the bound only guards against a caller that invents them.
constexpr qsizetype kLimit = 64;

template <typename T>
struct Store {
  std::mutex mutex;
  QHash<QString, std::shared_ptr<T>> entries;
};

template <typename T>
void remember(Store<T>& store, const QString& key, std::shared_ptr<T> value) {
  if (store.entries.size() >= kLimit) {
    store.entries.clear();
  }
  store.entries.insert(key, std::move(value));
}

std::unique_ptr<icu::TimeZone> zoneCopy(const QString& identifier) {
  const auto shared = zone(identifier);
  return std::unique_ptr<icu::TimeZone>(shared ? shared->clone() : icu::TimeZone::getGMT()->clone());
}

template <typename Make>
std::unique_ptr<icu::Calendar> cachedCalendar(const QString& key, Make make) {
  static Store<const icu::Calendar> store;
  std::lock_guard lock(store.mutex);
  auto it = store.entries.find(key);
  if (it == store.entries.end()) {
    std::shared_ptr<const icu::Calendar> made = make();
    if (!made) {
      return nullptr;
    }
    remember(store, key, made);
    return std::unique_ptr<icu::Calendar>(made->clone());
  }
  return std::unique_ptr<icu::Calendar>(it.value()->clone());
}

}  // namespace

std::shared_ptr<const icu::TimeZone> zone(const QString& identifier) {
  static Store<const icu::TimeZone> store;
  std::lock_guard lock(store.mutex);
  if (auto it = store.entries.constFind(identifier); it != store.entries.constEnd()) {
    return it.value();
  }
  std::shared_ptr<const icu::TimeZone> made(icu::TimeZone::createTimeZone(icutext::copy(identifier)));
  if (!made || *made == icu::TimeZone::getUnknown()) {
    return nullptr;
  }
  remember(store, identifier, made);
  return made;
}

std::unique_ptr<icu::Calendar> gregorian(const QString& zoneIdentifier, const QString& localeIdentifier) {
  return cachedCalendar(QStringLiteral("g|") + zoneIdentifier + QLatin1Char('|') + localeIdentifier,
                        [&]() -> std::shared_ptr<const icu::Calendar> {
                          UErrorCode status = U_ZERO_ERROR;
                          auto calendar = std::make_shared<icu::GregorianCalendar>(
                              zoneCopy(zoneIdentifier).release(),
                              icu::Locale::createFromName(localeIdentifier.toUtf8().constData()), status);
                          if (U_FAILURE(status)) {
                            return nullptr;
                          }
                          calendar->setLenient(true);
                          calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
                          calendar->setSkippedWallTimeOption(UCAL_WALLTIME_LAST);
                          return calendar;
                        });
}

std::unique_ptr<icu::SimpleDateFormat> dateFormat(const QString& pattern, const QString& localeIdentifier,
                                                  const QString& zoneIdentifier) {
  static Store<const icu::SimpleDateFormat> store;
  const QString key = zoneIdentifier + QLatin1Char('|') + localeIdentifier + QLatin1Char('|') + pattern;
  std::lock_guard lock(store.mutex);
  if (auto it = store.entries.constFind(key); it != store.entries.constEnd()) {
    return std::unique_ptr<icu::SimpleDateFormat>(it.value()->clone());
  }
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::createFromName(localeIdentifier.toUtf8().constData());
  auto made = std::make_shared<icu::SimpleDateFormat>(icutext::copy(pattern), locale, status);
  if (U_FAILURE(status)) {
    return nullptr;
  }
  // The locale might name another calendar; formats here are always Gregorian.
  if (auto calendar = gregorian(zoneIdentifier, localeIdentifier)) {
    made->adoptCalendar(calendar.release());
  }
  made->setLenient(false);
  remember(store, key, std::shared_ptr<const icu::SimpleDateFormat>(made));
  return std::unique_ptr<icu::SimpleDateFormat>(made->clone());
}

void loadData(const QString& zoneIdentifier, const QString& localeIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale locale = icu::Locale::createFromName(localeIdentifier.toUtf8().constData());
  icu::GregorianCalendar calendar(icu::TimeZone::createTimeZone(icutext::copy(zoneIdentifier)), locale, status);
  icu::SimpleDateFormat format(icutext::copy(QStringLiteral("yyyy-MM-dd HH:mm:ss")), locale, status);
  if (U_FAILURE(status)) {
    return;
  }
  icu::UnicodeString text;
  format.format(calendar.getTime(status), text);
}

std::unique_ptr<icu::Calendar> chinese(const QString& zoneIdentifier) {
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::Calendar> calendar(
      icu::Calendar::createInstance(zoneCopy(zoneIdentifier).release(), icu::Locale("zh_CN@calendar=chinese"), status));
  if (U_FAILURE(status)) {
    return nullptr;
  }
  return calendar;
}

}  // namespace fnd::icucache
