#include "Classes/Model/community/OMRestBanner.h"

#include "Classes/Model/KRRestResource.h"

FND_DEFINE_MODEL(OMRestBanner, KRRestfulModel, OMRestBanner_FIELDS)

OMRestBanner::OMRestBanner(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  const QJsonValue post = object.value(QLatin1StringView("post"));
  if (post.isObject()) {
    setPost_id(post.toObject().value(QLatin1StringView("id")));
  }
}

std::shared_ptr<OMRestBanner> OMRestBanner::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestBanner>(dictionary) : nullptr;
}

std::optional<QUrl> OMRestBanner::getURL() const {
  const auto h = KRAddressPart(image_host());
  const auto p = KRAddressPart(image_path());
  if (!h || !p) {
    return std::nullopt;
  }
  return QUrl(QStringLiteral("http://%1/%2").arg(*h, *p));
}
