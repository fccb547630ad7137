#pragma once

#include "Platform/UI/Drawing/Color.h"
#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Label.h"

// One row of a wheel column: a centred label that grows by a point and takes the highlight colour while selected.
class DateFilterCell final : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<DateFilterCell>;
  static inline const QString ReuseIdentifier = QStringLiteral("DateCell");

  // Use create: the parts join the cell once it is shared.
  DateFilterCell();
  [[nodiscard]] static Ptr create();

  [[nodiscard]] const ui::Font& textFont() const { return textFont_; }
  void setTextFont(const ui::Font& font);
  [[nodiscard]] const ui::Color& selectedTextColor() const { return selectedTextColor_; }
  void setSelectedTextColor(const ui::Color& color);
  [[nodiscard]] const std::shared_ptr<ui::Label>& label() const { return label_; }

  void setSelected(bool selected, bool animated = false) override;

 private:
  void build();
  void applyLook();

  ui::Font textFont_ = ui::Font::systemFontOfSize(11);
  ui::Color selectedTextColor_ = ui::Color::fromHex(0xFFAEC5);
  std::shared_ptr<ui::Label> label_;
};
