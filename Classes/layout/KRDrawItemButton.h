#pragma once

#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemTappable.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Platform/UI/Geometry/EdgeInsets.h"

// A tappable image with an optional title to its right; the image is drawn inside the insets.
class KRDrawItemButton final : public KRDrawItemIcon, public KRDrawItemTappable {
 public:
  KRDrawItemButton();

  [[nodiscard]] bool enabled() const { return enabled_; }
  void setEnabled(bool on) { enabled_ = on; }
  [[nodiscard]] bool isSelected() const { return isSelected_; }
  void setIsSelected(bool on) { isSelected_ = on; }
  [[nodiscard]] std::shared_ptr<KRDrawItemText> textItem() const { return textItem_.lock(); }
  void setTextItem(const std::shared_ptr<KRDrawItemText>& item) { textItem_ = item; }
  [[nodiscard]] const ui::Image::Ptr& highlightImage() const { return highlightImage_; }
  void setHighlightImage(ui::Image::Ptr image) { highlightImage_ = std::move(image); }
  [[nodiscard]] const ui::Image::Ptr& selectedImage() const { return selectedImage_; }
  void setSelectedImage(ui::Image::Ptr image) { selectedImage_ = std::move(image); }
  [[nodiscard]] const ui::EdgeInsets& inset() const { return inset_; }
  void setInset(const ui::EdgeInsets& inset) { inset_ = inset; }

  [[nodiscard]] ui::Rect innerRect() const;
  // The image the button shows in its current state.
  [[nodiscard]] ui::Image::Ptr currentImage() const;

  // The button keeps its right edge and grows leftwards by the change of the title's width.
  void setTitle(const QString& title);
  [[nodiscard]] QString title() const;

  void drawImageWithContext() const override;
  KRDrawItemTappable* tappable() override { return this; }
  bool sendTap(KRModelCellDelegate& delegate) override;

 private:
  bool enabled_ = true;
  bool isSelected_ = false;
  std::weak_ptr<KRDrawItemText> textItem_;
  ui::Image::Ptr highlightImage_;
  ui::Image::Ptr selectedImage_;
  ui::EdgeInsets inset_;
};
