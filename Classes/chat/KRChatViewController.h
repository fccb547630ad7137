#pragma once

#include "Classes/shell/KRTableViewController.h"

#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Foundation/Notification.h"

#include <QString>

#include <memory>

// The chat screen: the one-to-one conversation with the partner, presented by the chat session manager in a
// navigation controller of its own. Opening it expires the invitations whose time has passed and marks the
// conversation read; its title follows the chat connection. Main thread only.
class KRChatViewController : public KRTableViewController {
 public:
  static inline const QString kTitle = QStringLiteral("蜜语");
  static inline const QString kDisconnectedTitle = QStringLiteral("未连接");
  static inline const QString kConnectingTitle = QStringLiteral("连接中...");

  [[nodiscard]] static std::shared_ptr<KRChatViewController> initWithChatter(const QString& chatter, bool isGroup);
  ~KRChatViewController() override;

  [[nodiscard]] const QString& chatter() const { return chatter_; }
  [[nodiscard]] bool isChatGroup() const { return isChatGroup_; }
  [[nodiscard]] const std::shared_ptr<clients::IMConversation>& conversation() const { return conversation_; }

  void viewDidLoad() override;
  void viewWillDisappear(bool animated) override;

  // The left bar button: the session manager closes the screen.
  void dismiss();
  void networkStatusChanged(const fnd::Notification& notification);

 protected:
  KRChatViewController(QString chatter, bool isGroup);

 private:
  QString chatter_;
  bool isChatGroup_ = false;
  std::shared_ptr<clients::IMConversation> conversation_;
};
