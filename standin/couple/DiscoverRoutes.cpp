// The daily companion page's data: the service's weather card, the festivals ahead and the films on now, each
// with a page of the couple service's own. Festival dates count from the service's today.
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

namespace standin {

using namespace couple_routes;

void registerDiscoverRoutes(CoupleService& couple) {
  auto& s = couple.service();
  s.addRoute("GET", "/api/v2/sunshine/all/", withClient(couple, [&couple](const Call&) {
               const QString base = QStringLiteral("http://%1").arg(couple.hostAndPort());
               const QDate today = QDateTime::fromSecsSinceEpoch(CoupleService::nowSeconds()).date();
               const auto festival = [&](int days, const QString& desc) {
                 return QJsonObject{{QStringLiteral("date"), today.addDays(days).toString(QStringLiteral("yyyy-MM-dd"))},
                                    {QStringLiteral("desc"), desc},
                                    {QStringLiteral("url"), base + QStringLiteral("/web/companion")}};
               };
               const auto film = [&](int id, const QString& title, const QString& grade, const QString& actors) {
                 return QJsonObject{{QStringLiteral("title"), title},
                                    {QStringLiteral("subtitle"), QStringLiteral("上映日期 2014-02-14")},
                                    {QStringLiteral("grade"), grade},
                                    {QStringLiteral("actors"), actors},
                                    {QStringLiteral("image"), QStringLiteral("%1/web/pictures/poster-%2.jpg").arg(base).arg(id)},
                                    {QStringLiteral("url"), QStringLiteral("%1/web/film/%2").arg(base).arg(id)},
                                    {QStringLiteral("desc"), QStringLiteral("两个人的一次相遇，一段说不完的话。")}};
               };
               const QJsonObject weather{
                   {QStringLiteral("citynamecn"), QStringLiteral("北京")},
                   {QStringLiteral("cityId"), 101010100},
                   {QStringLiteral("temp"), 21},
                   {QStringLiteral("condition"), QStringLiteral("晴")},
                   {QStringLiteral("icon"), QStringLiteral("w0")},
                   {QStringLiteral("url"), base + QStringLiteral("/web/companion")},
                   {QStringLiteral("aqi"), QJsonObject{{QStringLiteral("AQI"), 42}, {QStringLiteral("qualityLevel"), QStringLiteral("优")}}}};
               return Reply::ok(QJsonObject{
                   {QStringLiteral("weather"), weather},
                   {QStringLiteral("festivals"),
                    QJsonArray{festival(3, QStringLiteral("情人节")), festival(40, QStringLiteral("七夕"))}},
                   {QStringLiteral("movies"),
                    QJsonArray{film(1, QStringLiteral("爱在黎明破晓前"), QStringLiteral("豆瓣评分 8.7"), QStringLiteral("主演 伊桑")),
                               film(2, QStringLiteral("怦然心动"), QStringLiteral("豆瓣评分 9.1"), QStringLiteral("主演 玛德琳"))}}});
             }));
}

}  // namespace standin
