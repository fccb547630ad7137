#pragma once

#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Views/View.h"

#include <memory>

// The pieces the account maintenance forms share: the white box with a thin grey border that holds their
// fields, the red submit button's picture, and ending the editing of any field below a view.
namespace KRAccountFormStyle {

[[nodiscard]] std::shared_ptr<ui::View> fieldBox(const ui::Rect& frame);
// "common_btn_red_normal" stretched between 5-point caps.
[[nodiscard]] ui::Image::Ptr redButtonImage();
// Every field below the view gives up the keyboard.
void endEditing(ui::View& view);

}  // namespace KRAccountFormStyle
