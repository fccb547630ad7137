#pragma once

#include "Classes/Model/community/OMRestBud.h"
#include "Classes/community/trees/OMThreadViewController.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerDatasource.h"
#include "Libraries/KRInfiniteScrolling/KRPageGenerations.h"

#include <QJsonValue>

#include <memory>
#include <vector>

// One bud on top and its sub-buds below, oldest first, ten at a time; replies to the bud or to a sub-bud through
// the input bar. Opened from a tree screen with the very model object of that row, which this screen changes in
// place (sub-buds added or removed) before it tells the tree screen to lay the row out again.
class OMBudViewController final : public OMThreadViewController,
                                  public KRFullImageViewerDatasource,
                                  public KRFullImageViewerDelegate {
 public:
  static constexpr double kGoneDelay = 1.0;
  static constexpr std::size_t kOwnSubBudsShown = 3;

  OMBudViewController();

  [[nodiscard]] const std::shared_ptr<OMRestBud>& bud() const { return bud_; }
  void setBud(std::shared_ptr<OMRestBud> bud) { bud_ = std::move(bud); }
  [[nodiscard]] const QJsonValue& bud_id() const { return budId_; }
  void setBud_id(const QJsonValue& id) { budId_ = id; }
  [[nodiscard]] int fromMessageType() const { return fromMessageType_; }
  void setFromMessageType(int type) { fromMessageType_ = type; }
  [[nodiscard]] std::shared_ptr<OMRestSubBud> to_reply_subbud() const { return toReplySubbud_.lock(); }
  void setTo_reply_subbud(const std::shared_ptr<OMRestSubBud>& sub) { toReplySubbud_ = sub; }
  [[nodiscard]] int to_comment_index() const { return toCommentIndex_; }
  void setTo_comment_index(int index) { toCommentIndex_ = index; }
  [[nodiscard]] qint64 to_sub_bud_id() const { return toSubBudId_; }
  [[nodiscard]] int selectedRow() const { return selectedRow_; }
  [[nodiscard]] const std::shared_ptr<KRLayoutInfo>& budInfo() const { return head_; }
  [[nodiscard]] const Cards& subBudModels() const { return loaded_; }
  [[nodiscard]] const Cards& subBudHadSendModels() const { return sent_; }

  void viewDidLoad() override;
  void setupFromBudId();
  void setupFromBudModel();
  void setupFromMessage();
  void loadTreeInfo();
  void openTheTree();
  void setToCommentUser();
  void fetchNewData() override;
  void insertAtBottom() override;
  void generateSubBud();
  void inputButtonPressed() override;
  void deleteBud();
  void deleteSubBud(const QJsonValue& subBudId, int index);
  void changePositionWithInputbarHeight(double height, double duration) override;

  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;

  bool didClickedItemInteractionRect(const std::shared_ptr<KRDrawItemInteractionRect>& item) override;
  bool didClickedItemButton(const std::shared_ptr<KRDrawItemButton>& item) override;
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;

  int numberImagesForImageViewer(KRFullImageViewer& viewer) override;
  std::optional<QUrl> imageURLAtIndex(int index, KRFullImageViewer& viewer) override;
  ui::Image::Ptr imageDefaultAtIndex(int index, KRFullImageViewer& viewer) override;

 protected:
  [[nodiscard]] std::shared_ptr<OMBudCell> headCell(ui::TableView& tableView) override;
  [[nodiscard]] std::shared_ptr<OMBudCell> replyCell(ui::TableView& tableView) override;

 private:
  [[nodiscard]] std::shared_ptr<OMBudViewController> self();
  [[nodiscard]] std::shared_ptr<OMRestSubBud> subBudAtRow(int row) const;
  void prepare(OMRestSubBud& sub, bool withCommentId) const;
  void appendPage(const QJsonValue& data);
  void resetTarget();
  void replyTo(const std::shared_ptr<OMRestSubBud>& sub);
  void notifyTree(int operation);
  // Leaves 1 s after the thing turned out gone, if still on top.
  void leaveLater();
  void showTreeButton();

  std::shared_ptr<OMRestBud> bud_;
  QJsonValue budId_;
  int fromMessageType_ = 0;
  std::weak_ptr<OMRestSubBud> toReplySubbud_;
  int toCommentIndex_ = 0;
  qint64 toSubBudId_ = 0;
  int selectedRow_ = 0;
  std::shared_ptr<OMRestSubBud> subBudToSend_;
  // A refresh ends the next pages asked before its answer: they followed the old rows' cursor.
  KRPageGenerations paging_;
};
