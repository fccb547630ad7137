#pragma once

#include "Classes/chat/rows/KRChatBaseBubbleView.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <memory>

// A chat row of one message: the author's head image on the author's side, the bubble slot, and in edit mode a
// check image that slides in from the left. The row's side and kind never change for a cell: its reuse
// identifier carries both.
class KRChatViewBaseCell : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<KRChatViewBaseCell>;
  static constexpr double kHeadSide = 40;
  static constexpr double kHeadMargin = 10;
  static constexpr double kCheckCenterX = 20.5;
  // How far an editing row's content moves right, clear of the check image.
  static constexpr double kEditingIndent = 38;

  [[nodiscard]] const std::shared_ptr<MessageModel>& messageModel() const { return messageModel_; }
  virtual void setMessageModel(const std::shared_ptr<MessageModel>& model);
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& headImageView() const { return headImageView_; }
  [[nodiscard]] const KRChatBaseBubbleView::Ptr& bubbleView() const { return bubbleView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& checkImageView() const { return checkImageView_; }
  [[nodiscard]] bool isChecked() const { return checked_; }

  void layoutSubviews() override;
  void setEditing(bool editing, bool animated = false) override;
  void setChecked(bool checked);
  void setCheckImageViewCenter(const ui::Point& center, double alpha, bool animated);
  void headImagePressed();

  // "MessageCell", then "Sender" or "Receiver", then the kind.
  [[nodiscard]] static QString cellIdentifierForMessageModel(const MessageModel& model);
  [[nodiscard]] static double heightForRowAtIndexPath(const MessageModel&) { return 50; }

 protected:
  explicit KRChatViewBaseCell(const QString& reuseIdentifier);
  // Once a shared pointer owns the cell: the head image and the side's subviews.
  virtual void build(const MessageModel& model);
  virtual void setupSubviewsForMessageModel(const MessageModel& model);
  void setBubbleView(KRChatBaseBubbleView::Ptr bubble) { bubbleView_ = std::move(bubble); }

 private:
  std::shared_ptr<MessageModel> messageModel_;
  std::shared_ptr<ui::ImageView> headImageView_;
  KRChatBaseBubbleView::Ptr bubbleView_;
  std::shared_ptr<ui::ImageView> checkImageView_;
  bool checked_ = false;
  bool editingShown_ = false;
};
