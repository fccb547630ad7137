#pragma once

#include "Platform/Clients/IM/IMClientDelegate.h"
#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMMessage.h"
#include "Platform/Foundation/Error.h"

#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace clients {

class IMDeviceManager;
class IMMessageStore;

// Error codes of the client, in IMClient::kErrorDomain.
enum class IMErrorCode {
  ServerNotReachable = 1001,
  NotLoggedIn = 1002,
  AlreadyLoggedIn = 1003,
  // No such account, or a wrong password: the server does not say which.
  AuthenticationFailure = 1005,
  ConnectionLost = 1006,
  MessageRefused = 1007,
  AttachmentUploadFailed = 1008,
  AttachmentDownloadFailed = 1009,
  // An attachment address outside the file-sharing service, or a body without an attachment.
  AttachmentRefused = 1010,
  // Voice: the microphone or the file could not be used, a recording under the minimum length, a voice file
  // that cannot be played.
  RecordingFailed = 1030,
  RecordingTooShort = 1031,
  PlaybackFailed = 1032,
};

// Where the chat server is.
struct IMServer {
  QString host = QStringLiteral("127.0.0.1");
  quint16 port = 5222;
  QString domain = QStringLiteral("localhost");
  // Only a loopback server (tests, the demo run) may be talked to in the clear.
  bool requireTls = true;
  // The file-sharing service attachments go up to (XEP-0363), and the address its files are under: only
  // files under that address are fetched, whatever a message names. Empty: no attachments.
  QString uploadService;
  QString fileUrlPrefix;
};

// What the application tells the client of its life, as a vendor client is told.
enum class IMApplicationEvent {
  None,
  DidFinishLaunching,
  WillResignActive,
  DidEnterBackground,
  WillEnterForeground,
  DidBecomeActive,
  WillTerminate,
  DidReceiveRemoteNotification,
  DidFailToRegisterForRemoteNotifications,
};

// The instant-messaging client: one XMPP session of the signed-in user, its message store and its
// conversations. Everything runs on the main thread: the protocol library is driven from the run loop (a
// notifier on its socket), never from a thread of its own, and every completion and receiver call is a
// run-loop entry of its own.
class IMClient final : public std::enable_shared_from_this<IMClient> {
 public:
  static inline const QString kErrorDomain = QStringLiteral("clients.im");

  using Server = IMServer;

  using Completion = std::function<void(const std::optional<fnd::Error>& error)>;
  using SendCompletion = std::function<void(const std::shared_ptr<IMMessage>& message,
                                            const std::optional<fnd::Error>& error)>;

  // The program's one client; tests make their own.
  [[nodiscard]] static std::shared_ptr<IMClient> sharedClient();
  [[nodiscard]] static std::shared_ptr<IMClient> create(Server server = {});
  ~IMClient();
  IMClient(const IMClient&) = delete;
  IMClient& operator=(const IMClient&) = delete;

  [[nodiscard]] const Server& server() const { return server_; }
  void setServer(const Server& server) { server_ = server; }

  // The application's registration: its key and the name of its push certificate.
  void registerSDK(const QString& appKey, const QString& apnsCertName);
  [[nodiscard]] const QString& appKey() const { return appKey_; }
  [[nodiscard]] const QString& apnsCertName() const { return apnsCertName_; }
  // Life-cycle events. Coming back to the foreground retries a dropped session at once instead of waiting
  // out the reconnect delay.
  void applicationEvent(IMApplicationEvent event);
  [[nodiscard]] IMApplicationEvent lastApplicationEvent() const { return lastEvent_; }
  // The push token the system gave the application ("" after a failed registration).
  void bindDeviceToken(const QString& token) { deviceToken_ = token; }
  [[nodiscard]] const QString& deviceToken() const { return deviceToken_; }

  // Session. A login names the signed-in user: from then until the log-off the user's store and conversations
  // stay open, whether or not a session with the server could be had; a login that fails is tried again later.
  void login(const QString& username, const QString& password, Completion completion);
  // Names the signed-in user before a login can be had (its password may come later): the user's store and
  // conversations open until the log-off, so the chat shows its history and a message sent meanwhile is kept as the
  // user's own, failed. False for a name no account can have, a store that cannot be opened, or while another
  // user is signed in.
  bool openUser(const QString& username);
  [[nodiscard]] bool isLoggedIn() const;
  [[nodiscard]] bool isConnected() const;
  [[nodiscard]] bool isAutoLoginEnabled() const { return autoLogin_; }
  void setIsAutoLoginEnabled(bool enabled) { autoLogin_ = enabled; }
  // Ends the session; the push binding on the service is kept either way (there is no other).
  void logoff(bool unbindDeviceToken, Completion completion);
  // "username" while logged in; empty otherwise.
  [[nodiscard]] QVariantMap loginInfo() const;

  // Receivers are held weakly and called in the order they were added.
  void addDelegate(const std::shared_ptr<IMClientDelegate>& delegate);
  void removeDelegate(const std::shared_ptr<IMClientDelegate>& delegate);
  [[nodiscard]] bool isDeliveryNotificationEnabled() const { return deliveryReceipts_; }
  void setIsDeliveryNotificationEnabled(bool enabled) { deliveryReceipts_ = enabled; }

  // Conversations of the signed-in user; empty when nobody is.
  [[nodiscard]] std::shared_ptr<IMConversation> conversationForChatter(const QString& chatter);
  // The signed-in user's message store; empty when nobody is. Safe from any thread.
  [[nodiscard]] std::shared_ptr<IMMessageStore> messageStore() const;

  // Fills in the id (when empty), sender, chatter and time, stores the message (commands are not stored)
  // and sends it; without a connection it is stored and reported failed, for its resend later; an attachment with a local file and no address goes up to the file-sharing service first. The returned message is the one the completion and the send report carry.
  std::shared_ptr<IMMessage> asyncSendMessage(const std::shared_ptr<IMMessage>& message,
                                              SendCompletion completion = {});
  // Sends a message again under its own id and time (after a failure); the other phone keeps only one copy.
  std::shared_ptr<IMMessage> asyncResendMessage(const std::shared_ptr<IMMessage>& message,
                                                SendCompletion completion = {});
  // Fetches the attachment (and the thumbnail) of a received message into Library/IMAttachments/<user>/,
  // records the local paths and download states in the store and reports the new status to the receivers. An
  // attachment whose file is already here completes at once, with nothing fetched.
  void asyncFetchMessageAttachments(const std::shared_ptr<IMMessage>& message, SendCompletion completion = {});
  // Only the thumbnail of a picture or video: fetched by itself as each one arrives, so its bubble shows it without
  // the whole file.
  void asyncFetchMessageThumbnail(const std::shared_ptr<IMMessage>& message, SendCompletion completion = {});
  // The same fetch, waited for: the main loop keeps turning meanwhile (so the screen stays drawn), for at most
  // kSynchronousFetchTimeout real seconds. False with the error when it did not end well.
  static constexpr double kSynchronousFetchTimeout = 60;
  bool fetchMessageAttachments(const std::shared_ptr<IMMessage>& message, fnd::Error* error = nullptr);
  // Tells the sender that a received message was read; marks it read-acknowledged here.
  void sendReadAckForMessage(const std::shared_ptr<IMMessage>& message);
  // Stores the message's ext as it is now; from any thread (the chat builds its rows on a queue of its own). Once
  // the user has signed off it stores nothing.
  bool updateMessageExtToDB(const IMMessage& message);

  // The device part: voice recording and playback, proximity, route, vibration. A recording the system cuts
  // off reaches the receivers as didInterruptionRecordAudio.
  [[nodiscard]] const std::shared_ptr<IMDeviceManager>& deviceManager() const { return deviceManager_; }

  // Ids this client makes: "<ms>_<random digits>", so the part after "_" identifies the message on both phones.
  [[nodiscard]] static QString makeMessageId();

  struct Impl;

 private:
  bool openStore(const QString& username);
  void fetchAttachments(const std::shared_ptr<IMMessage>& message, SendCompletion completion, bool thumbnailOnly);
  explicit IMClient(Server server);
  std::shared_ptr<IMMessage> send(const std::shared_ptr<IMMessage>& message, SendCompletion completion, bool again);

  Server server_;
  QString appKey_;
  QString apnsCertName_;
  QString deviceToken_;
  IMApplicationEvent lastEvent_ = IMApplicationEvent::None;
  bool autoLogin_ = false;
  bool deliveryReceipts_ = true;
  // Set and reset on the main thread, which reads it freely; other threads read it under the lock.
  mutable std::mutex storeMutex_;
  std::shared_ptr<IMMessageStore> store_;
  std::shared_ptr<IMDeviceManager> deviceManager_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace clients
