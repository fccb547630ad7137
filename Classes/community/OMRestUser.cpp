/*
 * Reads a community user from JSON and derives its display name, gender test and avatar URL.
 */
#include "Classes/community/OMRestUser.h"

#include "Classes/Model/KRRestResource.h"
#include "Classes/community/OMRestAvatar.h"

FND_DEFINE_MODEL(OMRestUser, KRRestfulModel, OMRestUser_FIELDS)

OMRestUser::OMRestUser(const QJsonValue& dictionary) { readDeclaredFields(staticClassInfo(), dictionary.toObject()); }

QString OMRestUser::fullUsername() const {
  const auto text = [](const QJsonValue& v) { return KRAddressPart(v).value_or(QString()); };
  // Both halves go in with one arg call, so a "%2" inside the prefix stays plain text.
  return QStringLiteral("%1·%2").arg(text(prefix()), text(suffix()));
}

bool OMRestUser::isMale() const { return fnd::integerValueOf(gender()) == 1; }

std::optional<QUrl> OMRestUser::avatarURL() const {
  // An avatar that is not a JSON object gives no URL.
  return avatar().isObject() ? OMRestAvatar(avatar()).getURL() : std::nullopt;
}
