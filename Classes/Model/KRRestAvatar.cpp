#include "Classes/Model/KRRestAvatar.h"

#include "Classes/Model/KRRestResource.h"

FND_DEFINE_MODEL(KRRestAvatar, KRRestfulModel, KRRestAvatar_FIELDS)

KRRestAvatar::KRRestAvatar(const QJsonValue& dictionary) {
  if (dictionary.isObject()) {
    readDeclaredFields(staticClassInfo(), dictionary.toObject());
  }
}

std::optional<QUrl> KRRestAvatar::getURL() const {
  const auto h = KRAddressPart(host());
  const auto p = KRAddressPart(path());
  if (!h || !p) {
    return std::nullopt;
  }
  return QUrl(QStringLiteral("http://%1/%2").arg(*h, *p));
}

void KRRestAvatar::encodeWithCoder(fnd::KeyedArchiver& coder) const { encodeDeclaredFields(coder, staticClassInfo()); }

void KRRestAvatar::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
