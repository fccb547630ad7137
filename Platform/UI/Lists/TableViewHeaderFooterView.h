#pragma once

#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

namespace ui {

// A section header or footer that a table recycles by reuse identifier; it shows a title in its text label.
class TableViewHeaderFooterView : public View {
 public:
  using Ptr = std::shared_ptr<TableViewHeaderFooterView>;

  explicit TableViewHeaderFooterView(const QString& reuseIdentifier = {});

  [[nodiscard]] const QString& reuseIdentifier() const { return reuseIdentifier_; }
  [[nodiscard]] const View::Ptr& contentView() {
    ensureParts();
    return contentView_;
  }
  [[nodiscard]] const std::shared_ptr<Label>& textLabel() {
    ensureParts();
    return textLabel_;
  }

  virtual void prepareForReuse() {}
  void layoutSubviews() override;

 private:
  void ensureParts();

  QString reuseIdentifier_;
  View::Ptr contentView_;
  std::shared_ptr<Label> textLabel_;
  bool partsAdded_ = false;
};

}  // namespace ui
