#pragma once

#include "Platform/UI/Text/AttributedString.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>

// The recorder's hint banner: a grey translucent strip with an icon and a white line of text, the pair
// centred together.
class KRInstructionView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRInstructionView>;

  [[nodiscard]] static Ptr create(const ui::Rect& frame);

  void setText(const QString& text);
  void setAttributedText(const ui::AttributedString& text);

  [[nodiscard]] const ui::View::Ptr& backgroundView() const { return background_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& imageView() const { return image_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& label() const { return label_; }

  void layoutSubviews() override;

 protected:
  explicit KRInstructionView(const ui::Rect& frame);

 private:
  ui::View::Ptr background_;
  std::shared_ptr<ui::ImageView> image_;
  std::shared_ptr<ui::Label> label_;
};
