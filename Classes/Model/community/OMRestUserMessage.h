#pragma once

#include "Classes/Model/community/OMRestMessage.h"

#include <QUrl>

#include <optional>

class OMRestEntityProtocol;

#define OMRestUserMessage_FIELDS(F)                                        \
  F(JSON, QJsonValue, owner_user_id, setOwner_user_id, "owner_user_id")    \
  F(JSON, QJsonValue, msg_to_user_id, setMsg_to_user_id, "msg_to_user_id") \
  F(JSON, QJsonValue, msg_to_id, setMsg_to_id, "")                         \
  F(JSON, QJsonValue, msg_content_id, setMsg_content_id, "")               \
  F(JSON, QJsonValue, msg_level, setMsg_level, "msg_level")                \
  F(JSON, QJsonValue, owner_lover_id, setOwner_lover_id, "owner_lover_id") \
  F(OBJECT, KRRestfulModel, msg_to_content, setMsg_to_content, "")         \
  F(OBJECT, KRRestfulModel, msg_content_detail, setMsg_content_detail, "")

// A reply to the user's tree (type 1) or inside the user's bud (type 2; a reply to a sub-bud is read as 2).
// The replied-to item is a tree or a bud, the reply a bud or a sub-bud.
class OMRestUserMessage final : public OMRestMessage {
  FND_MODEL(OMRestUserMessage, OMRestUserMessage_FIELDS)

  OMRestUserMessage() = default;
  explicit OMRestUserMessage(const QJsonValue& dictionary);

  // The replier's name, name colour key, placeholder key and avatar; empty without a reply item.
  [[nodiscard]] QString fullUsername() const;
  [[nodiscard]] QString userTextColor() const;
  [[nodiscard]] QString defaultHeadImage() const;
  // Defined with the community services, as the user's (Classes/community/services/OMRestLooks.cpp).
  [[nodiscard]] std::optional<QUrl> avatarURL() const;
  // The replied-to item's text: a tree's summary, a bud's content.
  [[nodiscard]] QString msg_to_summary() const;
  [[nodiscard]] QString msg_summary() const;

 private:
  [[nodiscard]] const OMRestEntityProtocol* reply() const;
};
