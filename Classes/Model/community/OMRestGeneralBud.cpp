/*
 * Builds a row of the user's own replies, taking the text and target from the JSON but the author
 * from the signed-in user passed in. The owner ids come from that author, and the row's kind is
 * derived from whether it names a bud.
 */
#include "Classes/Model/community/OMRestGeneralBud.h"

FND_DEFINE_MODEL(OMRestGeneralBud, KRRestfulModel, OMRestGeneralBud_FIELDS)

OMRestGeneralBud::OMRestGeneralBud(const QJsonValue& dictionary, const std::shared_ptr<OMRestUser>& signedIn) {
  readDeclaredFields(staticClassInfo(), dictionary.toObject());
  setUser(fnd::detail::copyOf(signedIn));
  if (user()) {
    setOwner_lover_id(user()->tarno_lover_id());
    setOwner_user_id(user()->id());
  }
}

std::shared_ptr<OMRestGeneralBud> OMRestGeneralBud::initWithDictionary(const QJsonValue& dictionary,
                                                                       const std::shared_ptr<OMRestUser>& signedIn) {
  return dictionary.isObject() ? std::make_shared<OMRestGeneralBud>(dictionary, signedIn) : nullptr;
}

// Only a missing or null id makes a bud: a to_comment_id of 15 gives 3, and so would 0.
unsigned OMRestGeneralBud::entity_resource_type() const {
  return to_comment_id().isUndefined() || to_comment_id().isNull() ? 2 : 3;
}

bool OMRestGeneralBud::hasImage() const {
  const qint64 kind = fnd::integerValueOf(resource_type());
  return kind == 1 || kind == 2;
}
