#pragma once

#include "Platform/UI/Lists/TableViewCell.h"

#include <memory>

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// One message of the feedback conversation under its timestamp: a text in a bubble, or a picture that opens
// full screen on a tap. The left form carries the support's replies, the right form the user's own.
class KRFeedbackCell : public ui::TableViewCell {
 public:
  static constexpr double kTextWidth = 226;
  static constexpr double kPictureSide = 160;
  static constexpr double kLineY = 21;
  static constexpr double kTimestampGap = 120;

  KRFeedbackCell(bool right, const QString& reuseIdentifier);
  // The cell with its parts in place; the constructor alone leaves them out of the view tree.
  template <class Side>
  [[nodiscard]] static std::shared_ptr<KRFeedbackCell> create(const QString& reuseIdentifier) {
    auto cell = std::make_shared<Side>(reuseIdentifier);
    cell->buildParts();
    return cell;
  }

  [[nodiscard]] const std::shared_ptr<ui::Label>& timestampLabel() const { return timestampLabel_; }
  [[nodiscard]] const std::shared_ptr<ui::View>& messageBackgroundView() const { return messageBackgroundView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& picture() const { return picture_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }
  [[nodiscard]] bool needDrawLine() const { return needDrawLine_; }
  void setNeedDrawLine(bool draw);
  [[nodiscard]] bool isRight() const { return right_; }

  // Shows the picture at the link in contentLabel full screen.
  void pictureTouched();
  // The text's bounding size at the message width in the 14-point font.
  [[nodiscard]] static ui::Size textSize(const QString& text);

  void layoutSubviews() override;
  void drawRect(const ui::Rect& rect) override;

 private:
  void buildParts();

  bool right_;
  bool needDrawLine_ = false;
  std::shared_ptr<ui::Label> timestampLabel_;
  std::shared_ptr<ui::View> messageBackgroundView_;
  std::shared_ptr<ui::ImageView> picture_;
  std::shared_ptr<ui::Label> contentLabel_;
};

class KRFeedbackCellLeft final : public KRFeedbackCell {
 public:
  explicit KRFeedbackCellLeft(const QString& reuseIdentifier) : KRFeedbackCell(false, reuseIdentifier) {}
};

class KRFeedbackCellRight final : public KRFeedbackCell {
 public:
  explicit KRFeedbackCellRight(const QString& reuseIdentifier) : KRFeedbackCell(true, reuseIdentifier) {}
};
