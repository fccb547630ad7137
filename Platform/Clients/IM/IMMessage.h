/*
 * Holds the state of one chat message as plain fields that others fill in and read. The setters
 * check nothing and tie no fields together, so code that changes one flag must set related ones
 * itself. Bodies are held by shared pointer: copying a message copies the pointers, and both
 * copies then show a change made to a body.
 */
#pragma once

#include "Platform/Clients/IM/IMMessageBody.h"

#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace clients {

enum class IMDeliveryState { Sending = 1, Delivered = 2, Failed = 3 };

// One chat message of the messaging service: sender, receiver, time, flags, its bodies and the free `ext`
// dictionary, which the service carries unchanged between the two phones.
class IMMessage final {
 public:
  using Bodies = std::vector<std::shared_ptr<IMMessageBody>>;

  IMMessage() = default;
  // Sets the receiver as both the conversation's chatter and the addressee. Sender, id and
  // timestamp stay empty or 0 until they are set.
  IMMessage(QString receiver, Bodies bodies);

  // IMConversation matches messages by this id when it merges a page or removes one.
  [[nodiscard]] const QString& messageId() const { return messageId_; }
  void setMessageId(const QString& v) { messageId_ = v; }
  [[nodiscard]] const QString& conversationChatter() const { return conversationChatter_; }
  void setConversationChatter(const QString& v) { conversationChatter_ = v; }
  [[nodiscard]] const QString& from() const { return from_; }
  void setFrom(const QString& v) { from_ = v; }
  [[nodiscard]] const QString& to() const { return to_; }
  void setTo(const QString& v) { to_ = v; }
  // Milliseconds since 1970.
  [[nodiscard]] qint64 timestamp() const { return timestamp_; }
  // IMConversation orders its loaded messages by this value, so changing it later does not move a
  // message until the next load sorts again.
  void setTimestamp(qint64 v) { timestamp_ = v; }
  [[nodiscard]] bool isGroup() const { return isGroup_; }
  void setIsGroup(bool v) { isGroup_ = v; }
  [[nodiscard]] bool isRead() const { return isRead_; }
  void setIsRead(bool v) { isRead_ = v; }
  [[nodiscard]] bool isReadAcked() const { return isReadAcked_; }
  void setIsReadAcked(bool v) { isReadAcked_ = v; }
  [[nodiscard]] bool isDeliveredAcked() const { return isDeliveredAcked_; }
  void setIsDeliveredAcked(bool v) { isDeliveredAcked_ = v; }
  [[nodiscard]] IMDeliveryState deliveryState() const { return deliveryState_; }
  void setDeliveryState(IMDeliveryState v) { deliveryState_ = v; }
  [[nodiscard]] bool requireEncryption() const { return requireEncryption_; }
  void setRequireEncryption(bool v) { requireEncryption_ = v; }
  [[nodiscard]] bool isEncryptedOnServer() const { return isEncryptedOnServer_; }
  void setIsEncryptedOnServer(bool v) { isEncryptedOnServer_ = v; }
  [[nodiscard]] bool isAnonymous() const { return isAnonymous_; }
  void setIsAnonymous(bool v) { isAnonymous_ = v; }
  [[nodiscard]] const QString& groupSenderName() const { return groupSenderName_; }
  void setGroupSenderName(const QString& v) { groupSenderName_ = v; }

  [[nodiscard]] const Bodies& messageBodies() const { return bodies_; }
  void setMessageBodies(Bodies bodies) { bodies_ = std::move(bodies); }
  // Gives null for a message without bodies, so callers have to check before use.
  [[nodiscard]] std::shared_ptr<IMMessageBody> firstBody() const { return bodies_.empty() ? nullptr : bodies_.front(); }

  // Nothing when the message has no ext at all (an empty ext is still an ext).
  [[nodiscard]] const std::optional<QJsonObject>& ext() const { return ext_; }
  // Passing nullopt removes the ext, while an empty object sets one that is present but has no
  // keys.
  void setExt(std::optional<QJsonObject> ext) { ext_ = std::move(ext); }

 private:
  QString messageId_;
  QString conversationChatter_;
  QString from_;
  QString to_;
  qint64 timestamp_ = 0;
  bool isGroup_ = false;
  bool isRead_ = false;
  bool isReadAcked_ = false;
  bool isDeliveredAcked_ = false;
  // A new message counts as Sending until someone sets another state; nothing in this class moves
  // it on.
  IMDeliveryState deliveryState_ = IMDeliveryState::Sending;
  bool requireEncryption_ = false;
  bool isEncryptedOnServer_ = false;
  bool isAnonymous_ = false;
  QString groupSenderName_;
  Bodies bodies_;
  std::optional<QJsonObject> ext_;
};

}  // namespace clients
