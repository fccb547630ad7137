#include "Classes/community/OMRestUser.h"

FND_DEFINE_MODEL(OMRestUser, KRRestfulModel, OMRestUser_FIELDS)

OMRestUser::OMRestUser(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  const QJsonValue avatarValue = object.value(QLatin1StringView("avatar"));
  if (avatarValue.isObject()) {
    setAvatar(std::make_shared<OMRestAvatar>(avatarValue));
  }
}

std::shared_ptr<OMRestUser> OMRestUser::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestUser>(dictionary) : nullptr;
}

QString OMRestUser::fullUsername() const {
  const auto text = [](const QJsonValue& v) { return KRAddressPart(v).value_or(QString()); };
  return QStringLiteral("%1·%2").arg(text(prefix()), text(suffix()));
}

QString OMRestUser::defaultHeadImage() const {
  return isMale() ? QStringLiteral("kCommonBoyDefaultHeadImage") : QStringLiteral("kCommonGirlDefaultHeadImage");
}

QString OMRestUser::ownerIcon() const {
  return isMale() ? QStringLiteral("community_post_host_boy") : QStringLiteral("community_post_host_girl");
}

QString OMRestUser::userTextColor() const {
  return isMale() ? QStringLiteral("kBoyColor") : QStringLiteral("kGirlColor");
}
