#pragma once

#include "Classes/Http/KRHttpApi.h"

#include <QJsonObject>
#include <QString>

#include <memory>

// The calls of the community service. Each builder answers a call object of the shared service road
// (`KRHttpApi`) on the community's own road: its requests come from `OMHttpClient::client_API()`, its server
// errors are "OMServerErrorDomain" errors, it gives up after 10 seconds, and unclaimed failures go to the
// handler registered on the community client, else to `KRApiError`. A single-item builder whose "id" is
// missing or not a decimal number answers a call that reports a failure when sent, and sends nothing.
class OMHttpApi final {
 public:
  static constexpr double kTimeoutInterval = 10.0;

  [[nodiscard]] static KRServiceRoad road();

  static std::shared_ptr<KRHttpApi> apiBanner();
  static std::shared_ptr<KRHttpApi> apiGroveCollection();
  static std::shared_ptr<KRHttpApi> apiMessageWithData(const QJsonObject& data);
  // "POST" creates the user, "GET" fetches the profile, any other method changes the user with "id".
  static std::shared_ptr<KRHttpApi> apiUserWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiGroveSingleWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiTreeSingleWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiTreeCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiBudSingleWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiBudCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiSubBudSingleWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiSubBudCollectionWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiCollectTreeWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiReportResourceWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiMyBudWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiMyScoreWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiRankListWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiRecommendWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiAppealWithData(const QJsonObject& data);
  static std::shared_ptr<KRHttpApi> apiPraiseWithData(const QJsonObject& data, const QString& method);
  static std::shared_ptr<KRHttpApi> apiTreeSearchWithData(const QJsonObject& data);
};
