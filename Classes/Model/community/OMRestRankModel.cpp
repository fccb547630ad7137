/*
 * Reads a rank row from JSON and derives its avatar address, placeholder and name colour. The
 * derived values are computed on each call from the stored host, path and gender.
 */
#include "Classes/Model/community/OMRestRankModel.h"

#include "Classes/Model/KRRestResource.h"

FND_DEFINE_MODEL(OMRestRankModel, KRRestfulModel, OMRestRankModel_FIELDS)

OMRestRankModel::OMRestRankModel(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

std::shared_ptr<OMRestRankModel> OMRestRankModel::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestRankModel>(dictionary) : nullptr;
}

std::optional<QUrl> OMRestRankModel::getURL() const {
  const QString h = KRAddressPart(avatar_host()).value_or(QString());
  const QString p = KRAddressPart(avatar_path()).value_or(QString());
  if (h.isEmpty() || p.isEmpty()) {
    return std::nullopt;
  }
  return QUrl(QStringLiteral("http://%1/%2").arg(h, p));
}

// Only gender 1 selects the boy's picture; every other number takes the girl's, and userTextColor
// follows the same rule so that the two agree.
QString OMRestRankModel::defaultHeadImage() const {
  return fnd::integerValueOf(gender()) == 1 ? QStringLiteral("kCommonBoyDefaultHeadImage")
                                            : QStringLiteral("kCommonGirlDefaultHeadImage");
}

QString OMRestRankModel::userTextColor() const {
  return fnd::integerValueOf(gender()) == 1 ? QStringLiteral("kBoyColor") : QStringLiteral("kGirlColor");
}
