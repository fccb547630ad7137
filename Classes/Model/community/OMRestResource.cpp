/*
 * Reads and archives a stored picture's fields and forms its address from host and path.
 * OMRestImage calls this constructor and these coder methods before handling its own fields, so
 * they deal only with the fields declared at this level.
 */
#include "Classes/Model/community/OMRestResource.h"

#include "Classes/Model/KRRestResource.h"

FND_DEFINE_MODEL(OMRestResource, KRRestfulModel, OMRestResource_FIELDS)

OMRestResource::OMRestResource(const QJsonValue& dictionary) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
}

// The local path plays no part: a picture that has only a local file gives no address.
std::optional<QUrl> OMRestResource::getURL() const {
  const auto h = KRAddressPart(host());
  const auto p = KRAddressPart(path());
  if (!h || !p) {
    return std::nullopt;
  }
  return QUrl(QStringLiteral("http://%1/%2").arg(*h, *p));
}

// Fields of this class and of a subclass, each only when set.
QJsonObject OMRestResource::toDictionary() const { return writeJsonFields(); }

void OMRestResource::encodeWithCoder(fnd::KeyedArchiver& coder) const {
  encodeDeclaredFields(coder, staticClassInfo());
}

void OMRestResource::initWithCoder(fnd::KeyedUnarchiver& coder) { decodeDeclaredFields(coder, staticClassInfo()); }
