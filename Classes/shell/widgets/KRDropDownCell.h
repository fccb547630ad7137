#pragma once

#include "Platform/UI/Lists/TableViewCell.h"
#include "Platform/UI/Views/ImageView.h"

#include <QString>

#include <memory>

// A row of the drop-down menu: an optional icon with the title beside it, and a separator line the menu
// shows under rows that ask for one.
class KRDropDownCell final : public ui::TableViewCell {
 public:
  using Ptr = std::shared_ptr<KRDropDownCell>;

  // The separator joins the content view, which needs the cell to live in a shared pointer first.
  [[nodiscard]] static Ptr make(ui::TableViewCellStyle style, const QString& reuseIdentifier);
  KRDropDownCell(ui::TableViewCellStyle style, const QString& reuseIdentifier);

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& sepView() const { return sepView_; }

  // With an icon, the icon moves in by 5 points plus the indentation and the title follows 25 points after it.
  void layoutSubviews() override;

 private:
  std::shared_ptr<ui::ImageView> sepView_;
};
