#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/Label.h"

// A string row of the chat (a time, a local tip, the welcome line): white text on a grey pill in the middle. A
// time row's text starts with "#time#", which is not shown, and sits 7 points below the row's middle.
class KRChatTextCell : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<KRChatTextCell>;
  static inline const QString kTimePrefix = QStringLiteral("#time#");
  static inline const QString kReuseIdentifier = QStringLiteral("MessageCellTime");

  [[nodiscard]] static Ptr create(const QString& reuseIdentifier = kReuseIdentifier);

  [[nodiscard]] const QString& text() const { return text_; }
  void setText(const QString& text);
  [[nodiscard]] const std::shared_ptr<ui::View>& labelBGView() const { return labelBGView_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& contentLabel() const { return contentLabel_; }
  void layoutSubviews() override;

  // The whole text's height (prefix included) in the system font 13 at the screen width less 60, plus 22.
  [[nodiscard]] static double heightForText(const QString& text);
  // The width text is measured and wrapped at: the screen's less 60.
  [[nodiscard]] static double textWidth();

 private:
  explicit KRChatTextCell(const QString& reuseIdentifier)
      : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}
  void build();

  QString text_;
  std::shared_ptr<ui::View> labelBGView_;
  std::shared_ptr<ui::Label> contentLabel_;
};
