#include "Classes/account/KRPendingSignOut.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/NSURLRequest+Extension.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/NSDictionary+JSON.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/NSString+JSON.h"
#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/UserDefaults.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>

namespace KRPendingSignOut {
namespace {

const QString kToken = QStringLiteral("access_token");
const QString kUser = QStringLiteral("user_id");
const QString kSettings = QStringLiteral("settings");
const QString kCleared = QStringLiteral("cleared");
// The service refused the token before the lock was cleared: the clear waits for the account's next session.
const QString kAwaitsSession = QStringLiteral("awaits_session");
const QString kSignOutEvent = QStringLiteral("4_settings_click_logout");

constexpr double kFirstRetrySeconds = 2;
constexpr double kLongestRetrySeconds = 120;

// Bumped by every new process (and test): answers of an earlier one are not this road's any more.
int generation = 0;
bool inFlight = false;
double retryDelay = kFirstRetrySeconds;

// The settings the service keeps for me, with the lock off and the switches as this phone has them.
QString settingsWithoutLock(const KRUserInfo& info) {
  QJsonObject settings =
      info.user_settings().isEmpty() ? QJsonObject() : NSString_JSON::toDicationary(info.user_settings()).value_or(QJsonObject());
  settings.insert(QStringLiteral("passcode"), QStringLiteral(""));
  settings.insert(QStringLiteral("show_quote"), info.quoteEnable() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.insert(QStringLiteral("sound_effect"), info.soundEffectEnable() ? QStringLiteral("1") : QStringLiteral("0"));
  settings.insert(QStringLiteral("sunshine"), QString::number(info.sunshineBoyEnable()));
  return NSDictionary_JSON::toJSONString(settings).value_or(QStringLiteral("{}"));
}

// A request of the signed-out account: its own token, not the one the state may hold by now.
std::shared_ptr<KRHttpApi> callFor(const QJsonObject& pending, const QString& method, const QString& path,
                                   QJsonObject params) {
  const auto client = KRHttpClient::client_API();
  params.insert(kToken, pending.value(kToken).toString());
  params.insert(QStringLiteral("udid"), KRHttpClient::udid());
  net::URLRequest request = client->net::HttpClient::requestWithMethod(method, path, params);
  NSURLRequest_Extension::setParams(request, QString::fromUtf8(QJsonDocument(params).toJson(QJsonDocument::Compact)));
  NSURLRequest_Extension::setRequestTime(request, fnd::Clock::now());
  return std::make_shared<KRHttpApi>(request);
}

QJsonArray stored() { return KRUserInfo::shareInfo()->pendingSignOuts(); }

void store(const QJsonArray& records) {
  const auto info = KRUserInfo::shareInfo();
  info->setPendingSignOuts(records);
  info->archiveToDisk();
}

bool awaitsSession(const QJsonValue& record) { return record.toObject().value(kAwaitsSession).toBool(); }

// The record that was sent, changed or dropped, if it is still there.
void updateSent(const QJsonObject& sent, const std::optional<QJsonObject>& now) {
  QJsonArray records = stored();
  const auto at = std::find(records.begin(), records.end(), QJsonValue(sent));
  if (at == records.end()) return;
  const auto index = at - records.begin();
  if (now) {
    records.replace(index, *now);
  } else {
    records.removeAt(index);
  }
  store(records);
}

std::optional<QJsonObject> firstToSend() {
  const QJsonArray records = stored();
  const auto at = std::find_if_not(records.begin(), records.end(), awaitsSession);
  if (at == records.end()) return std::nullopt;
  return at->toObject();
}

std::optional<QString> userOf(const KRUserInfo& info) {
  return info.me() ? NSString_Extension::decimalID(info.me()->id()) : std::nullopt;
}

bool awaitsSessionOf(const QJsonValue& record, const std::optional<QString>& user) {
  return user && awaitsSession(record) && NSString_Extension::decimalID(record.toObject().value(kUser)) == user;
}

std::optional<QJsonObject> awaitingFor(const KRUserInfo& info) {
  const auto user = userOf(info);
  const QJsonArray records = info.pendingSignOuts();
  const auto at = std::find_if(records.begin(), records.end(),
                               [&user](const QJsonValue& r) { return awaitsSessionOf(r, user); });
  if (at == records.end()) return std::nullopt;
  return at->toObject();
}

// Every clear this account still owed: one that reached the service serves them all.
void dropAwaitingFor(const std::optional<QString>& user) {
  QJsonArray records = stored();
  const auto size = records.size();
  for (auto i = size - 1; i >= 0; --i) {
    if (awaitsSessionOf(records.at(i), user)) records.removeAt(i);
  }
  if (records.size() != size) store(records);
}

void step();

void later() {
  const int asked = generation;
  const double delay = retryDelay;
  retryDelay = std::min(retryDelay * 2, kLongestRetrySeconds);
  fnd::RunLoop::main().postAfter(delay, [asked] {
    if (asked == generation) step();
  });
}

void next() {
  retryDelay = kFirstRetrySeconds;
  step();
}

void step() {
  if (inFlight) return;
  const auto first = firstToSend();
  if (!first) return;
  const QJsonObject pending = *first;
  const auto user = NSString_Extension::decimalID(pending.value(kUser));
  if (pending.value(kToken).toString().isEmpty() || !user) {
    // Nothing it could be sent with.
    updateSent(pending, std::nullopt);
    next();
    return;
  }
  inFlight = true;
  const int asked = generation;
  // Every failure stays out of the central handler: the user has left this account already.
  if (!pending.value(kCleared).toBool()) {
    callFor(pending, QStringLiteral("PUT"), QStringLiteral("/api/v2/user/%1/settings/").arg(*user),
            {{kSettings, pending.value(kSettings).toString()}})
        ->requestWithSuccess(
            [asked, pending](const QJsonValue&) {
              if (asked != generation) return;
              inFlight = false;
              QJsonObject cleared = pending;
              cleared.insert(kCleared, true);
              updateSent(pending, cleared);
              next();
            },
            [asked, pending](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
              if (handled) *handled = true;
              if (asked != generation) return;
              inFlight = false;
              if (error.userInfo.value(fnd::kStringEncodingErrorKey).toInt() == 401) {
                // The token is refused: the session is over already and nothing sent with it can succeed. The
                // lock stays on the service until the account signs in again and clears it with its new session.
                KRLOG(4, "UI", "the lock's clear was refused: the session had ended");
                QJsonObject awaiting = pending;
                awaiting.remove(kToken);
                awaiting.insert(kAwaitsSession, true);
                updateSent(pending, awaiting);
                next();
                return;
              }
              KRLOG(4, "UI", "the lock's clear failed (%1 %2); tried again later", error.domain, error.code);
              later();
            });
    return;
  }
  callFor(pending, QStringLiteral("POST"), QStringLiteral("/api/v2/account/signout/"), {})
      ->requestWithSuccess(
          [asked, pending](const QJsonValue&) {
            if (asked != generation) return;
            clients::AnalyticsClient::shared().event(kSignOutEvent, QStringLiteral("success"));
            inFlight = false;
            updateSent(pending, std::nullopt);
            next();
          },
          [asked, pending](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            if (handled) *handled = true;
            if (asked != generation) return;
            inFlight = false;
            if (error.domain == fnd::kURLErrorDomain) {
              // Not heard: the session may still be alive on the service.
              later();
              return;
            }
            // Answered, even with a refusal: the service has ended the session or never had it.
            clients::AnalyticsClient::shared().event(kSignOutEvent, QStringLiteral("failed"));
            updateSent(pending, std::nullopt);
            next();
          });
}

}  // namespace

bool record(KRUserInfo& info) {
  const auto user = userOf(info);
  if (!info.isValidity() || !user) return false;
  if (isPendingFor(info)) return true;
  QJsonArray records = info.pendingSignOuts();
  records.append(QJsonObject{{kToken, info.access_token()}, {kUser, *user}, {kSettings, settingsWithoutLock(info)}});
  info.setPendingSignOuts(records);
  info.archiveToDisk();
  return true;
}

bool isPendingFor(const KRUserInfo& info) {
  if (info.access_token().isEmpty()) return false;
  const QJsonArray records = info.pendingSignOuts();
  return std::any_of(records.begin(), records.end(), [&info](const QJsonValue& r) {
    return r.toObject().value(kToken).toString() == info.access_token();
  });
}

bool isPending() { return firstToSend().has_value(); }

bool owesClearFor(const KRUserInfo& info) { return awaitingFor(info).has_value(); }

void clearWithNewSession(KRUserInfo& info, std::function<void()> then) {
  const auto awaiting = awaitingFor(info);
  if (!awaiting || info.access_token().isEmpty()) {
    if (then) then();
    return;
  }
  QJsonObject withSession = *awaiting;
  withSession.insert(kToken, info.access_token());
  const auto user = userOf(info);
  // Only the clear: the session it is sent with is the one the user has just opened.
  callFor(withSession, QStringLiteral("PUT"), QStringLiteral("/api/v2/user/%1/settings/").arg(*user),
          {{kSettings, awaiting->value(kSettings).toString()}})
      ->requestWithSuccess(
          [user, then](const QJsonValue&) {
            dropAwaitingFor(user);
            if (then) then();
          },
          [then](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
            // Kept for the next try; what the service says of this session is the central handler's to judge.
            if (handled && error.userInfo.value(fnd::kStringEncodingErrorKey).toInt() != 401) *handled = true;
            KRLOG(4, "UI", "the lock's clear failed again (%1 %2)", error.domain, error.code);
            if (then) then();
          });
}

void settledFor(const KRUserInfo& info) {
  // The service now holds the settings this phone sent, lock included: nothing of an older clear is owed.
  dropAwaitingFor(userOf(info));
}

void resume() { step(); }

void resetForTests() {
  ++generation;
  inFlight = false;
  retryDelay = kFirstRetrySeconds;
}

}  // namespace KRPendingSignOut
