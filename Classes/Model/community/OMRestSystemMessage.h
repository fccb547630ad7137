#pragma once

#include "Classes/Model/community/OMRestMessage.h"

#define OMRestSystemMessage_FIELDS(F)                 \
  F(BOOL, bool, is_handled, setIs_handled, "")        \
  F(JSON, QJsonValue, title, setTitle, "title")       \
  F(JSON, QJsonValue, content, setContent, "content") \
  F(JSON, QJsonValue, url, setUrl, "url")

// A system notice, which the user may appeal.
class OMRestSystemMessage : public OMRestMessage {
  FND_MODEL(OMRestSystemMessage, OMRestSystemMessage_FIELDS)

  OMRestSystemMessage() = default;
  explicit OMRestSystemMessage(const QJsonValue& dictionary);
};

// A broadcast; screens treat it as a notice.
class OMRestBroadMessage final : public OMRestSystemMessage {
  FND_MODEL(OMRestBroadMessage, FND_NO_FIELDS)

  OMRestBroadMessage() = default;
  explicit OMRestBroadMessage(const QJsonValue& dictionary) : OMRestSystemMessage(dictionary) {}
};
