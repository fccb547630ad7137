/*
 * Turns a topic's JSON into a tree and turns a tree back into request parameters or into a first
 * floor. The constructor reads the declared fields first, then fills by hand those that need
 * conversion or come from nested objects. The author and the grove supply the owner ids that
 * toApiParam and toFirstBud later pass on.
 */
#include "Classes/Model/community/OMRestTree.h"

#include "Classes/Model/community/OMRestBud.h"

FND_DEFINE_MODEL(OMRestTree, KRRestfulModel, OMRestTree_FIELDS)

namespace {

// The platform's truth value of a JSON value: numbers other than 0, true, and texts such as "1" or "YES".
bool truthOf(const QJsonValue& v) {
  if (v.isBool()) {
    return v.toBool();
  }
  if (v.isString()) {
    const QString t = v.toString().trimmed();
    // Only the first letter counts, so "true" and "Yes" pass here, while "1" and "0" fall through
    // to the integer test below.
    if (!t.isEmpty() && QStringLiteral("YyTt").contains(t.front())) {
      return true;
    }
  }
  // The second test catches fractions: 0.5 may have the integer value 0 but still counts as true.
  return fnd::integerValueOf(v) != 0 || (v.isDouble() && v.toDouble() != 0);
}

// Leaves out undefined and null only; an empty text or a 0 is still sent.
void putIfSet(QJsonObject& params, QLatin1StringView key, const QJsonValue& v) {
  if (!v.isUndefined() && !v.isNull()) {
    params.insert(key, v);
  }
}

}  // namespace

OMRestTree::OMRestTree(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  setIsCollected(truthOf(object.value(QLatin1StringView("in_collection"))));
  setIsNew(truthOf(object.value(QLatin1StringView("is_new"))));
  setBlock(OMRestGrove::initWithDictionary(object.value(QLatin1StringView("block"))));
  setUser(OMRestAuthorOf(object.value(QLatin1StringView("user"))));
  // The photo list depends on resource_type(), so this must follow readDeclaredFields.
  setResource(OMRestImage::photosOf(object.value(QLatin1StringView("resource")), resource_type()));
  if (user()) {
    setOwner_lover_id(user()->tarno_lover_id());
    setOwner_user_id(user()->id());
  }
  if (block()) {
    setOwner_block_id(block()->id());
  }
}

std::shared_ptr<OMRestTree> OMRestTree::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestTree>(dictionary) : nullptr;
}

std::optional<QJsonObject> OMRestTree::toApiParam() const {
  QJsonObject params;
  putIfSet(params, QLatin1StringView("title"), title());
  putIfSet(params, QLatin1StringView("owner_block_id"), owner_block_id());
  putIfSet(params, QLatin1StringView("content"), content());
  putIfSet(params, QLatin1StringView("post_resource_type"), resource_type());
  // A refusal from the picture step discards the whole parameter set, so callers must check the
  // result before sending.
  if (!OMRestImage::addPictureParams(resource(), resource_type(), params)) {
    return std::nullopt;
  }
  return params;
}

std::shared_ptr<OMRestBud> OMRestTree::toFirstBud() const {
  auto bud = std::make_shared<OMRestBud>();
  bud->setResource_type(resource_type());
  bud->setOwner_lover_id(owner_lover_id());
  bud->setOwner_user_id(owner_user_id());
  bud->setContent(content());
  // The user and each photo are copied, so changing the floor leaves the tree as it was.
  bud->setUser(fnd::detail::copyOf(user()));
  bud->setCreate_timestamp(create_timestamp());
  bud->setTo_post_id(id());
  bud->setLevel(QJsonValue(-1));
  std::vector<std::shared_ptr<OMRestImage>> photos;
  for (const auto& photo : resource()) {
    photos.push_back(fnd::detail::copyOf(photo));
  }
  bud->setResource(std::move(photos));
  return bud;
}

QString OMRestTree::levelStr() const { return gender() == 1 ? QStringLiteral("树爸爸") : QStringLiteral("树妈妈"); }

QString OMRestTree::bud_count() const {
  // A count of 3 gives "3"; 0, a negative or a missing count gives the blank.
  const qint64 n = fnd::integerValueOf(comments_count());
  return n >= 1 ? QString::number(n) : QStringLiteral(" ");
}

bool OMRestTree::hasImage() const {
  const qint64 kind = fnd::integerValueOf(resource_type());
  return kind == 1 || kind == 2;
}

int OMRestTree::imageCount() const { return hasImage() ? int(resource().size()) : 0; }
