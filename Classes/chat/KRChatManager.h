#pragma once

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMClientDelegate.h"
#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Foundation/Timer.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The open chat screen: every event of the chat client (all optional), plus each new message with the earlier
// invitation it replaced (already removed from the conversation), or nothing.
class KRChatViewController;

class KRChatManagerDelegate : public clients::IMClientDelegate {
 public:
  using clients::IMClientDelegate::didReceiveMessage;
  virtual void didReceiveMessage(const Message& message, const Message& replacedMessage) = 0;
};

// The one chat session of the process: logs the signed-in user into the chat service and out again, keeps a
// heartbeat with the partner's phone to know whether the partner is online, and applies what every chat event
// must do even with no chat screen open before handing it on to the screen. Only the partner's messages and
// commands count; anything else that reaches this account is dropped. Main thread only.
class KRChatManager final : public clients::IMClientDelegate, public std::enable_shared_from_this<KRChatManager> {
 public:
  static constexpr double kHeartInterval = 10;
  // A heartbeat goes out on every fourth tick, when nothing was sent for longer than this; the partner counts
  // as gone when nothing came from them for longer than this after our heartbeat.
  static constexpr int kQuietSeconds = 30;
  static constexpr int kHeartEveryTicks = 4;
  // A refused login asks the service to make the chat account again at once, then no sooner than after these
  // gaps, doubling up to the cap, until a login succeeds.
  static constexpr double kFirstRegisterGap = 20;
  static constexpr double kMaxRegisterGap = 640;
  // Said when the partner's change of an invitation took the place of the user's own, crossed with it.
  static inline const QString kCrossedChangeTip = QStringLiteral("Ta 同时修改了这个约会邀请，你的修改没有生效");

  [[nodiscard]] static std::shared_ptr<KRChatManager> shareInstance();
  // Drops the shared instance (its timer stops); the next shareInstance() makes a new one.
  static void resetSharedInstanceForTests();

  ~KRChatManager() override;
  KRChatManager(const KRChatManager&) = delete;
  KRChatManager& operator=(const KRChatManager&) = delete;

  void run();
  void loginUser();
  void logoutUser();
  void registerUser();
  void checkNetworkStatus();
  [[nodiscard]] int unreadMessageCount() const;
  void sendCommandMessage(const QString& action, const std::optional<QJsonObject>& ext);
  void willBecomeLogout();
  // Presents the chat with the partner over the top screen, in a navigation controller of its own; closes it
  // when it is the top screen. `shown` runs with the chat once it is on screen.
  void showChatVC(std::function<void(KRChatViewController&)> shown = {});
  void dismissChatVC();

  [[nodiscard]] bool isOtherLogin() const { return isOtherLogin_; }
  void setIsOtherLogin(bool online) { isOtherLogin_ = online; }
  [[nodiscard]] std::shared_ptr<KRChatManagerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const std::shared_ptr<KRChatManagerDelegate>& delegate) { delegate_ = delegate; }

  [[nodiscard]] const std::shared_ptr<clients::IMConversation>& conversation() const { return conversation_; }
  [[nodiscard]] const std::shared_ptr<fnd::Timer>& heartTimer() const { return heartTimer_; }
  [[nodiscard]] int heartCount() const { return heartCount_; }
  [[nodiscard]] int lastReceviceTime() const { return lastReceviceTime_; }
  [[nodiscard]] int lastSendTime() const { return lastSendTime_; }
  [[nodiscard]] bool isLogging() const { return isLogging_; }
  // When a refused login may next ask the couple service to make the chat account again (0: at the next one).
  [[nodiscard]] double nextRegisterTime() const { return nextRegisterTime_; }

  // Chat client events.
  void didConnectionStateChanged(clients::IMConnectionState state) override;
  void willAutoReconnect() override;
  void didAutoReconnectFinished(const OptionalError& error) override;
  void didSendMessage(const Message& message, const OptionalError& error) override;
  void didMessageAttachmentsStatusChanged(const Message& message, const OptionalError& error) override;
  void didFetchingMessageAttachments(const Message& message, double progress) override;
  void didReceiveMessage(const Message& message) override;
  void didReceiveCmdMessage(const Message& message) override;
  void willReceiveOfflineMessages() override;
  void didFinishedReceiveOfflineMessages(const Messages& messages) override;
  void didFinishedReceiveOfflineCmdMessages(const Messages& messages) override;
  void didReceiveHasReadResponse(const clients::IMReceipt& receipt) override;
  void didReceiveHasDeliveredResponse(const clients::IMReceipt& receipt) override;
  void didInterruptionRecordAudio() override;

 private:
  struct Passkey {};

 public:
  explicit KRChatManager(Passkey) {}

 private:
  static std::shared_ptr<KRChatManager> make();
  [[nodiscard]] static std::shared_ptr<clients::IMClient> client();
  [[nodiscard]] static int nowSeconds();
  [[nodiscard]] static std::optional<QString> myId();
  [[nodiscard]] static std::optional<QString> partnerId();
  // Only the partner's messages are ours to apply; anyone else's are removed from the store (kept while no
  // partner is known).
  [[nodiscard]] bool isFromPartner(const Message& message) const;
  void loginFinished(const OptionalError& error);
  void scheduleOnlineCheck();
  // The partner's change of an invitation the user changed too, each sent before its phone saw the other: the one
  // made first stands on both phones. Answers the user's change when the partner's took its place (removed);
  // `dropped` when the partner's goes (removed, nothing to show).
  Message settleCrossedChange(const Message& message, bool& dropped);
  // The earlier invitation the message replaces, removed from the conversation; then the time-out check.
  Message preHandle(const Message& message);
  // Writes a date answer that came while no chat screen was open into the invitation, with an unread tip.
  void applyDatingCommand(const Message& command);
  static void reportSend(const Message& message);
  // A message or date answer that arrives while the application is in the background becomes a local
  // notification.
  static void notifyInBackground(const clients::IMMessage& message);
  static void refreshBadge();
  static void vibrate();

  std::shared_ptr<fnd::Timer> heartTimer_;
  std::shared_ptr<clients::IMConversation> conversation_;
  int heartCount_ = 0;
  int lastReceviceTime_ = 0;
  int lastSendTime_ = 0;
  bool isLogging_ = false;
  bool isOtherLogin_ = false;
  std::weak_ptr<KRChatManagerDelegate> delegate_;
  double nextRegisterTime_ = 0;
  double registerGap_ = kFirstRegisterGap;
};
