#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/URLRequest.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "Classes/Http/ApiErrorProtocol.h"

#include <functional>
#include <memory>
#include <optional>

// The service a call belongs to: the domain its server errors carry, its time-out and the handler it reports
// unclaimed failures to (read when the failure happens, so a handler registered later is used).
struct KRServiceRoad {
  QString errorDomain;
  double timeoutInterval = 30.0;
  std::function<ApiErrorHandlerClass()> handler;
};

// One call of the couple service: a builder below makes it, requestWithSuccess sends it. The reply
// envelope's `data` goes to the success callback; every failure becomes an error object and reaches the
// failure callback, and unless that callback claims it (sets the flag), the registered error handler.
// Callbacks run on the main thread.
class KRHttpApi final : public std::enable_shared_from_this<KRHttpApi> {
 public:
  using Success = std::function<void(const QJsonValue& data)>;
  using Failure = std::function<void(const fnd::Error& error, const std::optional<QJsonValue>& json, bool* handled)>;

  static constexpr double kTimeoutInterval = 30.0;

  explicit KRHttpApi(net::URLRequest request);
  KRHttpApi(net::URLRequest request, KRServiceRoad road);
  // A call that cannot be made (a required id was missing or malformed): sending it reports a failure.
  [[nodiscard]] static std::shared_ptr<KRHttpApi> unbuildable(const QString& reason);
  [[nodiscard]] static std::shared_ptr<KRHttpApi> unbuildable(const QString& reason, KRServiceRoad road);
  // The couple service's road.
  [[nodiscard]] static KRServiceRoad coupleRoad();

  // Answers the started operation, or nothing for a call that cannot be made.
  std::shared_ptr<net::HttpOperation> requestWithSuccess(Success success, Failure failure);

  [[nodiscard]] const std::optional<net::URLRequest>& request() const { return request_; }
  void setRequest(const net::URLRequest& request) { request_ = request; }
  [[nodiscard]] const QString& path_schema() const { return path_schema_; }
  void setPath_schema(const QString& schema) { path_schema_ = schema; }
  [[nodiscard]] static QString pathSchemaForPath(const QString& path);

  // The endpoint table.
  static std::shared_ptr<KRHttpApi> apiSignUpWithThirdAccount(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiSignUpWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiSignOut();
  static std::shared_ptr<KRHttpApi> apiChangePassword(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiForgetPassword(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiChangeEmail(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiCheckEmail(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiSendActivateEmail(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiBindThirdAccount(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiUnbindThirdAccount(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiThirdAccountComplete(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiThirdAccountSignup(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiLoverLocation(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiAuth();
  static std::shared_ptr<KRHttpApi> apiAuthWithGrandType(const QString& grantType = QString());
  static std::shared_ptr<KRHttpApi> apiAuthWithThirdAccount(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiLoverWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiUserProfileWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiUserWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiUserShowOff();
  static std::shared_ptr<KRHttpApi> apiThirdAccountsList();
  static std::shared_ptr<KRHttpApi> apiNoteTipsWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiNoteSingleWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiNoteCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiCommentSingleWithData(const QJsonObject& data, const QString& method,
                                                             const QJsonValue& noteID);
  static std::shared_ptr<KRHttpApi> apiCommentCollectionWithData(const QJsonObject& data, const QJsonValue& noteID);
  static std::shared_ptr<KRHttpApi> apiFavoriteSingleWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiFavoriteCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiFeedCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiMessageCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiQuoteCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiCouldSettingsWithData(const QJsonObject& data, const QString& method,
                                                             const QString& type);
  // type: 3 delta pages, 2 full pages, anything else the state.
  static std::shared_ptr<KRHttpApi> apiSyncWithData(const QJsonObject& data, int type);
  static std::shared_ptr<KRHttpApi> apiAppCommend();
  static std::shared_ptr<KRHttpApi> apiAppPluginWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiAdImageWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiWeatherCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiMojiWeatherCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiReportDeviceWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiSunshineBoyWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiQRNoteSaveWithCode(const QString& code);
  static std::shared_ptr<KRHttpApi> apiRetryImRegisterWithID(const QJsonValue& userID);
  static std::shared_ptr<KRHttpApi> apiDatingWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiDevicePushWithData(const QJsonObject& data);

  // One percent-encoded path segment; nothing for "", "." and "..".
  [[nodiscard]] static std::optional<QString> pathSegment(const QString& value);

 private:
  explicit KRHttpApi(KRServiceRoad road) : road_(std::move(road)) {}
  void succeeded(const net::URLRequest& request, const net::URLResponse& response, const QJsonValue& json,
                 const Success& success, const Failure& failure);
  void failed(const net::URLRequest& request, const std::optional<net::URLResponse>& response,
              const fnd::Error& transportError, const std::optional<QJsonValue>& json, const Failure& failure);

  std::optional<net::URLRequest> request_;
  QString path_schema_;
  QString unbuildableReason_;
  KRServiceRoad road_;
};
