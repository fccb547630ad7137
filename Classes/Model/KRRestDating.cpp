#include "Classes/Model/KRRestDating.h"

#include <QHash>

FND_DEFINE_MODEL(KRRestDating, KRRestfulModel, KRRestDating_FIELDS)

KRRestDating::KRRestDating(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

QString KRRestDating::translateTheme() const {
  static const QHash<QString, QString> names{
      {QStringLiteral("1"), QStringLiteral("吃饭")},  {QStringLiteral("2"), QStringLiteral("电影")},
      {QStringLiteral("3"), QStringLiteral("运动")},  {QStringLiteral("4"), QStringLiteral("购物")},
      {QStringLiteral("5"), QStringLiteral("旅游")},  {QStringLiteral("6"), QStringLiteral("下厨")},
      {QStringLiteral("7"), QStringLiteral("出游")},  {QStringLiteral("8"), QStringLiteral("K歌")},
      {QStringLiteral("9"), QStringLiteral("展览")},  {QStringLiteral("10"), QStringLiteral("自习")},
      {QStringLiteral("11"), QStringLiteral("羞羞")}, {QStringLiteral("0"), QStringLiteral("其他")},
  };
  if (!theme().isString()) {
    return QString();
  }
  QStringList kept;
  for (const QString& piece : theme().toString().split(QLatin1Char(','))) {
    const auto it = names.constFind(piece);
    if (it != names.constEnd()) {
      kept.append(*it);
    }
  }
  return kept.join(QLatin1Char(','));
}

QJsonObject KRRestDating::toUpdateApiParam() const {
  QJsonObject p;
  if (!id().isUndefined()) {
    p.insert(QLatin1StringView("dating_id"), id());
  }
  if (!content().isUndefined()) {
    p.insert(QLatin1StringView("content"), content());
  }
  return p;
}
