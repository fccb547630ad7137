#include "Classes/account/KRAccountFormStyle.h"

#include "Classes/shell/KRSkinManager.h"
#include "Platform/UI/Input/TextField.h"

namespace KRAccountFormStyle {

std::shared_ptr<ui::View> fieldBox(const ui::Rect& frame) {
  auto box = std::make_shared<ui::View>(frame);
  box->setBackgroundColor(ui::Color::white());
  box->layer()->setCornerRadius(4);
  box->layer()->setBorderWidth(0.5);
  box->layer()->setBorderColor(ui::Color::fromHex(0xCCCCCC));
  box->setUserInteractionEnabled(true);
  return box;
}

ui::Image::Ptr redButtonImage() {
  const auto image = KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_btn_red_normal"));
  return image ? image->stretchableImageWithLeftCapWidth(5, 0) : nullptr;
}

void endEditing(ui::View& view) {
  for (const auto& sub : view.subviews()) {
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(sub); field && field->isFirstResponder()) {
      field->resignFirstResponder();
    }
    endEditing(*sub);
  }
}

}  // namespace KRAccountFormStyle
