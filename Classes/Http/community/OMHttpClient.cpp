/*
 * Prepares requests for the community service and runs its report dialog. The configured host list
 * decides whether a client is legal, and only a legal one adds the token, tag and device fields in
 * `requestWithMethod`. `reportResource` goes from the sheet's choice through `OMHttpApi` back to
 * the shared client, and shows the result as a toast.
 */
#include "Classes/Http/community/OMHttpClient.h"

#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include <QJsonArray>

namespace {

const QString kSection = QStringLiteral("community_service");

}  // namespace

OMHttpClient::OMHttpClient(const QString& domain, bool isHttps)
    : KRServiceClient(domain, isHttps, isLegalDomain(domain)) {}

QStringList OMHttpClient::domainArray() {
  // Configuration is read on the first call only; later changes to the host list are not seen
  // while the process runs.
  static const QStringList hosts = [] {
    QStringList out;
    for (const auto& host : KRAppConfiguration::value(kSection, QStringLiteral("hosts")).toArray()) {
      out.append(host.toString());
    }
    return out;
  }();
  return hosts;
}

bool OMHttpClient::isLegalDomain(const QString& host) {
  // A configured entry that is not a string ends up in the list as an empty one, so an empty host
  // has to be refused before the search.
  return !host.isEmpty() && domainArray().contains(host, Qt::CaseSensitive);
}

std::shared_ptr<OMHttpClient> OMHttpClient::client_API() {
  // The first configured host is the one used, so the order of the list matters. With no hosts the
  // domain is empty, the client is not legal, and its requests carry the caller's parameters
  // unchanged.
  static const std::shared_ptr<OMHttpClient> client = std::make_shared<OMHttpClient>(
      domainArray().value(0), KRAppConfiguration::string(kSection, QStringLiteral("scheme")) == QLatin1String("https"));
  return client;
}

QString OMHttpClient::udkeyForUdid(const QString& udid) {
  const QString salt = KRAppConfiguration::string(kSection, QStringLiteral("request_salt"));
  return NSString_Encryption::md5(QStringLiteral("omela:%1_%2").arg(salt, udid)).left(6);
}

net::URLRequest OMHttpClient::requestWithMethod(const QString& method, const QString& path,
                                                const std::optional<QJsonObject>& parameters) const {
  if (!isLegal()) {
    return recordedRequest(method, path, parameters);
  }
  QJsonObject params = withAccessToken(parameters);
  // Inserted after the caller's parameters, so a `via` supplied by the caller is replaced; the
  // same holds for the two device fields below.
  params.insert(QStringLiteral("via"), QStringLiteral("korrin"));
  // Only an exact "POST" is a write here; the service checks udkey on those alone.
  if (method == QLatin1String("POST")) {
    const QString udid = KRHttpClient::udid();
    params.insert(QStringLiteral("udid"), udid);
    params.insert(QStringLiteral("udkey"), udkeyForUdid(udid));
  }
  return recordedRequest(method, path, params);
}

void OMHttpClient::reportResource(int entityResourceType, const QJsonValue& id, bool withTitle) {
  const QStringList reasons = {QStringLiteral("广告信息"), QStringLiteral("情色话题"), QStringLiteral("人身攻击"),
                               QStringLiteral("无关内容")};
  auto sheet = std::make_shared<ui::ActionSheet>(withTitle ? QStringLiteral("举报树芽，请长按相关树芽") : QString(),
                                                 QStringLiteral("取消"), QString(), reasons);
  UIView_Extension::showWithCompletionHandler(sheet, [reasons, entityResourceType, id](int index) {
    // Any index that names no reason, such as one for cancelling, ends here without a report.
    if (index < 0 || index >= reasons.size()) {
      return;
    }
    // The button text itself is both the analytics label and the reason sent to the service, so
    // rewording a button changes both.
    const QString reason = reasons.at(index);
    KRHttpHooks::event(QStringLiteral("4_omela_report"), reason);
    KRToast::showStatusWithString(QStringLiteral("举报中..."));
    OMHttpApi::apiReportResourceWithData(
        {{"accused_type", QString::number(entityResourceType)}, {"accused_obj_id", id}, {"reason", reason}})
        ->requestWithSuccess([](const QJsonValue&) { KRToast::showSuccessWithString(QStringLiteral("举报成功")); },
                             [](const fnd::Error&, const std::optional<QJsonValue>&, bool* handled) {
                               *handled = true;
                               KRToast::showErrorWithString(QStringLiteral("举报失败"));
                             });
  });
}
