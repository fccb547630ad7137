#pragma once

#include "Platform/Clients/IM/IMMessage.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace fnd {
class SqliteDatabaseQueue;
class SqliteResultSet;
}  // namespace fnd

namespace clients {

// The signed-in user's message file: one SQLite file per user with the table `Message`, whose columns the
// program also reads and writes with statements of its own. Main thread; every value is bound.
class IMMessageStore final {
 public:
  // A user name the service and the file system both take: 1 to 64 of A-Z, a-z, 0-9, ".", "_", "-", not
  // starting with ".".
  [[nodiscard]] static bool isValidUser(const QString& user);
  // Library/IMDatabase/<user>.db. Empty for a user name that is not valid.
  [[nodiscard]] static QString filePath(const QString& user);
  // Creates the file and the table when missing. Empty when the file cannot be opened.
  [[nodiscard]] static std::shared_ptr<IMMessageStore> open(const QString& user);
  ~IMMessageStore();
  IMMessageStore(const IMMessageStore&) = delete;
  IMMessageStore& operator=(const IMMessageStore&) = delete;

  [[nodiscard]] const QString& path() const { return path_; }

  // Adds the message; false when a message with its id is already stored (or the write failed).
  bool insert(const IMMessage& message);
  [[nodiscard]] bool contains(const QString& messageId) const;
  [[nodiscard]] std::shared_ptr<IMMessage> message(const QString& messageId) const;

  bool setDeliveryState(const QString& messageId, IMDeliveryState state);
  // The user's messages still marked sending become failed: nothing carries them any more (the program ended
  // while they were on their way). Returns how many changed.
  int failUnsent(const QString& from);
  // The partner's delivery or read receipt for the message of that id from that sender in that conversation, in
  // one statement; with `settle`, the message counts as delivered too, whatever this phone last knew of its
  // sending. False when there is no such message.
  bool receiptArrived(const QString& messageId, const QString& from, const QString& chatter, bool read, bool settle);
  // Only the message of that id from that sender in that conversation; false when there is none.
  bool setReadAcked(const QString& messageId, const QString& from, const QString& chatter);
  bool setExt(const QString& messageId, const std::optional<QJsonObject>& ext);
  // Attachment addresses, local paths and download states change here; nothing else of the row does, so the
  // program's own marks written meanwhile stay.
  bool setBodies(const QString& messageId, const IMMessage::Bodies& bodies);

  [[nodiscard]] int unreadCount(const QString& chatter) const;
  bool markAllAsRead(const QString& chatter, bool read);
  // Up to count messages of the conversation older than the timestamp (ms; none or <= 0: from the newest),
  // oldest first.
  [[nodiscard]] std::vector<std::shared_ptr<IMMessage>> messagesBefore(const QString& chatter, int count,
                                                                      qint64 beforeMs) const;
  bool remove(const QString& messageId);
  // The server archive's id of the newest message this user has taken (empty when none yet): what the server kept
  // after it is asked for at the next login.
  [[nodiscard]] QString archiveMark() const;
  bool setArchiveMark(const QString& mark);
  bool removeAll(const QString& chatter);

 private:
  IMMessageStore(QString path, std::shared_ptr<fnd::SqliteDatabaseQueue> queue);
  static std::shared_ptr<IMMessage> fromRow(const fnd::SqliteResultSet& row);

  QString path_;
  std::shared_ptr<fnd::SqliteDatabaseQueue> queue_;
};

}  // namespace clients
