/*
 * Builds the requests of the couple service, sends them and sorts each reply into success or
 * failure. An endpoint method picks a verb and a path, fills in the id the path may need and goes
 * through build, or ends in unbuildable when that id is absent. requestWithSuccess starts the
 * operation; a JSON reply goes to succeeded, which passes a non-zero ret on to failed, where
 * transport errors arrive too. Ids and credentials are read from KRUserInfo while a call is being
 * built, so the account must be loaded before the endpoint method runs.
 */
#include "Classes/Http/KRHttpApi.h"

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/KRLogRedaction.h"
#include "Classes/Http/NSURLRequest+Extension.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Platform/Net/JSONRequestOperation.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QRegularExpression>

#include <cmath>

using NSString_Extension::decimalID;

namespace {

const QString kGET = QStringLiteral("GET");
const QString kPOST = QStringLiteral("POST");

// make_shared matters here: requestWithSuccess calls shared_from_this, which throws when no
// shared_ptr owns the object. The request is complete on return, including whatever the client
// adds to the parameters.
std::shared_ptr<KRHttpApi> build(const QString& method, const QString& path, const QJsonObject& data) {
  return std::make_shared<KRHttpApi>(KRHttpClient::client_API()->requestWithMethod(method, path, data));
}

// Takes the object by value, so the caller's data stays as it was. insert replaces an existing
// key, so configuration wins over a client_id or client_secret already in data.
QJsonObject withClientKeys(QJsonObject data) {
  data.insert(QStringLiteral("client_id"), KRAppConfiguration::clientId());
  data.insert(QStringLiteral("client_secret"), KRAppConfiguration::clientSecret());
  return data;
}

// Empty when there is no current user or decimalID rejects the id; withID turns that into an
// unbuildable call. The id is fixed into the path at build time, so a call kept across an account
// change still names the earlier user.
std::optional<QString> meID() {
  const auto& me = KRUserInfo::shareInfo()->me();
  return me ? decimalID(me->id()) : std::nullopt;
}

std::optional<QString> coupleID() {
  const auto& lover = KRUserInfo::shareInfo()->lover();
  return lover ? decimalID(lover->id()) : std::nullopt;
}

// A path with one id filled in, or the call that cannot be made.
std::shared_ptr<KRHttpApi> withID(const std::optional<QString>& id, const char* missing, const QString& method,
                                  const QString& pattern, const QJsonObject& data) {
  if (!id) {
    return KRHttpApi::unbuildable(QLatin1String(missing));
  }
  // With id 42, the pattern "/api/v2/user/%1/stats/" becomes "/api/v2/user/42/stats/".
  return build(method, pattern.arg(*id), data);
}

// Renders a value for the log: objects and arrays as one-line JSON, strings without quotes. Null
// and undefined are caught first because their variant would print as an empty string.
QString jsonText(const QJsonValue& value) {
  if (value.isObject()) {
    return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  if (value.isArray()) {
    return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
  }
  if (value.isNull() || value.isUndefined()) {
    return QStringLiteral("(null)");
  }
  return value.toVariant().toString();
}

// The description is filled in last because chained arg calls rescan the text: a percent sequence
// inside it would otherwise be taken for a place marker. The result reads like: Error Domain=D
// Code=5 "text".
QString errorText(const fnd::Error& error) {
  // The user info is left out: it holds the failing URL, token and all.
  return QStringLiteral("Error Domain=%1 Code=%2 \"%3\"")
      .arg(error.domain)
      .arg(error.code)
      .arg(KRLogRedaction::redactText(error.localizedDescription()));
}

}  // namespace

KRServiceRoad KRHttpApi::coupleRoad() {
  return {kKRServerErrorDomain, kTimeoutInterval, [] { return KRHttpClient::client_API()->errorHandlerClass(); }};
}

KRHttpApi::KRHttpApi(net::URLRequest request) : KRHttpApi(std::move(request), coupleRoad()) {}

// The body reads road_, not road, since the parameter has already been moved from. The time-out
// and the path schema must be dealt with before request is moved into request_. The schema is
// computed just once here; setRequest does not refresh it, so a caller that swaps in a different
// path has to call setPath_schema as well.
KRHttpApi::KRHttpApi(net::URLRequest request, KRServiceRoad road) : road_(std::move(road)) {
  request.setTimeoutInterval(road_.timeoutInterval);
  path_schema_ = pathSchemaForPath(request.url().path(QUrl::FullyEncoded));
  request_ = std::move(request);
}

std::shared_ptr<KRHttpApi> KRHttpApi::unbuildable(const QString& reason) { return unbuildable(reason, coupleRoad()); }

// Leaves request_ empty, which is the mark requestWithSuccess tests for, and keeps the reason as
// the text of the later error. Callers thus get a usable object instead of a null pointer and need
// no check of their own.
std::shared_ptr<KRHttpApi> KRHttpApi::unbuildable(const QString& reason, KRServiceRoad road) {
  KRLOG(4, "download", QStringLiteral("%1"), reason);
  // The constructor that takes just a road is private, so make_shared cannot reach it and new is
  // used instead.
  auto api = std::shared_ptr<KRHttpApi>(new KRHttpApi(std::move(road)));
  api->unbuildableReason_ = reason;
  return api;
}

// Replaces numbers that directly follow a slash, so that calls differing by id share one analytics
// label. "/api/v2/user/42/profile/" becomes "/api/v2/user/id/profile/"; the 2 of "v2" stays
// because a letter precedes it.
QString KRHttpApi::pathSchemaForPath(const QString& path) {
  static const QRegularExpression digitsAfterSlash(QStringLiteral("(?<=/)\\d+"));
  QString schema = path;
  schema.replace(digitsAfterSlash, QStringLiteral("id"));
  return schema;
}

// Encodes free text so that it stays within one segment: "a/b" becomes "a%2Fb". Dots are not
// encoded, so "." and ".." would keep their meaning as path steps, and an empty value would leave
// two slashes in a row; these are refused instead.
std::optional<QString> KRHttpApi::pathSegment(const QString& value) {
  if (value.isEmpty() || value == QLatin1String(".") || value == QLatin1String("..")) {
    return std::nullopt;
  }
  return QString::fromLatin1(QUrl::toPercentEncoding(value, "-._~"));
}

// The object must be owned by a shared_ptr when this is called. Every call makes a new operation
// from the stored request, so the same object can be sent again. Either callback may be empty.
std::shared_ptr<net::HttpOperation> KRHttpApi::requestWithSuccess(Success success, Failure failure) {
  if (!request_) {
    // Nothing to send; the caller still hears back once, and the central handler stays out of it.
    fnd::Error error;
    error.domain = road_.errorDomain;
    error.code = 0;
    // The reason given to unbuildable, such as "note_id_requried", becomes the error's
    // description.
    error.userInfo.insert(fnd::kLocalizedDescriptionKey, unbuildableReason_);
    net::HttpOperation::enqueueOnMainThread([self = shared_from_this(), failure = std::move(failure), error] {
      if (failure) {
        // The callback expects a flag it can write through, so it gets a local one; its value is
        // not read afterwards.
        bool handled = false;
        failure(error, std::nullopt, &handled);
      }
    });
    return nullptr;
  }
  // Captured by both callbacks, self keeps this object, with its road and schema, alive until the
  // operation lets go of them, even if the caller drops its own pointer at once.
  auto self = shared_from_this();
  auto operation = net::JSONRequestOperation::JSONRequestOperationWithRequest(
      *request_,
      [self, success, failure](const net::URLRequest& request, const net::URLResponse& response,
                               const QJsonValue& json) { self->succeeded(request, response, json, success, failure); },
      [self, failure](const net::URLRequest& request, const std::optional<net::URLResponse>& response,
                      const fnd::Error& error, const std::optional<QJsonValue>& json) {
        // Reached when the operation itself reports failure. The response is absent if no HTTP
        // reply came, and json is absent if there was no body to hand over.
        self->failed(request, response, error, json, failure);
      });
  operation->start();
  return operation;
}

// Decides whether a delivered JSON reply is a real success by looking at ret in its envelope, then
// unwraps data for the caller.
void KRHttpApi::succeeded(const net::URLRequest& request, const net::URLResponse& response, const QJsonValue& json,
                          const Success& success, const Failure& failure) {
  const QJsonValue ret = json.isObject() ? json.toObject().value(QStringLiteral("ret")) : QJsonValue::Undefined;
  // A missing or null ret counts as success, as does 0 or the string "0". A ret of 12 or "12"
  // converts to 12 and takes the failure route.
  if (!ret.isUndefined() && !ret.isNull() && ret.toVariant().toLongLong() != 0) {
    // The service said no inside a 2xx reply: that is a failure, whatever the status.
    failed(request, response, fnd::Error{}, json, failure);
    return;
  }
  const QJsonValue data = json.isObject() ? json.toObject().value(QStringLiteral("data")) : QJsonValue::Undefined;
  // The success line is costly to build for large replies; skip it when it would not print.
  if ((KRLogger::instance()->level() & 1) != 0) {
    KRLOG(1, "UI", QStringLiteral("%1"),
          QStringLiteral("%1 [%2]\nparams %3 \nreturn data %4")
              .arg(KRLogRedaction::redactURL(request.url()), request.httpMethod(),
                   KRLogRedaction::redactText(NSURLRequest_Extension::params(request)),
                   jsonText(KRLogRedaction::redactJSON(data))));
  }
  if (success) {
    // An absent data reaches the caller as JSON null, so the callback sees one "nothing" value and
    // need not test for undefined. A reply that is not an object also ends up here as null.
    success(data.isUndefined() ? QJsonValue(QJsonValue::Null) : data);
  }
  KRHttpHooks::event(QStringLiteral("4_api_success"), request.url().host() + path_schema_);
}

// Common end of every sent call that did not succeed. With a response, the error is rebuilt from
// the HTTP status and the envelope; without one, the transport error is passed on unchanged. After
// that come the callback and the road's handler, in an order that depends on the status.
void KRHttpApi::failed(const net::URLRequest& request, const std::optional<net::URLResponse>& response,
                       const fnd::Error& transportError, const std::optional<QJsonValue>& json,
                       const Failure& failure) {
  KRLOG(4, "download", QStringLiteral("%1"),
        QStringLiteral("%1 error [%2] \nparams %3\n%4 %5")
            .arg(KRLogRedaction::redactURL(request.url()), request.httpMethod(),
                 KRLogRedaction::redactText(NSURLRequest_Extension::params(request)),
                 response ? QStringLiteral("HTTP %1").arg(response->statusCode) : errorText(transportError),
                 json ? jsonText(KRLogRedaction::redactJSON(*json)) : QStringLiteral("(null)")));
  fnd::Error error = transportError;
  // A reply of {"ret": 12, "msg": "x"} gives the road's domain, code 12 and the description "x".
  // If the body is missing or is not an object, reply is empty, so the code is 0 and no
  // description is set.
  if (response) {
    const QJsonObject reply = json && json->isObject() ? json->toObject() : QJsonObject();
    error = fnd::Error{};
    error.domain = road_.errorDomain;
    error.code = reply.value(QStringLiteral("ret")).toVariant().toLongLong();
    if (reply.value(QStringLiteral("msg")).isString()) {
      error.userInfo.insert(fnd::kLocalizedDescriptionKey, reply.value(QStringLiteral("msg")).toString());
    }
    // The HTTP status travels under kStringEncodingErrorKey, whatever that key's name suggests;
    // code that wants the status must read it there, as the error's code holds ret.
    error.userInfo.insert(fnd::kStringEncodingErrorKey, response->statusCode);
    error.userInfo.insert(fnd::kURLErrorFailingURLErrorKey, request.url());
  }
  // Both tests count: calling an empty std::function throws, and the function itself may answer
  // null. The handler is fetched once, before the failure callback runs, so a handler changed by
  // that callback takes effect from the next failure.
  const ApiErrorHandlerClass handler = road_.handler ? road_.handler() : nullptr;
  const QString label = request.url().host() + path_schema_;

  // For a 401 the order is reversed: the handler learns of the lost authorisation first and the
  // callback cannot hold it back, because its flag is ignored here. The early return keeps
  // handleError from reporting the same failure a second time.
  if (response && response->statusCode == 401) {
    KRHttpHooks::event(QStringLiteral("4_api_success"), label);
    if (handler) {
      handler->handleAuthFailed(error, &request);
    }
    if (failure) {
      bool handled = false;
      failure(error, json, &handled);
    }
    return;
  }
  // Starts as false, so a call without a failure callback, or with one that leaves the flag alone,
  // goes on to the shared handler. A callback that shows the error itself must set the flag.
  bool handled = false;
  if (failure) {
    failure(error, json, &handled);
  }
  if (!handled && handler) {
    handler->handleError(error);
  }
  // Sends the code and the label as one text, for example "12 " followed by host and schema. The
  // label is substituted last because an encoded path may contain percent signs.
  KRHttpHooks::event(QStringLiteral("4_api_fail"), QStringLiteral("%1 %2").arg(error.code).arg(label));
}

// ---- The endpoint table ----

std::shared_ptr<KRHttpApi> KRHttpApi::apiSignUpWithThirdAccount(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/thirdaccount/signup/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiSignUpWithData(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/signup/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiSignOut() {
  return build(kPOST, QStringLiteral("/api/v2/account/signout/"), {});
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiChangePassword(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/change_password/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiForgetPassword(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/send_forget_email/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiChangeEmail(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/change_email/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiCheckEmail(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/check_email/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiSendActivateEmail(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/send_activate_email/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiBindThirdAccount(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/thirdaccount/bind/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiUnbindThirdAccount(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/thirdaccount/unbind/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiThirdAccountComplete(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/thirdaccount/complete/"), data);
}

// Posts to the same path as apiSignUpWithThirdAccount, so a change to that endpoint has to be made
// in both.
std::shared_ptr<KRHttpApi> KRHttpApi::apiThirdAccountSignup(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/account/thirdaccount/signup/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiLoverLocation(const QJsonObject& data, const QString& method) {
  return build(method, QStringLiteral("/api/v2/location/loverloc/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiAuth() { return apiAuthWithGrandType(QString()); }

// Signs in with what KRUserInfo holds. A null grant type, as passed by apiAuth, means "password".
// A grant other than the two handled below is sent with just the client keys and grant_type.
std::shared_ptr<KRHttpApi> KRHttpApi::apiAuthWithGrandType(const QString& grantType) {
  QJsonObject params = withClientKeys({});
  const QString grant = grantType.isNull() ? QStringLiteral("password") : grantType;
  params.insert(QStringLiteral("grant_type"), grant);
  auto info = KRUserInfo::shareInfo();
  if (grant == QLatin1String("refresh_token")) {
    // A null token is sent as JSON null; building a QJsonValue from a null QString would give an
    // empty string instead.
    params.insert(QStringLiteral("refresh_token"),
                  info->refresh_token().isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(info->refresh_token()));
  } else if (grant == QLatin1String("password")) {
    // Email, gender and password are each left out when unset, so the service sees a missing key
    // rather than a null.
    if (info->me()) {
      const QJsonValue email = info->me()->email();
      const QJsonValue gender = info->me()->gender();
      if (!email.isUndefined() && !email.isNull()) {
        params.insert(QStringLiteral("email"), email);
      }
      if (!gender.isUndefined() && !gender.isNull()) {
        params.insert(QStringLiteral("gender"), gender);
      }
    }
    if (!info->password().isNull()) {
      params.insert(QStringLiteral("password"), info->password());
    }
  }
  return build(kPOST, QStringLiteral("/api/v2/account/signin/"), params);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiAuthWithThirdAccount(const QJsonObject& data) {
  QJsonObject params = withClientKeys(data);
  // Inserted after the caller's data, so a grant_type already in it is replaced.
  params.insert(QStringLiteral("grant_type"), QStringLiteral("thirdlogin"));
  return build(kPOST, QStringLiteral("/api/v2/account/signin/"), params);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiLoverWithData(const QJsonObject& data, const QString& method) {
  return withID(coupleID(), "lover_id_requried", method, QStringLiteral("/api/v2/lover/%1/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiUserProfileWithData(const QJsonObject& data, const QString& method) {
  return withID(meID(), "user_id_requried", method, QStringLiteral("/api/v2/user/%1/profile/"), data);
}

// The id is taken from data for the path, and data is still sent whole, with its id key included.
std::shared_ptr<KRHttpApi> KRHttpApi::apiUserWithData(const QJsonObject& data, const QString& method) {
  return withID(decimalID(data.value(QStringLiteral("id"))), "id_requried", method, QStringLiteral("/api/v2/user/%1/"),
                data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiUserShowOff() {
  return withID(meID(), "user_id_requried", kGET, QStringLiteral("/api/v2/user/%1/stats/"), {});
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiThirdAccountsList() {
  return withID(meID(), "user_id_requried", kGET, QStringLiteral("/api/v2/user/%1/thirdaccount/"), {});
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiNoteTipsWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/note/tips/"), data);
}

// Creating a note uses the current user's path, since the note has no id yet; other methods
// address an existing note through the id in data. The method is compared without regard to case,
// so "post" creates too.
std::shared_ptr<KRHttpApi> KRHttpApi::apiNoteSingleWithData(const QJsonObject& data, const QString& method) {
  if (method.compare(kPOST, Qt::CaseInsensitive) == 0) {
    QJsonObject params = data;
    // Works on a copy because data is const; a via_platform_type set by the caller is overwritten.
    params.insert(QStringLiteral("via_platform_type"), QStringLiteral("0"));
    return withID(meID(), "user_id_requried", method, QStringLiteral("/api/v2/user/%1/note/"), params);
  }
  return withID(decimalID(data.value(QStringLiteral("id"))), "note_id_requried", method,
                QStringLiteral("/api/v2/note/%1/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiNoteCollectionWithData(const QJsonObject& data) {
  return withID(coupleID(), "lover_id_requried", kGET, QStringLiteral("/api/v2/lover/%1/note/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiCommentSingleWithData(const QJsonObject& data, const QString& method,
                                                               const QJsonValue& noteID) {
  const auto note = decimalID(noteID);
  // Checked before the comment id, so when both are missing the reported reason is the note's.
  if (!note) {
    return unbuildable(QStringLiteral("note_id_requried"));
  }
  if (method.compare(kPOST, Qt::CaseInsensitive) == 0) {
    return build(method, QStringLiteral("/api/v2/note/%1/comment/").arg(*note), data);
  }
  // The path is filled in two steps. With note 7, the two-argument arg puts "%1" in place of "%2",
  // giving "/api/v2/note/7/comment/%1/", and withID then writes the comment id there. Separate arg
  // calls for the two values would fill the new marker too early.
  return withID(decimalID(data.value(QStringLiteral("id"))), "comment_id_requried", method,
                QStringLiteral("/api/v2/note/%1/comment/%2/").arg(*note, QStringLiteral("%1")), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiCommentCollectionWithData(const QJsonObject& data, const QJsonValue& noteID) {
  return withID(decimalID(noteID), "note_id_requried", kGET, QStringLiteral("/api/v2/note/%1/comment/"), data);
}

// Adding a favourite goes through the current user; other methods need the favourite's own id in
// data.
std::shared_ptr<KRHttpApi> KRHttpApi::apiFavoriteSingleWithData(const QJsonObject& data, const QString& method) {
  if (method.compare(kPOST, Qt::CaseInsensitive) == 0) {
    return withID(meID(), "user_id_requried", method, QStringLiteral("/api/v2/user/%1/favorite/"), data);
  }
  return withID(decimalID(data.value(QStringLiteral("id"))), "id_requried", method,
                QStringLiteral("/api/v2/favorite/%1/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiFavoriteCollectionWithData(const QJsonObject& data) {
  return withID(coupleID(), "lover_id_requried", kGET, QStringLiteral("/api/v2/lover/%1/favorite/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiFeedCollectionWithData(const QJsonObject& data) {
  return withID(coupleID(), "lover_id_requried", kGET, QStringLiteral("/api/v3/lover/%1/activity/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiMessageCollectionWithData(const QJsonObject& data) {
  return withID(meID(), "user_id_requried", kGET, QStringLiteral("/api/v3/user/%1/message/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiQuoteCollectionWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/quote"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiCouldSettingsWithData(const QJsonObject& data, const QString& method,
                                                               const QString& type) {
  if (type == QLatin1String("user")) {
    return withID(meID(), "user_id_requried", method, QStringLiteral("/api/v2/user/%1/settings/"), data);
  }
  if (type == QLatin1String("lover")) {
    return withID(coupleID(), "lover_id_requried", method, QStringLiteral("/api/v2/lover/%1/settings/"), data);
  }
  return build(method, QString(), data);
}

// The state call stays under v2 while both page calls use v3, so the version cannot be factored
// out of the paths.
std::shared_ptr<KRHttpApi> KRHttpApi::apiSyncWithData(const QJsonObject& data, int type) {
  switch (type) {
    case 3:
      return build(kGET, QStringLiteral("/api/v3/sync/delta/"), data);
    case 2:
      return build(kGET, QStringLiteral("/api/v3/sync/full/"), data);
    default:
      return build(kGET, QStringLiteral("/api/v2/sync/state/"), data);
  }
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiAppCommend() {
  return build(kGET, QStringLiteral("/api/v2/marketing/apps/"), withClientKeys({}));
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiAppPluginWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/plugin/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiAdImageWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/startup/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiWeatherCollectionWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/weather/cities/"), withClientKeys(data));
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiMojiWeatherCollectionWithData(const QJsonObject& data) {
  return build(kGET, QStringLiteral("/api/v2/weather/moji/cities/"), withClientKeys(data));
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiReportDeviceWithData(const QJsonObject& data, const QString& method) {
  return build(method, QStringLiteral("/api/v2/device/"), withClientKeys(data));
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiSunshineBoyWithData(const QJsonObject& data, const QString& method) {
  return build(method, QStringLiteral("/api/v2/sunshine/all/"), withClientKeys(data));
}

// The code is text rather than a number, so it goes through pathSegment instead of decimalID. A
// code of "a b" is sent as "a%20b".
std::shared_ptr<KRHttpApi> KRHttpApi::apiQRNoteSaveWithCode(const QString& code) {
  const auto segment = pathSegment(code);
  if (!segment) {
    return unbuildable(QStringLiteral("code_requried"));
  }
  return build(kPOST, QStringLiteral("/api/v2/qrcode/qrnote/%1/save/").arg(*segment), {});
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiRetryImRegisterWithID(const QJsonValue& userID) {
  return withID(decimalID(userID), "user_id_requried", kPOST, QStringLiteral("/api/v2/user/%1/im/account/retry/"), {});
}

// Each kind of method finds its id under a different key: GET reads lover_id, POST reads user_id,
// and the rest read dating_id. A DELETE with dating_id 9 goes to "/api/v2/dating/9/". A wrong key
// for the method makes the call unbuildable, even if another id is present.
std::shared_ptr<KRHttpApi> KRHttpApi::apiDatingWithData(const QJsonObject& data, const QString& method) {
  if (method.compare(kGET, Qt::CaseInsensitive) == 0) {
    return withID(decimalID(data.value(QStringLiteral("lover_id"))), "lover_id_requried", method,
                  QStringLiteral("/api/v2/lover/%1/dating/"), data);
  }
  if (method.compare(kPOST, Qt::CaseInsensitive) == 0) {
    return withID(decimalID(data.value(QStringLiteral("user_id"))), "user_id_requried", method,
                  QStringLiteral("/api/v2/user/%1/dating/"), data);
  }
  return withID(decimalID(data.value(QStringLiteral("dating_id"))), "dating_id_requried", method,
                QStringLiteral("/api/v2/dating/%1/"), data);
}

std::shared_ptr<KRHttpApi> KRHttpApi::apiDevicePushWithData(const QJsonObject& data) {
  return build(kPOST, QStringLiteral("/api/v2/device/notify/"), data);
}
