/*
 * Reads a reply notification and builds the two items it links: what was replied to and the reply
 * itself. The message type decides their classes, tree and bud for 1, bud and sub-bud for 2. The
 * name, colour and summary getters then work on those items through their common entity interface,
 * so they return empty text when no reply was built.
 */
#include "Classes/Model/community/OMRestUserMessage.h"

#include "Classes/Model/KRRestResource.h"
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestTree.h"

FND_DEFINE_MODEL(OMRestUserMessage, OMRestMessage, OMRestUserMessage_FIELDS)

namespace {

QJsonValue idOf(const QJsonValue& item) { return item.toObject().value(QLatin1StringView("id")); }

// The post travels beside the items in the message, not inside them, so its id, title and owners
// are copied onto the bud by hand.
void takePost(OMRestBud& bud, const QJsonObject& post) {
  bud.setTo_post_id(post.value(QLatin1StringView("id")));
  bud.setPost_title(post.value(QLatin1StringView("title")));
  bud.setPost_owner_lover_id(post.value(QLatin1StringView("owner_lover_id")));
  bud.setPost_owner_user_id(post.value(QLatin1StringView("owner_user_id")));
}

}  // namespace

OMRestUserMessage::OMRestUserMessage(const QJsonValue& dictionary) : OMRestMessage(dictionary) {
  const QJsonObject object = dictionary.toObject();
  readDeclaredFields(staticClassInfo(), object);
  const QJsonValue toContent = object.value(QLatin1StringView("msg_to_content"));
  const QJsonValue detail = object.value(QLatin1StringView("msg_content_detail"));
  // Both ids come from the raw JSON, so they are set even when the type is neither 1 nor 2 and no
  // items are built.
  setMsg_to_id(idOf(toContent));
  setMsg_content_id(idOf(detail));
  // This must run before the type is read below: a 3 becomes 2 and takes the bud branch, where
  // otherwise it would match neither.
  if (fnd::integerValueOf(msg_to_type()) == 3) {
    setMsg_to_type(QJsonValue(2));
  }
  const QJsonObject post = object.value(QLatin1StringView("post")).toObject();
  const qint64 type = fnd::integerValueOf(msg_to_type());
  if (type == 1) {
    setMsg_to_content(OMRestTree::initWithDictionary(toContent));
    auto bud = OMRestBud::initWithDictionary(detail);
    // A detail that yields no bud leaves the reply item null, and takePost needs a real bud.
    if (bud) {
      takePost(*bud, post);
    }
    setMsg_content_detail(bud);
  } else if (type == 2) {
    auto bud = OMRestBud::initWithDictionary(toContent);
    if (bud) {
      takePost(*bud, post);
    }
    setMsg_to_content(bud);
    setMsg_content_detail(OMRestSubBud::initWithDictionary(detail));
  }
}

const OMRestEntityProtocol* OMRestUserMessage::reply() const {
  // The field is typed as a plain model, so the cast crosses to the entity interface; it gives
  // null for a missing item or one that is no entity.
  return dynamic_cast<const OMRestEntityProtocol*>(msg_content_detail().get());
}

QString OMRestUserMessage::fullUsername() const { return reply() ? reply()->fullUsername() : QString(); }

QString OMRestUserMessage::userTextColor() const { return reply() ? reply()->userTextColor() : QString(); }

QString OMRestUserMessage::defaultHeadImage() const { return reply() ? reply()->defaultHeadImage() : QString(); }

QString OMRestUserMessage::msg_to_summary() const {
  // The item's actual class is tested instead of the type number, so a null item simply falls
  // through to the empty text.
  if (const auto tree = std::dynamic_pointer_cast<OMRestTree>(msg_to_content())) {
    return KRAddressPart(tree->summary()).value_or(QString());
  }
  if (const auto bud = std::dynamic_pointer_cast<OMRestBud>(msg_to_content())) {
    return KRAddressPart(bud->content()).value_or(QString());
  }
  return {};
}

QString OMRestUserMessage::msg_summary() const {
  return reply() ? KRAddressPart(reply()->entityContent()).value_or(QString()) : QString();
}
