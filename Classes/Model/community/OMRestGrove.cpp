/*
 * Reads a board from JSON together with its latest tree, and forms the address of its picture. The
 * tree is a nested model, so it is built by its own factory after the plain fields.
 */
#include "Classes/Model/community/OMRestGrove.h"

#include "Classes/Model/KRRestResource.h"
#include "Classes/Model/community/OMRestTree.h"

FND_DEFINE_MODEL(OMRestGrove, KRRestfulModel, OMRestGrove_FIELDS)

OMRestGrove::OMRestGrove(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  setLatest_post(OMRestTree::initWithDictionary(object.value(QLatin1StringView("latest_post"))));
}

std::shared_ptr<OMRestGrove> OMRestGrove::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestGrove>(dictionary) : nullptr;
}

// Both parts are replaced in one arg call, so a percent sequence inside the host or the path is
// not taken for a placeholder.
std::optional<QUrl> OMRestGrove::getURL() const {
  const auto h = KRAddressPart(head_pic_host());
  const auto p = KRAddressPart(head_pic_path());
  if (!h || !p) {
    return std::nullopt;
  }
  return QUrl(QStringLiteral("http://%1/%2").arg(*h, *p));
}
