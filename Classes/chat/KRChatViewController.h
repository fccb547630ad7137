#pragma once

#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/MessageReadManager.h"
#include "Classes/chat/dates/KRChatDatingViewController.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/media/video/KRVideoRecordViewController.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"
#include "Libraries/input-bar/UIInputToolbar.h"

#include "Platform/Clients/IM/IMConversation.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Notification.h"

#include <QJsonObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

// The chat screen: the one-to-one conversation with the partner, presented by the chat session manager in a
// navigation controller of its own. A table of rows (messages, time rows, local tips, the welcome line) over the
// input bar. Store reads and row building run on the screen's own serial queue in the order they were asked
// for; each hands its table change to the main thread, where the changes apply in that same order. The rows,
// the table and everything the user sees live on the main thread.
class KRChatViewController : public KRTableViewController,
                             public UIInputToolbarDelegate,
                             public KRChatManagerDelegate,
                             public clients::IMDeviceManagerDelegate,
                             public KRAssetsPickerControllerDelegate,
                             public KRCameraViewControllerDelegate,
                             public KRVideoRecordViewControllerDelegate,
                             public KRChatDatingViewControllerDelegate {
 public:
  using Ptr = std::shared_ptr<KRChatViewController>;
  using Model = std::shared_ptr<MessageModel>;
  using Row = std::variant<QString, Model>;
  using IMMessagePtr = std::shared_ptr<clients::IMMessage>;

  static inline const QString kTitle = QStringLiteral("蜜语");
  static inline const QString kDisconnectedTitle = QStringLiteral("未连接");
  static inline const QString kConnectingTitle = QStringLiteral("连接中...");
  static inline const QString kReceivingTitle = QStringLiteral("收取中...");
  static inline const QString kWelcome = QStringLiteral(
      "欢迎使用云笺集蜜语，在这里你不仅可以和Ta聊天、发送照片视频，还可以发送约会邀请。你们的“蜜语”只有你们能看到，"
      "你还可以选择将重要的对话记录到恋爱点滴哦～");
  static inline const QString kTimePrefix = QStringLiteral("#time#");
  static constexpr double kInputBarHeight = 46;
  static constexpr double kMoveSeconds = 0.25;
  static constexpr int kPageSize = 10;
  // A time row when a message is more than this far from the last one, and after every 20 rows.
  static constexpr double kTimeRowGap = 60;
  static constexpr int kRowsPerTimeRow = 20;
  // How far back the time rows of a list look for the start of their chain: first, and at most.
  static constexpr int kPrimeStep = 40;
  static constexpr int kMaxPrime = 1280;
  static constexpr int kMaxTextLength = 500;
  static constexpr int kMaxAlbumPictures = 9;
  static constexpr int kMaxRecords = 50;
  // A pending invitation further back than this many messages is not searched for.
  static constexpr int kMaxInvitationSearch = 500;

  [[nodiscard]] static Ptr initWithChatter(const QString& chatter, bool isGroup);
  ~KRChatViewController() override;

  [[nodiscard]] const QString& chatter() const { return chatter_; }
  [[nodiscard]] bool isChatGroup() const { return isChatGroup_; }
  [[nodiscard]] const std::shared_ptr<clients::IMConversation>& conversation() const { return conversation_; }
  [[nodiscard]] const std::vector<Row>& dataSource() const { return dataSource_; }
  [[nodiscard]] const UIInputToolbar::Ptr& inputToolbar();
  [[nodiscard]] double inputbarHeight() const { return inputbarHeight_; }
  [[nodiscard]] bool isPlayingAudio() const { return isPlayingAudio_; }
  [[nodiscard]] bool isScrollToBottom() const { return isScrollToBottom_; }
  [[nodiscard]] int recordingCount() const { return recordingCount_; }
  [[nodiscard]] const std::shared_ptr<fnd::DispatchQueue>& messageQueue() const { return messageQueue_; }
  // The messages the list was last built from, read in the queue's turn (waits for the list work before it).
  [[nodiscard]] std::vector<IMMessagePtr> messagesSnapshot() const;
  [[nodiscard]] std::shared_ptr<MessageReadManager> messageReadManager() const;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  // The left bar button: the session manager closes the screen.
  void dismiss();
  void networkStatusChanged(const fnd::Notification& notification);

  // ---- the list
  void loadMoreMessages();
  // Rows of the messages, with time rows; change the time-row state. Called on the queue (or with it idle).
  [[nodiscard]] std::vector<Row> formatMessages(const std::vector<IMMessagePtr>& messages);
  [[nodiscard]] std::vector<Row> formatMessage(const IMMessagePtr& message);
  // Rows of a whole list, as formatMessages gives them after the conversation before the list: the same messages
  // get the same time rows whether loaded at once, paged or received one by one, on either phone.
  [[nodiscard]] std::vector<Row> formatLoadedMessages(const std::vector<IMMessagePtr>& messages);
  void addMessage(const IMMessagePtr& message);
  void addMessages(const std::vector<IMMessagePtr>& messages);
  void reloadTableViewDataWithMessage(const IMMessagePtr& message);
  // The message with the ext the store holds now, for an invitation whose copy may be older.
  [[nodiscard]] IMMessagePtr asStored(const IMMessagePtr& message) const;
  void deleteTableViewDataWithMessage(const IMMessagePtr& message, std::function<void()> complete);
  void scrollViewToBottom(bool animated);
  void changePositionWithInputbarHeight(double height, double duration);

  // ---- table
  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  [[nodiscard]] bool canEditRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  [[nodiscard]] ui::TableViewCellEditingStyle editingStyleForRowAtIndexPath(ui::TableView& tableView,
                                                                            const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  void didDeselectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  // ---- input bar
  void inputToolbarHeightForInputTool(UIInputToolbar& bar, double height) override;
  bool inputToolbarShouldBeginEditing(UIInputToolbar& bar) override;
  [[nodiscard]] bool takesPlusOperations() const override { return true; }
  void inputToolbarPlusOperationViewPressButtonWithKey(UIInputToolbar& bar, const QString& key) override;
  void didSendText(const QString& text) override;
  void didSendExpressionWithPackage(const QString& package, int index) override;
  void didStartRecordingVoiceAction(KRRecordView& view) override;
  void didCancelRecordingVoiceAction(KRRecordView& view) override;
  void didFinishRecodingVoiceAction(KRRecordView& view) override;

  // ---- sending
  // Runs the block when the account has an e-mail address; otherwise offers to bind one and drops the block.
  void finishInfo(const std::function<void()>& block);
  IMMessagePtr sendTextMessage(const QString& text, const std::optional<QJsonObject>& ext);
  void sendImagesMessage(const std::vector<ui::Image::Ptr>& images);
  void sendImageMessage(const ui::Image::Ptr& image);
  void sendAudioMessage(const std::shared_ptr<clients::IMVoiceMessageBody>& voice);
  void sendVideoMessage(const std::shared_ptr<clients::IMVideoMessageBody>& video);
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override;
  void camera(ui::ViewController& sender, const ui::Image::Ptr& image, const QVariantMap& metadata) override;
  void dismissCamera(ui::ViewController& sender) override;
  void videoRecordViewControllerDismissWithVideoPath(KRVideoRecordViewController& recorder,
                                                     const QString& path) override;
  void videoRecordViewControllerDismissWithError(KRVideoRecordViewController& recorder,
                                                 const std::optional<fnd::Error>& error) override;
  void resendMessageOfModel(const Model& model);

  // ---- what the chat session hands on
  void didReceiveMessage(const Message& message, const Message& replacedMessage) override;
  void didReceiveMessage(const Message& message) override { didReceiveMessage(message, nullptr); }
  void didReceiveCmdMessage(const Message& message) override;
  void willReceiveOfflineMessages() override;
  void didFinishedReceiveOfflineMessages(const Messages& messages) override;
  void didFinishedReceiveOfflineCmdMessages(const Messages& messages) override;
  void didSendMessage(const Message& message, const OptionalError& error) override;
  void didReceiveHasReadResponse(const clients::IMReceipt& receipt) override;
  void didReceiveHasDeliveredResponse(const clients::IMReceipt& receipt) override;
  void didMessageAttachmentsStatusChanged(const Message& message, const OptionalError& error) override;
  void didInterruptionRecordAudio() override;
  void proximitySensorChanged(bool isCloseToUser) override;

  // ---- taps and the menu
  void routerEventWithName(const QString& name, const QVariantMap& userInfo) override;
  void chatTextCellUrlPressed(const QString& url);
  void chatTextCellEmailPressed(const QString& email);
  void chatTextCellPhonePressed(const QString& phone);
  void chatAudioCellBubblePressed(const Model& model);
  void chatVideoCellPressed(const Model& model);
  void playVideoWithVideoPath(const QString& path);
  void stopAudioPlaying();
  // The long press's start at a point of the table.
  void handleLongPressAtPoint(const ui::Point& point);
  void showMenuViewController(const ui::View::Ptr& bubble, const ui::IndexPath& indexPath, const Model& model);
  void copyMenuAction();
  void deleteMenuAction();
  // The pressed message's row now (taken from the menu), if it is still in the list.
  [[nodiscard]] std::optional<int> takeLongPressRow();
  [[nodiscard]] const std::optional<ui::IndexPath>& longPressIndexPath() const { return longPressIndexPath_; }

  // ---- date invitations
  void handleMoreDateKey();
  void didSendDating(const QJsonObject& content, const std::optional<QString>& replacedId);
  [[nodiscard]] IMMessagePtr generateDatingCommandMessageWithExt(const QJsonObject& ext) const;
  // Records the user's answer on the invitation, then sends its command (the answer's status, the invitation's
  // short id); the date plan of an acceptance follows once the command went.
  void sendDatingCommandMessage(const IMMessagePtr& command, const IMMessagePtr& target, int status);
  void updateDatingMessage(const IMMessagePtr& target, bool planOwed);
  void openChatListVC();
  void scrollViewToMessage(const IMMessagePtr& message);
  void datingButtonPressed(const Model& model, const QString& action);
  // Pushes the invitation form: empty for a new invitation, with the model's values to change it.
  std::shared_ptr<KRChatDatingViewController> openDatingVCWithEditMessageModel(const Model& model);
  bool chatDatingViewController(KRChatDatingViewController& form, const std::shared_ptr<DatingModel>& model) override;
  // The form's result: the invitation to send (replacing the origin model's when given). False when the form stays
  // open: the partner's change took the invitation's place meanwhile, and the user is asked first.
  bool didFinishCreateDateModel(const std::shared_ptr<DatingModel>& model, const Model& originModel);
  // The partner's change of an invitation took the place of the user's own change of it (the two crossed): the
  // form opens on the partner's change with the user's words in it, says so and asks whether the user's words are
  // to replace the partner's now (the form's ✓) or stay in the form.
  void tellCrossedChange(const IMMessagePtr& standing, const IMMessagePtr& lost);

  // ---- edit mode and chat-record notes
  void switchEditMode();
  void generateRecordNote();
  void switchCellCheckedAtIndexPath(const std::optional<ui::IndexPath>& indexPath);
  [[nodiscard]] static bool isSelectableModel(const MessageModel& model);

 protected:
  KRChatViewController(QString chatter, bool isGroup);

 private:
  // The analytics label of the signed-in partner's gender.
  [[nodiscard]] static QString genderLabel();
  [[nodiscard]] Ptr self();
  [[nodiscard]] std::weak_ptr<KRChatViewController> weakSelf();
  void setDefaultBarButtons();
  void setTitleText(const QString& title, bool busy);
  // Appends the rows of messages at the bottom; `remember` also keeps them among the messages the list is built
  // from, so a later rebuild still has them.
  void appendMessages(const std::vector<IMMessagePtr>& messages, bool remember);
  // Puts messages the list does not have yet among the others by their time and builds the rows again.
  void mergeMessages(const std::vector<IMMessagePtr>& messages);
  // Removes the message's row; `found` runs 0.25 s after the row went, `missing` at once when it had none.
  void removeRowOfMessage(const IMMessagePtr& message, std::function<void()> found, std::function<void()> missing);
  void forgetMessage(const QString& messageId);
  // The conversation's newest messages, oldest first; on the queue. Not cut at this phone's "now": the partner's
  // phone stamps what it sends by its own clock, which may run ahead of ours.
  [[nodiscard]] std::vector<IMMessagePtr> newestMessages(int count) const;
  [[nodiscard]] std::optional<int> rowOfMessageId(const QString& messageId) const;
  void settleRowOfReceipt(const clients::IMReceipt& receipt);
  void applyDatingCommand(const IMMessagePtr& command, bool showHint);
  // A local tip, stored and shown at the end of the list.
  void appendStoredTip(const IMMessagePtr& tip);
  void postDatingPlan(const IMMessagePtr& target);
  void scrollToTop(int row);
  // The first message row that shows (or lies below the top), and how far its top is from the list's top edge.
  struct ReadingAnchor {
    QString messageId;
    double fromTop = 0;
  };
  [[nodiscard]] std::optional<ReadingAnchor> readingAnchor();
  [[nodiscard]] std::shared_ptr<clients::IMClient> client() const;
  // The time-row rule, one message at a time: a time row before a message more than a minute from the last one,
  // and after every twentieth row since the last time row.
  bool timeRowBefore(const fnd::Date& date);
  bool timeRowAfterOneMore();
  // The time-row state after the messages stored before the first (read back to where its chain starts).
  void primeTimeRows(const IMMessagePtr& first);

  QString chatter_;
  bool isChatGroup_ = false;
  std::shared_ptr<clients::IMConversation> conversation_;
  std::shared_ptr<clients::IMMessageStore> store_;
  std::weak_ptr<clients::IMDeviceManager> device_;
  // The invitation form kept open while the user is asked whether to replace the partner's change.
  std::weak_ptr<KRChatDatingViewController> pendingForm_;
  double inputbarHeight_ = kInputBarHeight;
  std::optional<ui::IndexPath> longPressIndexPath_;
  // The pressed message itself: rows shift under an open menu when earlier messages are paged in.
  QString longPressMessageId_;
  int recordingCount_ = 0;
  std::shared_ptr<fnd::DispatchQueue> messageQueue_;
  bool isScrollToBottom_ = true;
  bool isPlayingAudio_ = false;
  UIInputToolbar::Ptr inputToolbar_;
  std::vector<Row> dataSource_;
  bool pagingEnabled_ = true;
  bool notingRecords_ = false;

  // Only on messageQueue_.
  std::vector<IMMessagePtr> messages_;
  fnd::Date chatTagDate_{0};
  int continuousMessageCount_ = 0;
};
