#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/View.h"

// A round avatar: the image drawn into the circle inscribed in the bounds. Setting the image does not redraw.
class KRChatHeadAvatarView : public ui::View {
 public:
  explicit KRChatHeadAvatarView(const ui::Rect& frame) : ui::View(frame) {}
  [[nodiscard]] const ui::Image::Ptr& image() const { return image_; }
  void setImage(ui::Image::Ptr image) { image_ = std::move(image); }
  void drawRect(const ui::Rect& rect) override;

 private:
  ui::Image::Ptr image_;
};
