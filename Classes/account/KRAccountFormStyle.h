#pragma once

#include "Classes/shell/widgets/KREmailAutocompleteTextField.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Geometry/Rect.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/View.h"

#include <QString>

#include <functional>
#include <memory>

// The look the account pages share. The start pages: white-on-colour fields with an icon on the left, round
// white buttons, and the row of social buttons with its caption. The maintenance forms: the white box with a
// thin grey border that holds their fields and the red submit button's picture. And for all: the fields' icon
// views and ending the editing of any field below a view.
namespace KRAccountFormStyle {

// A field's left view: the picture centred in a view of `size` (40 x 40 on the start pages).
[[nodiscard]] std::shared_ptr<ui::ImageView> fieldIcon(const ui::Image::Ptr& image, const ui::Size& size = {40, 40});
// A 40 x 40 left view with the picture centred, always shown; 16-point white text and a white placeholder.
void styleField(ui::TextField& field, const ui::Image::Ptr& icon, const QString& placeholder);
// The e-mail field of the start pages, styled, its completion in an opaque light grey.
[[nodiscard]] std::shared_ptr<KREmailAutocompleteTextField> makeEmailField(const ui::Rect& frame,
                                                                           const QString& placeholder);
[[nodiscard]] std::shared_ptr<ui::TextField> makePasswordField(const ui::Rect& frame, const QString& placeholder);
// The coloured band that carries the two fields.
[[nodiscard]] ui::View::Ptr makeFieldPanel(const ui::Rect& frame);
// A white button with fully rounded ends and a dark title.
[[nodiscard]] std::shared_ptr<ui::Button> makeRoundButton(const ui::Rect& frame, const QString& title);
// The start pages' round back button at the top left, in the skin's two states.
[[nodiscard]] std::shared_ptr<ui::Button> makeBackButton();
// A plain text button in the flag colour.
[[nodiscard]] std::shared_ptr<ui::Button> makeTextButton(const ui::Rect& frame, const QString& title);

// A tap on the button runs the page's action while the page lives.
template <class Page>
void onTap(const std::shared_ptr<ui::Button>& button, const std::weak_ptr<Page>& page, void (Page::*action)()) {
  button->addTarget(
      page,
      [page, action](ui::Control&) {
        if (auto self = page.lock()) ((*self).*action)();
      },
      ui::ControlEventTouchUpInside);
}

// A tap on the page's background; touches that land on a control (buttons, text fields) are left to it.
[[nodiscard]] std::shared_ptr<ui::TapGestureRecognizer> makeBackgroundTap(std::function<void()> action);

struct SocialRow {
  std::shared_ptr<ui::Label> caption;
  std::shared_ptr<ui::Button> weixin;
  std::shared_ptr<ui::Button> qq;
  std::shared_ptr<ui::Button> sina;
};
// The caption and three platform badges, centred across `width` from `top` down, added to `view`.
[[nodiscard]] SocialRow addSocialRow(ui::View& view, double width, double top);

[[nodiscard]] std::shared_ptr<ui::View> fieldBox(const ui::Rect& frame);
// "common_btn_red_normal" stretched between 5-point caps.
[[nodiscard]] ui::Image::Ptr redButtonImage();
// Every field below the view gives up the keyboard.
void endEditing(ui::View& view);

}  // namespace KRAccountFormStyle
