/*
 * Builds a sub-bud from JSON with its author and owner ids, and collects the parameters for
 * sending one. OMRestBud creates these while reading its own list and then sets the parent id on
 * each.
 */
#include "Classes/Model/community/OMRestSubBud.h"

FND_DEFINE_MODEL(OMRestSubBud, KRRestfulModel, OMRestSubBud_FIELDS)

OMRestSubBud::OMRestSubBud(const QJsonValue& dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  setUser(OMRestAuthorOf(object.value(QLatin1StringView("user"))));
  if (user()) {
    setOwner_user_id(user()->id());
    setOwner_lover_id(user()->tarno_lover_id());
  }
}

std::shared_ptr<OMRestSubBud> OMRestSubBud::initWithDictionary(const QJsonValue& dictionary) {
  return dictionary.isObject() ? std::make_shared<OMRestSubBud>(dictionary) : nullptr;
}

// Cannot fail, unlike the bud's version, as no pictures are involved. Unset values leave their key
// out, so to_sub_comment_id appears only when it was set.
QJsonObject OMRestSubBud::toApiParam() const {
  QJsonObject params;
  const auto put = [&params](QLatin1StringView key, const QJsonValue& v) {
    if (!v.isUndefined() && !v.isNull()) {
      params.insert(key, v);
    }
  };
  put(QLatin1StringView("to_comment_id"), to_comment_id());
  put(QLatin1StringView("content"), content());
  put(QLatin1StringView("to_sub_comment_id"), to_sub_comment_id());
  return params;
}
