#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/notes/KRCommentInputBar.h"
#include "Classes/notes/KRNoteDetailDataSourceAndDelegate.h"
#include "Classes/shell/KRTableViewController.h"
#include "Platform/Foundation/NotificationCenter.h"

#include <QJsonValue>

#include <functional>

class KRDropDown;
class KRRestNote;

// One note of the feed as a full card (or, for a saved chat, a small transcript) followed by the partners'
// comments, with a reply bar at the bottom and a menu to copy or delete the note.
class KRNoteDetailViewController : public KRSecondTableViewController, public KRCommentInputBarDelegate {
 public:
  static constexpr int kErrorNoteGone = 20013;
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
  [[nodiscard]] const std::shared_ptr<KRCommentInputBar>& inputToolbar();
  void changePositionWithInputbarHeight(double height, double duration);
  void sendComment(const QString& text);
  void receiveNotification(const fnd::Notification& notification);
  // Links of a saved chat: "www." addresses get "http://" in front.
  static void chatTextCellUrlPressed(const QString& url);

  void didSendText(const QString& text) override;
  void inputBarHeightChanged(double height) override;

 private:
  KRNoteDetailViewController() = default;
  void requestComments(const std::optional<qint64>& after, bool inclusive, int page);
  void appendComments(const QJsonArray& comments);
  void copyNote();
  void confirmDelete();
  void deleteNote();
  [[nodiscard]] std::shared_ptr<KRRestNote> note() const;
  [[nodiscard]] std::shared_ptr<KRNoteDetailViewController> self();

  QJsonValue noteId_;
  std::shared_ptr<KRLayoutInfo> feedLayoutInfo_;
  std::shared_ptr<KRNoteDetailDataSourceAndDelegate> source_;
  std::shared_ptr<KRCommentInputBar> inputToolbar_;
  double inputbarHeight_ = KRCommentInputBar::kHeight;
  QString sendText_;
  std::shared_ptr<KRDropDown> dropDown_;
  std::shared_ptr<void> alertDelegate_;
  fnd::NotificationCenter::ObserverId observer_ = 0;
};
