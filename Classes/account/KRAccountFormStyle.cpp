/*
 * Supplies the shared look of the account forms: fields, panels, buttons, the social login row and
 * the handling of taps beside the fields. Each maker returns a finished view but, apart from
 * addSocialRow, does not place it in a parent, and no button gets an action here, so callers add
 * both. makeBackgroundTap and endEditing fit together: the tap reports a touch outside the
 * controls, and its action can then close the keyboard.
 */
#include "Classes/account/KRAccountFormStyle.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/ImageView.h"

namespace KRAccountFormStyle {

namespace {

// Badge side and gap feed both the row's total width and the step between badges in addSocialRow,
// so the row stays centred when they change.
constexpr double kFontSize = 16;
constexpr double kBadgeSide = 44;
constexpr double kBadgeGap = 30;

// A colour the skin lacks becomes clear, so a missing key shows as an invisible panel or title,
// not as a wrong colour.
ui::Color skinColor(const char* key) {
  return KRSkinManager::shareInstance()->colorWithKey(QLatin1String(key)).value_or(ui::Color::clear());
}

// Refuses a touch that begins on a control, so that the background tap does not take it from a
// button or a field.
class LeaveControlsAlone final : public ui::GestureRecognizerDelegate {
 public:
  bool shouldReceiveTouch(ui::GestureRecognizer&, const ui::Touch& touch) override {
    // The touched view may be a plain view inside a control, such as a button's label, so its
    // ancestors are checked up to the root.
    for (auto view = touch.view(); view; view = view->superview()) {
      if (dynamic_cast<ui::Control*>(view.get())) return false;
    }
    return true;
  }
};

}  // namespace

std::shared_ptr<ui::TapGestureRecognizer> makeBackgroundTap(std::function<void()> action) {
  // The delegate holds no state, so one instance serves every tap. Being static, it stays alive
  // whether or not the recognizer itself keeps its delegate.
  static const auto leaveControlsAlone = std::make_shared<LeaveControlsAlone>();
  auto tap =
      std::make_shared<ui::TapGestureRecognizer>([action = std::move(action)](ui::GestureRecognizer&) { action(); });
  tap->setDelegate(leaveControlsAlone);
  return tap;
}

std::shared_ptr<ui::ImageView> fieldIcon(const ui::Image::Ptr& image, const ui::Size& size) {
  auto icon = std::make_shared<ui::ImageView>(ui::Rect{0, 0, size.width, size.height});
  icon->setImage(image);
  // The picture is centred at its own size, so the given size acts as padding around it and does
  // not scale it.
  icon->setContentMode(ui::ContentMode::Center);
  return icon;
}

void styleField(ui::TextField& field, const ui::Image::Ptr& icon, const QString& placeholder) {
  field.setLeftView(fieldIcon(icon));
  // The icon remains visible while the user types, not just in an empty field.
  field.setLeftViewMode(ui::TextFieldViewMode::Always);
  field.setFont(ui::Font::systemFontOfSize(kFontSize));
  field.setTextColor(ui::Color::white());
  field.setPlaceholder(placeholder);
  field.setPlaceholderColor(ui::Color::white());
}

std::shared_ptr<KREmailAutocompleteTextField> makeEmailField(const ui::Rect& frame, const QString& placeholder) {
  auto field = std::make_shared<KREmailAutocompleteTextField>(frame);
  // The common style goes first; the lines after it add only what an address needs.
  styleField(*field, KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_ico_mail")),
             placeholder);
  // The suggested ending is a light grey, 0.8 of white, to set it apart from the white text
  // actually typed.
  field->setCompletionColor(ui::Color::colorWithWhite(0.8));
  field->setKeyboardType(ui::KeyboardType::EmailAddress);
  // Automatic capitals would otherwise change the first letter of a typed address.
  field->setAutocapitalizationType(ui::TextAutocapitalizationType::None);
  field->setClearButtonMode(ui::TextFieldViewMode::WhileEditing);
  field->setReturnKeyType(ui::ReturnKeyType::Next);
  return field;
}

std::shared_ptr<ui::TextField> makePasswordField(const ui::Rect& frame, const QString& placeholder) {
  auto field = std::make_shared<ui::TextField>(frame);
  styleField(*field, KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_ico_password")),
             placeholder);
  field->setSecureTextEntry(true);
  return field;
}

ui::View::Ptr makeFieldPanel(const ui::Rect& frame) {
  auto panel = std::make_shared<ui::View>(frame);
  panel->setBackgroundColor(skinColor("kBoyColor"));
  panel->layer()->setCornerRadius(6);
  return panel;
}

std::shared_ptr<ui::Button> makeRoundButton(const ui::Rect& frame, const QString& title) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(skinColor("kFeedTextContentColor"), ui::ControlStateNormal);
  button->setBackgroundColor(ui::Color::white());
  // Half the height gives semicircular ends: a 44-point button gets a radius of 22. The radius is
  // fixed here, so a later change of height must set it again.
  button->layer()->setCornerRadius(frame.size.height / 2);
  return button;
}

std::shared_ptr<ui::Button> makeBackButton() {
  const auto& skin = *KRSkinManager::shareInstance();
  auto button = std::make_shared<ui::Button>(ui::Rect{10, 28, 36, 36});
  button->setImage(skin.imageWithKey(QStringLiteral("kRegisterBackButton")), ui::ControlStateNormal);
  button->setImage(skin.imageWithKey(QStringLiteral("kRegisterBackSelectedButton")), ui::ControlStateHighlighted);
  return button;
}

std::shared_ptr<ui::Button> makeTextButton(const ui::Rect& frame, const QString& title) {
  auto button = std::make_shared<ui::Button>(frame);
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(skinColor("kOMTreeContentColor"), ui::ControlStateNormal);
  return button;
}

// Adds the caption and three badges to the given view and returns them, so the caller can attach
// the login actions. The row takes 74 points from top: a 20-point caption, a gap of 10 and
// 44-point badges.
SocialRow addSocialRow(ui::View& view, double width, double top) {
  SocialRow row;
  row.caption = std::make_shared<ui::Label>(ui::Rect{0, top, width, 20});
  row.caption->setText(QStringLiteral("使用社交账号登录"));
  row.caption->setTextAlignment(ui::TextAlignment::Center);
  row.caption->setFont(ui::Font::systemFontOfSize(13));
  row.caption->setTextColor(skinColor("kOMTreeContentColor"));
  view.addSubview(row.caption);
  // Three badges and two gaps take 3 * 44 + 2 * 30 = 192. In a width of 320 the first starts at
  // (320 - 192) / 2 = 64, the others at 138 and 212, and the last ends at 256, again 64 from the
  // edge.
  const double rowWidth = 3 * kBadgeSide + 2 * kBadgeGap;
  double x = (width - rowWidth) / 2;
  const double y = top + 30;
  const QString platforms[] = {clients::kSocialPlatformWechatSession, clients::kSocialPlatformQQ,
                               clients::kSocialPlatformSina};
  // The slots must keep the order of the platforms above, because one index picks both the icon
  // and the member that receives the button.
  std::shared_ptr<ui::Button>* slots[] = {&row.weixin, &row.qq, &row.sina};
  for (int i = 0; i < 3; ++i) {
    auto button = std::make_shared<ui::Button>(ui::Rect{x, y, kBadgeSide, kBadgeSide});
    button->setImage(clients::SocialClient::iconOfPlatform(platforms[i]), ui::ControlStateNormal);
    view.addSubview(button);
    *slots[i] = button;
    x += kBadgeSide + kBadgeGap;
  }
  return row;
}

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
  // A missing picture is passed on as null, so callers must be ready for that.
  return image ? image->stretchableImageWithLeftCapWidth(5, 0) : nullptr;
}

// Walks the whole tree below the view, depth first, because fields may sit inside panels or boxes.
// The view passed in is not tested itself, only what it contains.
void endEditing(ui::View& view) {
  for (const auto& sub : view.subviews()) {
    // Only the field that has the focus is asked to give it up; the others are left untouched.
    if (auto field = std::dynamic_pointer_cast<ui::TextField>(sub); field && field->isFirstResponder()) {
      field->resignFirstResponder();
    }
    endEditing(*sub);
  }
}

}  // namespace KRAccountFormStyle
