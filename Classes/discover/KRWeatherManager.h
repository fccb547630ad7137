#pragma once

#include "Classes/Model/KRRestWeather.h"

#include <QString>

#include <functional>
#include <memory>

enum KRWeatherStatus : int {
  KRWeatherStatusCached = 1,
  KRWeatherStatusFresh = 0,
  KRWeatherStatusNoPlace = -1,
  KRWeatherStatusFailed = -2,
};

// The current weather of both partners' cities for the feed's cover, asked of the couple service at most once
// per two minutes for the same places. A one-entry answer belongs to the side that was asked for; the cache
// belongs to the account that filled it, so a sign-out or another account never sees it, and to the places it
// was asked for: once another place is known (mine, found after the partner's came with the profile) the next
// ask goes to the service.
class KRWeatherManager final : public std::enable_shared_from_this<KRWeatherManager> {
 public:
  using Complete = std::function<void(KRWeatherStatus status, std::shared_ptr<KRRestWeather> mine,
                                      std::shared_ptr<KRRestWeather> partners)>;
  static constexpr double kCacheSeconds = 120;

  [[nodiscard]] static std::shared_ptr<KRWeatherManager> shareInstance();
  static void resetSharedForTests();

  // Called exactly once: at once for the cache or without a place, else when the request ends.
  void currentWeatherWithComplete(Complete complete);

  [[nodiscard]] bool refreshForced() const { return refreshForced_; }
  void setRefreshForced(bool forced) { refreshForced_ = forced; }
  [[nodiscard]] qint64 lastUpdateTime() const { return lastUpdateTime_; }

 private:
  void dropCacheOfAnotherAccount();

  qint64 lastUpdateTime_ = 0;
  std::shared_ptr<KRRestWeather> lastMeWeather_;
  std::shared_ptr<KRRestWeather> lastOtherWeather_;
  bool refreshForced_ = false;
  QString cacheAccount_;
  // The "cities" of the answer the cache holds.
  QString cacheCities_;
};
