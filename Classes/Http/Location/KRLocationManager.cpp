/*
 * Answers location requests through a chain of callbacks. currentLocationComplete queues the
 * caller and starts the receiver, didUpdateLocations converts the fix and asks for its address,
 * and onReGeocodeSearchDone stores the place, reports it and answers everyone waiting. A chain
 * that breaks off early, as on a stale fix, answers nobody itself; the queued requests then end by
 * their own timers.
 */
#include "Classes/Http/Location/KRLocationManager.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/NSString+JSON.h"
#include "Classes/shell/helpers/NSString+Regex.h"
#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Net/SynchronousRequest.h"

#include <QJsonObject>
#include <QStringList>

#include <cmath>

namespace {

const QString kMapSection = QStringLiteral("map");
constexpr double kStaleFixSeconds = 15.0;
constexpr double kDistanceFilter = 500.0;

}  // namespace

std::shared_ptr<KRLocationManager> KRLocationManager::shareManager() {
  static const std::shared_ptr<KRLocationManager> manager = make();
  return manager;
}

std::shared_ptr<KRLocationManager> KRLocationManager::make() {
  std::shared_ptr<KRLocationManager> manager(new KRLocationManager());
  // setUp() hands out weak_from_this(), which is empty until a shared_ptr owns the object, so it
  // cannot run in the constructor.
  manager->setUp();
  return manager;
}

void KRLocationManager::setUp() {
  search_ = clients::MapSearch::initWithSearchKey(KRAppConfiguration::string(kMapSection, QStringLiteral("map_key")),
                                                 weak_from_this());
  // The demo run has no receiver and nobody to answer the permission request: its configuration may give the
  // position the device reports and what the user answers.
  const QJsonObject fixed =
      KRAppConfiguration::value(QStringLiteral("location"), QStringLiteral("fixed_position")).toObject();
  // Presence is tested rather than value, so 0 is a usable coordinate, but one coordinate alone is
  // ignored.
  if (fixed.contains(QStringLiteral("latitude")) && fixed.contains(QStringLiteral("longitude"))) {
    fnd::Location position;
    position.latitude = fixed.value(QStringLiteral("latitude")).toDouble();
    position.longitude = fixed.value(QStringLiteral("longitude")).toDouble();
    fnd::LocationManager::setFixedPosition(position);
  }
  const QString answer =
      KRAppConfiguration::value(QStringLiteral("location"), QStringLiteral("permission_answer")).toString();
  // Any other text, or none, leaves the authorization answer unset.
  if (answer == QLatin1String("allow")) {
    fnd::LocationManager::setAuthorizationAnswer(fnd::AuthorizationStatus::AuthorizedWhenInUse);
  } else if (answer == QLatin1String("deny")) {
    fnd::LocationManager::setAuthorizationAnswer(fnd::AuthorizationStatus::Denied);
  }
  locationManager_ = fnd::LocationManager::make();
  locationManager_->setDesiredAccuracy(fnd::LocationManager::kAccuracyBest);
  locationManager_->setDistanceFilter(kDistanceFilter);
  // Comes last because it needs locationManager_, and a configured answer has to be in place
  // before permission is requested.
  checkoutPermission();
}

void KRLocationManager::checkoutPermission() {
  if (locationManager_->respondsToRequestWhenInUseAuthorization() &&
      fnd::LocationManager::authorizationStatus() == fnd::AuthorizationStatus::NotDetermined) {
    locationManager_->requestWhenInUseAuthorization();
  }
}

bool KRLocationManager::locationServicesDenied() {
  return fnd::LocationManager::authorizationStatus() == fnd::AuthorizationStatus::Denied;
}

void KRLocationManager::currentLocationComplete(Callback callback) {
  // A denied request is answered inside this call and never queued. An undecided permission goes
  // on like a granted one and may end in the timeout.
  if (locationServicesDenied()) {
    if (callback) {
      callback(KRLocationResultDenied);
    }
    return;
  }
  // Every request waits for the next lookup; its own timer, and no other, gives up on it.
  const std::uint64_t id = nextRequest_++;
  // Requests are found again by id because erasing an entry shifts the positions of those behind
  // it. A timer whose request has already been answered finds no match and does nothing.
  waiting_.emplace_back(id, std::move(callback));
  fnd::DispatchQueue::mainQueue()->after(kRequestTimeout, weak_from_this(), [this, id] {
    for (auto it = waiting_.begin(); it != waiting_.end(); ++it) {
      if (it->first == id) {
        // The callback is moved out and its entry erased before the call: it may ask for the
        // location again, and the push into waiting_ could invalidate the iterator.
        const Callback expired = std::move(it->second);
        waiting_.erase(it);
        if (expired) {
          expired(KRLocationResultTimeout);
        }
        return;
      }
    }
  });
  startStandardUpdates();
}

void KRLocationManager::startStandardUpdates() {
  locationManager_->setDelegate(weak_from_this());
  locationManager_->startUpdatingLocation();
}

void KRLocationManager::answerAll(int code) {
  // The list is taken over before any callback runs, so a callback that makes a new request adds
  // it to the fresh waiting_ and neither disturbs this loop nor gets this answer.
  auto waiting = std::move(waiting_);
  waiting_.clear();
  for (auto& [id, callback] : waiting) {
    if (callback) {
      callback(code);
    }
  }
}

QString KRLocationManager::coordinateString() const {
  return QString::asprintf("%.6f:%.6f", coordinate2D_.latitude, coordinate2D_.longitude);
}

QString KRLocationManager::removeAdministrativeWords(const QString& name) {
  // The words match wherever they stand in the name, not only at its end. In 广西壮族自治区 both 壮族 and
  // 自治区 match, which leaves 广西.
  return NSString_Regex::translateOccurrencesOfRegex(
      name, QStringLiteral("省|市|县|自治区|壮族|回族|维吾尔|特别行政区|生产建设兵团|区|自治州"), QString());
}

std::optional<KRCoordinate2D> KRLocationManager::convertCoordinate(const KRCoordinate2D& gps) {
  const QString host = KRAppConfiguration::string(kMapSection, QStringLiteral("web_service_host"));
  const QString key = KRAppConfiguration::string(kMapSection, QStringLiteral("web_service_key"));
  // Longitude goes first here and comes first in the reply too, the reverse of KRCoordinate2D and
  // coordinateString(). A reply of "116.5,39.9" therefore gives latitude 39.9 from parts[1] and
  // longitude 116.5 from parts[0].
  const QString locations = QString::asprintf("%.8f,%.8f", gps.longitude, gps.latitude);
  const QString address = QStringLiteral("http://") + host +
                          QStringLiteral("/v3/assistant/coordinate/convert?locations=") + locations +
                          QStringLiteral("&coordsys=gps&output=json&key=") + key;
  net::URLRequest request{QUrl(address)};
  request.setTimeoutInterval(kConversionTimeout);
  const auto result = net::SynchronousRequest::send(request, kConversionTimeout);
  if (!result.response) {
    return std::nullopt;
  }
  const auto reply = NSString_JSON::toDicationary(QString::fromUtf8(result.data));
  if (!reply) {
    return std::nullopt;
  }
  // A missing "locations" reads as an empty text, which splits into one part and is rejected
  // below. So is a reply with more than one comma.
  const QStringList parts = reply->value(QStringLiteral("locations")).toString().split(QLatin1Char(','));
  if (parts.size() != 2) {
    return std::nullopt;
  }
  // Single precision, as the map's own coordinate type keeps them.
  return KRCoordinate2D{static_cast<double>(parts[1].toFloat()), static_cast<double>(parts[0].toFloat())};
}

void KRLocationManager::didUpdateLocations(fnd::LocationManager& manager, const std::vector<fnd::Location>& locations) {
  // The receiver is stopped at the first delivery, whatever it holds; the next
  // currentLocationComplete starts it again.
  manager.stopUpdatingLocation();
  if (locations.empty()) {
    return;
  }
  const fnd::Location& location = locations.back();
  // The difference is taken without its sign, so a fix dated 15 seconds or more ahead of the clock
  // is refused like one that old.
  if (std::fabs(location.timestamp - fnd::Clock::now()) >= kStaleFixSeconds) {
    return;
  }
  KRCoordinate2D coordinate{location.latitude, location.longitude};
  // When the conversion fails, the unconverted GPS position is used for everything that follows.
  if (const auto converted = convertCoordinate(coordinate)) {
    coordinate = *converted;
  }
  KRLogger::instance()->log(QString::asprintf("%.8f:%.8f", coordinate.latitude, coordinate.longitude));
  // Analytics gets the position as the receiver gave it; the address search, the account state and
  // the report use the converted one.
  clients::AnalyticsClient::shared().setLocation(location.latitude, location.longitude);
  // Stored before the search starts, because onReGeocodeSearchDone reads it through
  // coordinateString().
  coordinate2D_ = coordinate;

  clients::MapReGeocodeSearchRequest request;
  request.latitude = static_cast<float>(coordinate.latitude);
  request.longitude = static_cast<float>(coordinate.longitude);
  request.radius = 500;
  request.requireExtension = true;
  request.searchType = 6;
  search_->reGeocodeSearch(request);
}

void KRLocationManager::onReGeocodeSearchDone(const clients::MapReGeocodeSearchRequest& /*request*/,
                                              const clients::MapReGeocodeSearchResponse& response) {
  // Without a city the earlier names, places and account state stay as they were, although
  // coordinate2D_ already holds the new position.
  if (response.city.isEmpty()) {
    answerAll(KRLocationResultNoCity);
    return;
  }
  city_ = removeAdministrativeWords(response.city);
  province_ = removeAdministrativeWords(response.province);
  // The address is built from the full names, while city_ and province_ keep only the shortened
  // ones.
  detailAddr_ = response.city + response.district + response.township;
  if (!response.pois.empty()) {
    pois_ = response.pois;
    place_ = response.pois.front().name;
  } else {
    // Cleared so that places from an earlier position do not stay beside the new address.
    pois_.reset();
    place_.reset();
  }
  auto info = KRUserInfo::shareInfo();
  info->setMy_location(coordinateString());
  info->setMy_city(province_ + QLatin1Char(':') + city_);
  info->archiveToDisk();
  reportLocation();
  // Answered last, so callbacks find the fields and the account state already updated. The report
  // has only been started by then; isReporting() tells whether it is still running.
  answerAll(KRLocationResultSuccess);
}

void KRLocationManager::reportLocation() {
  // A position within one degree of zero on both axes counts as not set, since KRCoordinate2D
  // starts at 0,0. Latitude 0.5 with longitude 30 is still reported.
  if (std::fabs(coordinate2D_.latitude) < 1 && std::fabs(coordinate2D_.longitude) < 1) {
    return;
  }
  if (province_.isEmpty() || city_.isEmpty()) {
    return;
  }
  const QJsonObject params{{QStringLiteral("location"), coordinateString()},
                           {QStringLiteral("city"), province_ + QLatin1Char(':') + city_}};
  report_ = KRHttpApi::apiLoverLocation(params, QStringLiteral("POST"))
                ->requestWithSuccess([](const QJsonValue&) {}, [](const fnd::Error&, const std::optional<QJsonValue>&,
                                                                  bool* handled) { *handled = true; });
}

bool KRLocationManager::isReporting() const {
  // report_ does not keep the operation alive, so one that has already been destroyed counts as no
  // longer reporting.
  const auto operation = report_.lock();
  return operation && !operation->isFinished();
}
