#pragma once

#include "Classes/Model/KRRestfulModel.h"

#include <memory>

#define OMRestMessage_FIELDS(F)                                                  \
  F(BOOL, bool, fold, setFold, "")                                               \
  F(JSON, QJsonValue, msg_to_type, setMsg_to_type, "msg_to_type")                \
  F(JSON, QJsonValue, is_read, setIs_read, "is_read")                            \
  F(JSON, QJsonValue, create_timestamp, setCreate_timestamp, "create_timestamp") \
  F(JSON, QJsonValue, id, setId, "")

// A community notification as screens and cards use it; `id` is the stored row's, never the service's.
class OMRestMessage : public KRRestfulModel {
  FND_MODEL(OMRestMessage, OMRestMessage_FIELDS)

  // Folded until a detail screen opens it.
  OMRestMessage() { setFold(true); }
  explicit OMRestMessage(const QJsonValue& dictionary);

  [[nodiscard]] bool isFold() const { return fold(); }
  // Skin key of the message's text colour: dimmer once read.
  [[nodiscard]] QString contentColor() const;
};
