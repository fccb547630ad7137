/*
 * Turns a service message into a database row and a row back into a message model. The row keeps
 * the whole message as JSON text and copies a few fields into columns; the model is rebuilt from
 * that text, then given the id and read state from the row. Both directions accept the same set of
 * types, so a new type has to be added to each.
 */
#include "Classes/community/services/OMBird+Message.h"

#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/shell/helpers/NSDictionary+JSON.h"
#include "Classes/shell/helpers/NSString+JSON.h"

namespace OMBird_Message {

namespace {

bool isStoredType(qint64 type) { return (type >= 1 && type <= 3) || type == 100 || type == 1000; }

// A NULL column reads back as null or nil; any stored number marks the notice appealed.
bool holdsNumber(const QJsonValue& v) { return v.isDouble(); }

}  // namespace

std::shared_ptr<OMBird> initWithDictionary(const QJsonValue& message) {
  if (!message.isObject()) {
    return nullptr;
  }
  const QJsonObject object = message.toObject();
  const QJsonValue type = object.value(QLatin1StringView("msg_to_type"));
  if (!isStoredType(fnd::integerValueOf(type))) {
    return nullptr;
  }
  const std::optional<QString> text = NSDictionary_JSON::toJSONString(object);
  if (!text) {
    return nullptr;
  }
  auto row = std::make_shared<OMBird>();
  // A new row starts unread, whatever the message says.
  row->setIs_read(QJsonValue(0));
  row->setType(QJsonValue(fnd::integerValueOf(type)));
  row->setCreate_timestamp(object.value(QLatin1StringView("create_timestamp")));
  // A missing or non-object parent reads as an empty object, so the id is then undefined rather
  // than an error.
  row->setMsg_to_id(object.value(QLatin1StringView("msg_to_content")).toObject().value(QLatin1StringView("id")));
  row->setMsg_content_id(
      object.value(QLatin1StringView("msg_content_detail")).toObject().value(QLatin1StringView("id")));
  row->setContent(*text);
  return row;
}

std::shared_ptr<OMRestMessage> toMessageModel(const OMBird& row) {
  const qint64 type = fnd::integerValueOf(row.type());
  const std::optional<QJsonObject> object = NSString_JSON::toDicationary(row.content().toString());
  std::shared_ptr<OMRestMessage> model;
  if (type >= 1 && type <= 3) {
    if (!object) {
      return nullptr;
    }
    model = std::make_shared<OMRestUserMessage>(*object);
  } else if (type == 100) {
    QJsonObject detail = object ? object->value(QLatin1StringView("msg_detail")).toObject() : QJsonObject();
    // The notice model is built from the nested msg_detail, so the outer time and type are copied
    // into it; otherwise they would be lost. Unreadable text still gives a notice, built from an
    // empty object.
    if (object) {
      detail.insert(QLatin1StringView("create_timestamp"), object->value(QLatin1StringView("create_timestamp")));
      detail.insert(QLatin1StringView("msg_to_type"), object->value(QLatin1StringView("msg_to_type")));
    }
    auto notice = std::make_shared<OMRestSystemMessage>(detail);
    notice->setIs_handled(holdsNumber(row.msg_content_id()));
    model = notice;
  } else if (type == 1000) {
    if (!object) {
      return nullptr;
    }
    auto broadcast = std::make_shared<OMRestBroadMessage>(*object);
    broadcast->setIs_handled(holdsNumber(row.msg_content_id()));
    model = broadcast;
  } else {
    return nullptr;
  }
  model->setId(row.id());
  model->setIs_read(row.is_read());
  return model;
}

}  // namespace OMBird_Message
