/*
 * Declares the cell shown for one item, with three optional layers and two flags, either of which
 * is enough to bring the selected background up.
 */
#pragma once

#include "Platform/UI/Lists/CollectionReusableView.h"

namespace ui {

// An item of a collection view: content, background and selected background, selection and highlight.
class CollectionViewCell : public CollectionReusableView {
 public:
  using Ptr = std::shared_ptr<CollectionViewCell>;

  CollectionViewCell() = default;
  explicit CollectionViewCell(const Rect& frame) : CollectionReusableView(frame) {}

  // Not const, since the first call creates the view. The two background getters, by contrast,
  // return null until a view is set.
  [[nodiscard]] const View::Ptr& contentView();
  [[nodiscard]] const View::Ptr& backgroundView() const { return backgroundView_; }
  void setBackgroundView(View::Ptr view);
  [[nodiscard]] const View::Ptr& selectedBackgroundView() const { return selectedBackgroundView_; }
  void setSelectedBackgroundView(View::Ptr view);
  [[nodiscard]] bool isSelected() const { return selected_; }
  // An override should call this version too, or the stored flag and the selected background no
  // longer follow the selection.
  virtual void setSelected(bool selected);
  [[nodiscard]] bool isHighlighted() const { return highlighted_; }
  virtual void setHighlighted(bool highlighted);

  void layoutSubviews() override;

 private:
  void updateLook();

  View::Ptr contentView_;
  View::Ptr backgroundView_;
  View::Ptr selectedBackgroundView_;
  bool selected_ = false;
  bool highlighted_ = false;
};

}  // namespace ui
