#pragma once

#include "Platform/Clients/IM/IMMessage.h"

#include <QString>

#include <memory>
#include <vector>

namespace clients {

class IMMessageStore;

// The one-to-one conversation with a chatter (a user id, never a group), read from the signed-in user's
// message store. Made by IMClient; it answers nothing once that user signed off. Main thread.
class IMConversation final {
 public:
  IMConversation(QString chatter, std::weak_ptr<IMMessageStore> store);

  [[nodiscard]] const QString& chatter() const { return chatter_; }
  [[nodiscard]] int unreadMessagesCount() const;
  // Up to count messages older than the timestamp (ms; <= 0 from the newest), oldest first. They are also
  // put before the loaded messages.
  std::vector<std::shared_ptr<IMMessage>> loadNumbersOfMessages(int count, qint64 before);
  // What the loads so far gave, oldest first.
  [[nodiscard]] const std::vector<std::shared_ptr<IMMessage>>& loadedMessages() const { return loaded_; }
  bool markAllMessagesAsRead(bool read);
  bool removeMessage(const QString& messageId);
  bool removeAllMessages();

 private:
  QString chatter_;
  std::weak_ptr<IMMessageStore> store_;
  std::vector<std::shared_ptr<IMMessage>> loaded_;
};

}  // namespace clients
