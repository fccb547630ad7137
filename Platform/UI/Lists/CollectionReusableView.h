#pragma once

#include "Platform/UI/Lists/CollectionViewLayoutAttributes.h"
#include "Platform/UI/Views/View.h"

namespace ui {

// A view that a collection view recycles by reuse identifier: cells and supplementary views.
class CollectionReusableView : public View {
 public:
  using Ptr = std::shared_ptr<CollectionReusableView>;

  CollectionReusableView() = default;
  explicit CollectionReusableView(const Rect& frame) : View(frame) {}

  [[nodiscard]] const QString& reuseIdentifier() const { return reuseIdentifier_; }
  void setReuseIdentifier(const QString& identifier) { reuseIdentifier_ = identifier; }
  virtual void prepareForReuse() {}
  virtual void applyLayoutAttributes(const CollectionViewLayoutAttributes& attributes);

 private:
  QString reuseIdentifier_;
};

}  // namespace ui
