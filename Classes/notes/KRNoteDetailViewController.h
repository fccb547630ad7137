#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/notes/KRNoteDetailDataSourceAndDelegate.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QJsonValue>

#include <functional>

class KRDropDown;
class KRRestNote;
class MessageModel;

// One note of the feed as a full card (or, for a saved chat, a small transcript) followed by the partners'
// comments, with a reply bar at the bottom and a menu to copy or delete the note.
class KRNoteDetailViewController : public KRSecondTableViewController,
                                   public UIInputToolbarDelegate,
                                   public clients::IMDeviceManagerDelegate {
 public:
  static constexpr int kErrorNoteGone = 20013;
  static constexpr double kInputBarHeight = UIInputToolbar::kBarHeight;
  explicit KRNoteDetailViewController(std::shared_ptr<KRLayoutInfo> layoutInfo);
  [[nodiscard]] static std::shared_ptr<KRNoteDetailViewController> initWithNoteId(const QJsonValue& noteId);
  ~KRNoteDetailViewController() override;

  [[nodiscard]] const QJsonValue& note_id() const { return noteId_; }
  void setNote_id(const QJsonValue& noteId);
  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& feedLayoutInfo() const { return feedLayoutInfo_; }
  [[nodiscard]] const std::shared_ptr<KRNoteDetailDataSourceAndDelegate>& dataSourceAndDelegate() const {
    return source_;
  }
  [[nodiscard]] double inputbarHeight() const { return inputbarHeight_; }
  [[nodiscard]] const QString& sendText() const { return sendText_; }
  [[nodiscard]] const std::shared_ptr<KRDropDown>& dropDownView() const { return dropDown_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;

  void operation();
  void loadNoteWithComplete(const std::function<void()>& complete);
  void configDataSourceAndDelegate();
  void loadComment();
  void fetchNewComment();
  [[nodiscard]] const UIInputToolbar::Ptr& inputToolbar();
  void changePositionWithInputbarHeight(double height, double duration);
  void sendComment(const QString& text);
  void receiveNotification(const fnd::Notification& notification);
  // Sends the bar's text when there is any.
  void inputButtonPressed(UIInputToolbar& bar);
  [[nodiscard]] bool isPlayingAudio() const { return isPlayingAudio_; }

  // Taps inside a saved chat's bubbles; anything else only closes the keyboard.
  void routerEventWithName(const QString& name, const QVariantMap& userInfo) override;
  // Links of a saved chat: "www." addresses get "http://" in front.
  static void chatTextCellUrlPressed(const QString& url);
  void chatTextCellEmailPressed(const QString& email);
  void chatTextCellPhonePressed(const QString& phone);
  void chatAudioCellBubblePressed(const std::shared_ptr<MessageModel>& model);
  void chatVideoCellPressed(const std::shared_ptr<MessageModel>& model);
  // The address an e-mail sheet opens: "mailto:" and the percent-encoded address.
  [[nodiscard]] static QUrl mailAddressURL(const QString& email);
  // The address a telephone sheet opens: "tel:" and the number.
  [[nodiscard]] static QUrl phoneAddressURL(const QString& phone);

  void didSendText(const QString& text) override;
  std::optional<bool> inputToolbarShouldReturn(UIInputToolbar& bar) override;
  void inputToolbarHeightForInputTool(UIInputToolbar& bar, double height) override;
  void proximitySensorChanged(bool isCloseToUser) override;

 private:
  KRNoteDetailViewController() = default;
  void requestComments(const std::optional<qint64>& after, bool inclusive, int page);
  void postComment(const QString& text);
  // After a comment whose answer never came: asks the service whether it stored it before `text` is posted.
  void settleThenPost(const QString& text);
  // The same look-up, on its own as soon as the service answers again: a comment it kept shows and leaves the bar.
  void settleWhenAnswered(unsigned serial);
  struct Unsettled;
  void lookForUnsettled(const Unsettled& earlier, int page, const std::function<void(bool kept)>& answered,
                        const std::function<void(const fnd::Error&, bool*)>& failed);
  // The create time of the last comment shown.
  [[nodiscard]] std::optional<qint64> lastCommentTime() const;
  void appendComments(const QJsonArray& comments);
  void copyNote();
  void confirmDelete();
  void deleteNote();
  void showAddressSheet(const QString& title, const QString& shown, const QUrl& target);
  void playVoiceFile(const QString& path);
  void audioPlaybackEnded();
  [[nodiscard]] std::shared_ptr<KRRestNote> note() const;
  [[nodiscard]] std::shared_ptr<KRNoteDetailViewController> self();

  QJsonValue noteId_;
  std::shared_ptr<KRLayoutInfo> feedLayoutInfo_;
  std::shared_ptr<KRNoteDetailDataSourceAndDelegate> source_;
  UIInputToolbar::Ptr inputToolbar_;
  double inputbarHeight_ = kInputBarHeight;
  bool isPlayingAudio_ = false;

  QString sendText_;
  // A comment whose request ended without an answer (timed out, connection lost): the service may have stored
  // it. Its text, and the time of the last comment shown when it was sent.
  struct Unsettled {
    QString text;
    std::optional<qint64> after;
    unsigned serial = 0;
  };
  std::optional<Unsettled> unsettled_;
  unsigned unsettledSerial_ = 0;
  std::shared_ptr<KRDropDown> dropDown_;
  std::shared_ptr<void> alertDelegate_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
