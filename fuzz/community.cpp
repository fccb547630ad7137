// The community's JSON-to-model entry points, and what lists, cards' copies, messages and sending do with them.
#include "Classes/Model/community/OMRestAvatar.h"
#include "Classes/Model/community/OMRestBanner.h"
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestGeneralBud.h"
#include "Classes/Model/community/OMRestLover.h"
#include "Classes/Model/community/OMRestRankModel.h"
#include "Classes/Model/community/OMRestScore.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/services/OMBird+Message.h"
#include "Platform/Foundation/KeyedArchiver.h"
#include "Platform/Foundation/KeyedUnarchiver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// Null is a legal argument: the initWithDictionary factories and toFirstBud may give no model, and
// that counts as a valid outcome.
void exercise(const std::shared_ptr<KRRestfulModel>& model) {
  if (!model) return;
  (void)model->toDictionary();
  const QJsonObject json = model->toJSONObject();
  (void)model->description();
  // A card keeps a copy: it must carry every field.
  const auto copy = std::static_pointer_cast<KRRestfulModel>(model->copyWithZone());
  if (copy->toJSONObject() != json) std::abort();
}

void entity(const OMRestEntityProtocol& item) {
  (void)item.fullUsername();
  (void)item.avatarURL();
  (void)item.userTextColor();
  (void)item.entity_resource_type();
}

void fromValue(const QJsonValue& value) {
  if (auto tree = OMRestTree::initWithDictionary(value)) {
    exercise(tree);
    entity(*tree);
    (void)tree->toApiParam();
    (void)tree->bud_count();
    (void)tree->levelStr();
    if (tree->imageCount() > int(tree->resource().size())) std::abort();
    exercise(tree->toFirstBud());
  }
  if (auto bud = OMRestBud::initWithDictionary(value)) {
    exercise(bud);
    entity(*bud);
    (void)bud->toApiParam();
    (void)bud->levelStr();
    (void)bud->levelColor();
    // A reply belongs to the bud that holds it, whatever its own JSON said: under a bud with id 7,
    // to_comment_id must read 7.
    for (const auto& sub : bud->sub_comments()) {
      if (sub->to_comment_id() != bud->id()) std::abort();
      (void)sub->toApiParam();
    }
  }
  auto me = std::make_shared<OMRestUser>(value);
  exercise(me);
  exercise(OMRestGeneralBud::initWithDictionary(value, me));
  exercise(OMRestGrove::initWithDictionary(value));
  exercise(OMRestBanner::initWithDictionary(value));
  exercise(OMRestRankModel::initWithDictionary(value));
  exercise(std::make_shared<OMRestScore>(value));
  auto couple = OMRestLover::initWithDictionary(value);
  exercise(couple);
  if (couple) {
    (void)couple->maleFullname();
    (void)fnd::KeyedUnarchiver::unarchiveObjectWithData<OMRestLover>(
        fnd::KeyedArchiver::archivedDataWithRootObject(*couple));
  }
  // The constructor is run on values of other kinds by its neighbours' example, but here the
  // archive round trip is demanded for objects alone. Unlike the couple above, whose unarchived
  // copy is thrown away, the avatar must come back with an equal dictionary.
  if (value.isObject()) {
    auto avatar = std::make_shared<OMRestAvatar>(value);
    const auto back = fnd::KeyedUnarchiver::unarchiveObjectWithData<OMRestAvatar>(
        fnd::KeyedArchiver::archivedDataWithRootObject(*avatar));
    if (!back || back->toDictionary() != avatar->toDictionary()) std::abort();
  }

  // A message as the message centre stores it, and back as screens read it.
  if (auto row = OMBird_Message::initWithDictionary(value)) {
    // Gives the row a fixed id, as it has not been through a database that would assign one.
    row->setId(QJsonValue(1));
    auto model = OMBird_Message::toMessageModel(*row);
    const qint64 type = fnd::integerValueOf(row->type());
    // Types 1, 2 and 3 may give no model; another type, such as 0 or 4, that gives none aborts.
    if (!model && type != 1 && type != 2 && type != 3) std::abort();  // notices and broadcasts always read back
    if (model) {
      exercise(model);
      (void)model->contentColor();
      if (auto reply = std::dynamic_pointer_cast<OMRestUserMessage>(model)) {
        // A row whose msg_to_type is 3 must not come back as a user message; models of other
        // classes are not held to this.
        if (fnd::integerValueOf(reply->msg_to_type()) == 3) std::abort();
        (void)reply->msg_to_summary();
        (void)reply->msg_summary();
        (void)reply->fullUsername();
      }
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // The initializer of a function static runs once, on the first input, so the filter is in place
  // before the first parse and is not set again.
  static const bool quiet = [] {
    QLoggingCategory::setFilterRules(QStringLiteral("korrin.json.warning=false"));
    return true;
  }();
  (void)quiet;
  const QJsonDocument document = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
  if (document.isObject()) {
    fromValue(document.object());
  } else if (document.isArray()) {
    // Elements are passed one by one, so numbers, strings, null and nested arrays reach the models
    // too, which a top-level object cannot offer. Text that does not parse gives a null document,
    // takes neither branch and ends as a normal run.
    for (const QJsonValue& v : document.array()) {
      fromValue(v);
    }
  }
  return 0;
}
