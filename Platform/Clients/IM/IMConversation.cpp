/*
 * Reads and changes one chatter's messages through a weakly held store and keeps loaded_ in step
 * with it. The methods lock the store for the length of a call; once it is gone, reads give 0 or
 * an empty list and changes give false. A change goes to the store first, and loaded_ is touched
 * only after the store accepted it.
 */
#include "Platform/Clients/IM/IMConversation.h"

#include "Platform/Clients/IM/IMMessageStore.h"

#include <algorithm>
#include <QSet>

namespace clients {

IMConversation::IMConversation(QString chatter, std::weak_ptr<IMMessageStore> store)
    : chatter_(std::move(chatter)), store_(std::move(store)) {}

int IMConversation::unreadMessagesCount() const {
  const auto store = store_.lock();
  return store ? store->unreadCount(chatter_) : 0;
}

std::vector<std::shared_ptr<IMMessage>> IMConversation::loadNumbersOfMessages(int count, qint64 before) {
  const auto store = store_.lock();
  if (!store) {
    return {};
  }
  auto page = store->messagesBefore(chatter_, count, before);
  // A message that is already loaded keeps its present object in loaded_. With ids 1 and 2 in the
  // page and 2 and 3 loaded, only 1 is added, though the returned page still holds both.
  QSet<QString> known;
  for (const auto& m : loaded_) {
    known.insert(m->messageId());
  }
  std::vector<std::shared_ptr<IMMessage>> merged;
  for (const auto& m : page) {
    if (!known.contains(m->messageId())) {
      merged.push_back(m);
    }
  }
  merged.insert(merged.end(), loaded_.begin(), loaded_.end());
  // The sort is stable, so among equal timestamps the new page stays ahead of what was loaded
  // before.
  std::stable_sort(merged.begin(), merged.end(),
                   [](const auto& a, const auto& b) { return a->timestamp() < b->timestamp(); });
  loaded_ = std::move(merged);
  return page;
}

bool IMConversation::markAllMessagesAsRead(bool read) {
  const auto store = store_.lock();
  if (!store || !store->markAllAsRead(chatter_, read)) {
    return false;
  }
  for (const auto& m : loaded_) {
    m->setIsRead(read);
  }
  return true;
}

bool IMConversation::removeMessage(const QString& messageId) {
  const auto store = store_.lock();
  if (!store || !store->remove(messageId)) {
    return false;
  }
  std::erase_if(loaded_, [&](const auto& m) { return m->messageId() == messageId; });
  return true;
}

bool IMConversation::removeAllMessages() {
  const auto store = store_.lock();
  if (!store || !store->removeAll(chatter_)) {
    return false;
  }
  loaded_.clear();
  return true;
}

}  // namespace clients
