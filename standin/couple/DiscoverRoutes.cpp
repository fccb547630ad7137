// The daily companion page's data: the service's weather card (the reader's city, as on the feed's cover), the
// festivals ahead and the films on now, each with a page of the couple service's own. Festival dates are the
// next ones from the service's today.
#include "standin/couple/CoupleService.h"
#include "standin/couple/RouteHelpers.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <utility>
#include <vector>

namespace standin {

using namespace couple_routes;

void registerDiscoverRoutes(CoupleService& couple) {
  auto& s = couple.service();
  s.addRoute("GET", "/api/v2/sunshine/all/", withClient(couple, [&couple](const Call& call) {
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
               // The reader's city when the call says who reads; a city of the demo's otherwise.
               QString city = QStringLiteral("上海:上海");
               Reply refusal;
               if (const auto me = couple.authenticate(call, refusal)) {
                 if (const auto row = couple.userRow(*me)) {
                   const QString own = row->value(QStringLiteral("city")).toString();
                   if (!own.isEmpty()) city = own;
                 }
               }
               const QJsonObject sky = weatherFor(city);
               const QJsonObject weather{
                   {QStringLiteral("citynamecn"), sky.value(QStringLiteral("citynamecn"))},
                   {QStringLiteral("cityId"), 101020100},
                   {QStringLiteral("temp"), sky.value(QStringLiteral("temp"))},
                   {QStringLiteral("condition"), sky.value(QStringLiteral("condition"))},
                   {QStringLiteral("icon"), QStringLiteral("w0")},
                   {QStringLiteral("url"), base + QStringLiteral("/web/companion")},
                   {QStringLiteral("aqi"), QJsonObject{{QStringLiteral("AQI"), 42}, {QStringLiteral("qualityLevel"), QStringLiteral("优")}}}};
               // The two festivals coming next (today's included), by their fixed dates.
               struct Fixed {
                 int month;
                 int day;
                 const char* name;
               };
               static const Fixed kFestivals[] = {{1, 1, "元旦"},   {2, 14, "情人节"}, {3, 14, "白色情人节"},
                                                  {5, 20, "520"},   {10, 1, "国庆节"}, {12, 24, "平安夜"},
                                                  {12, 25, "圣诞节"}};
               std::vector<std::pair<qint64, QString>> ahead;
               for (const Fixed& f : kFestivals) {
                 QDate date(today.year(), f.month, f.day);
                 if (date < today) date = date.addYears(1);
                 ahead.emplace_back(today.daysTo(date), QString::fromUtf8(f.name));
               }
               std::sort(ahead.begin(), ahead.end());
               QJsonArray festivals;
               for (std::size_t i = 0; i < 2; ++i) festivals.append(festival(int(ahead[i].first), ahead[i].second));
               return Reply::ok(QJsonObject{
                   {QStringLiteral("weather"), weather},
                   {QStringLiteral("festivals"), festivals},
                   {QStringLiteral("movies"),
                    QJsonArray{film(1, QStringLiteral("爱在黎明破晓前"), QStringLiteral("豆瓣评分 8.7"), QStringLiteral("主演 伊桑")),
                               film(2, QStringLiteral("怦然心动"), QStringLiteral("豆瓣评分 9.1"), QStringLiteral("主演 玛德琳"))}}});
             }));
}

}  // namespace standin
