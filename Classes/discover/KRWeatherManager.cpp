/*
 * Answers weather requests from a short-lived cache or from the service. A call first drops what
 * another account left, then builds the list of known places, and that list is both the request's
 * argument and the cache's key. The reply handler sorts the entries into mine and the partner's,
 * stamps the cache and completes. It checks the account again, because the user may have changed
 * while the request ran.
 */
#include "Classes/discover/KRWeatherManager.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Platform/Foundation/Clock.h"

#include <QJsonArray>
#include <QJsonObject>

#include <cmath>

namespace {

std::shared_ptr<KRWeatherManager>& shared() {
  static std::shared_ptr<KRWeatherManager> instance;
  return instance;
}

// A missing token or user gives an empty string, so being signed out counts as an account of its
// own and does not match the cache of a signed-in one.
QString currentAccount() {
  const auto info = KRUserInfo::shareInfo();
  if (info->access_token().isEmpty() || !info->me()) return {};
  return info->me()->id().toVariant().toString();
}

}  // namespace

std::shared_ptr<KRWeatherManager> KRWeatherManager::shareInstance() {
  if (!shared()) shared() = std::make_shared<KRWeatherManager>();
  return shared();
}

void KRWeatherManager::resetSharedForTests() { shared().reset(); }

void KRWeatherManager::dropCacheOfAnotherAccount() {
  const QString account = currentAccount();
  if (account == cacheAccount_) return;
  cacheAccount_ = account;
  lastUpdateTime_ = 0;
  cacheCities_.clear();
  lastMeWeather_.reset();
  lastOtherWeather_.reset();
}

void KRWeatherManager::currentWeatherWithComplete(Complete complete) {
  if (!complete) return;
  dropCacheOfAnotherAccount();
  const auto places = KRLocationManager::shareManager();
  const bool mineSet = !places->province().isEmpty() && !places->city().isEmpty();
  const bool otherSet = !places->otherProvince().isEmpty() && !places->otherCity().isEmpty();
  // My place comes first and the partner's second, for example "A:B,C:D"; the reply handler relies
  // on this order.
  QStringList cities;
  if (mineSet) cities << QStringLiteral("%1:%2").arg(places->province(), places->city());
  if (otherSet) cities << QStringLiteral("%1:%2").arg(places->otherProvince(), places->otherCity());
  const QString asked = cities.join(QLatin1Char(','));
  // With an update at 900 the cache serves until just before 1020. When no place is known now, the
  // cached weather is still given, whatever places it was asked for.
  if (static_cast<double>(lastUpdateTime_) + kCacheSeconds > fnd::Clock::now() && !refreshForced_ &&
      (cities.isEmpty() || asked == cacheCities_)) {
    complete(KRWeatherStatusCached, lastMeWeather_, lastOtherWeather_);
    return;
  }
  if (cities.isEmpty()) {
    complete(KRWeatherStatusNoPlace, nullptr, nullptr);
    return;
  }
  // The answer is read against the places asked for, whatever the location service learns meanwhile.
  const QString account = cacheAccount_;
  std::weak_ptr<KRWeatherManager> weak = weak_from_this();
  // Both handlers need the one callback, so it is shared between them.
  auto done = std::make_shared<Complete>(std::move(complete));
  const auto request = KRHttpApi::apiMojiWeatherCollectionWithData({{QStringLiteral("cities"), asked}});
  // A call that cannot be made is answered through the failure block too.
  (void)request->requestWithSuccess(
      [weak, done, mineSet, account, asked](const QJsonValue& data) {
        auto self = weak.lock();
        if (!self) return (*done)(KRWeatherStatusFailed, nullptr, nullptr);
        // Any reply ends a forced refresh, even one rejected below; a request that fails leaves
        // the flag set.
        self->refreshForced_ = false;
        const QJsonArray list = data.isArray() ? data.toArray() : data.toObject().value(QLatin1String("weather")).toArray();
        if (account != currentAccount() || list.isEmpty() || list.size() > 2) {
          return (*done)(KRWeatherStatusFailed, nullptr, nullptr);
        }
        const qint64 now = static_cast<qint64>(std::floor(fnd::Clock::now()));
        if (list.size() == 2) {
          self->lastMeWeather_ = std::make_shared<KRRestWeather>(list.at(0));
          self->lastOtherWeather_ = std::make_shared<KRRestWeather>(list.at(1));
          self->lastUpdateTime_ = now;
          self->cacheCities_ = asked;
          return (*done)(KRWeatherStatusFresh, self->lastMeWeather_, self->lastOtherWeather_);
        }
        auto weather = std::make_shared<KRRestWeather>(list.at(0));
        self->lastUpdateTime_ = now;
        self->cacheCities_ = asked;
        if (mineSet) {
          self->lastMeWeather_ = weather;
          return (*done)(KRWeatherStatusFresh, weather, nullptr);
        }
        // Only the partner's place was asked for: the status says mine is missing, yet the
        // partner's weather comes with it.
        self->lastOtherWeather_ = weather;
        (*done)(KRWeatherStatusNoPlace, nullptr, weather);
      },
      [done](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { (*done)(KRWeatherStatusFailed, nullptr, nullptr); });
}
