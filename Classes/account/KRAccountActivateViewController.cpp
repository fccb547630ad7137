/*
 * Builds the page for an account whose address is not yet activated, and handles its two buttons.
 * viewDidLoad lays everything out from top to bottom, each frame starting from the lower edge of
 * the one before, so moving or resizing one view shifts all that follow. The buttons call back
 * into the page through a weak pointer, one to send the mail again and the other to push the page
 * that changes the address.
 */
#include "Classes/account/KRAccountActivateViewController.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRChangeEmailViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Screen.h"

#include <limits>

namespace {

constexpr unsigned kResendColor = 0xF65770;
constexpr unsigned kChangeColor = 0x66BEFE;

// A skin without this colour falls back to the dark text colour, for backgrounds as well as for
// texts.
ui::Color skinColor(const QString& key) {
  return KRSkinManager::shareInstance()->colorWithKey(key).value_or(ui::Color::darkText());
}

// Places a label at (x, y) with the given width and the height its text needs.
void fit(ui::Label& label, double x, double y, double width) {
  // The height limit is practically infinite, so the text wraps at the width and no line is cut.
  const ui::Size size = label.sizeThatFits({width, std::numeric_limits<double>::max()});
  label.setFrame({x, y, width, size.height});
}

// A radius of 6 on a 12 by 12 view, half its side, makes a full circle.
std::shared_ptr<ui::View> dot(double x, double y, unsigned color) {
  auto view = std::make_shared<ui::View>(ui::Rect{x, y, 12, 12});
  view->layer()->setCornerRadius(6);
  view->setBackgroundColor(ui::Color::fromHex(color));
  return view;
}

}  // namespace

std::shared_ptr<ui::Label> KRAccountActivateViewController::label(const QString& text, const QString& part,
                                                                  const ui::Color& color) {
  auto label = std::make_shared<ui::Label>();
  label->setNumberOfLines(0);
  const ui::Font font = ui::Font::systemFontOfSize(12);
  ui::AttributedString attributed(text, ui::TextAttributes(font, skinColor(QStringLiteral("kOMTextContentColor"))));
  const auto at = text.indexOf(part);
  // indexOf finds an empty part at position 0, hence the separate emptiness test; a part that is
  // not found leaves the whole text in the base colour.
  if (at >= 0 && !part.isEmpty()) {
    // Only a colour is given for this range; the font is passed as nothing.
    attributed.addAttributes(ui::TextAttributes(std::nullopt, color), static_cast<int>(at),
                             static_cast<int>(part.size()));
  }
  label->setFont(font);
  label->setAttributedText(attributed);
  return label;
}

void KRAccountActivateViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  // These offsets must be set before the layout below, which reads them; until the view loads they
  // are 0.
  verticalOffset_ = 20;
  leftOffset_ = 10;
  topMargin_ = 84;
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const double width = screen.size.width;
  const double left = leftOffset_;
  const ui::Color background = skinColor(QStringLiteral("kMainBackgroundColor"));
  view()->setBackgroundColor(background);
  // The content starts below the top margin and fills the rest: on a 568-point screen it is 568 -
  // 84 = 484 high. Frames below are relative to this view, not to the screen.
  contentView_ = std::make_shared<ui::View>(ui::Rect{0, topMargin_, width, screen.size.height - topMargin_});
  contentView_->setBackgroundColor(background);
  view()->addSubview(contentView_);

  const auto& skin = *KRSkinManager::shareInstance();
  auto sad = std::make_shared<ui::ImageView>(skin.loadImageWithName(QStringLiteral("setting_icon_sad")));
  sad->setContentMode(ui::ContentMode::ScaleAspectFit);
  sad->sizeToFit();
  // The offset places the picture's centre, not its top edge, so half of its height lies above
  // that point.
  sad->setCenter({width / 2, verticalOffset_});
  contentView_->addSubview(sad);

  const QString email = KRUserInfo::shareInfo()->email();
  stateLabel_ = std::make_shared<ui::Label>();
  stateLabel_->setNumberOfLines(0);
  stateLabel_->setFont(ui::Font::systemFontOfSize(12));
  stateLabel_->setTextColor(skinColor(QStringLiteral("kOMTextContentColor")));
  stateLabel_->setText(QStringLiteral("你的账号%1还未激活，当你忘记密码后，未激活的账号将无法找回密码").arg(email));
  // The label must have its font and text before it is measured, or the height would be wrong for
  // everything under it.
  fit(*stateLabel_, left, sad->frame().maxY() + 10, width - 2 * left);
  contentView_->addSubview(stateLabel_);

  auto divider = std::make_shared<ui::ImageView>(skin.loadImageWithName(QStringLiteral("setting_div_line")));
  divider->setFrame({left, stateLabel_->frame().maxY() + 10, width - 2 * left, 0.5});
  contentView_->addSubview(divider);

  auto resendHint = label(QStringLiteral("若确认%1是你或另一半的邮箱，请点击\"重新发送激活邮件\"").arg(email),
                          QStringLiteral("重新发送激活邮件"), ui::Color::fromHex(kResendColor));
  // The text is indented by 20 to make room for the dot, and the width shrinks by the same 20 to
  // keep the right edge. On a 320-point screen it runs from 30 to 310, ending where the state
  // label ends.
  fit(*resendHint, left + 20, divider->frame().maxY() + 10, width - 2 * left - 20);
  contentView_->addSubview(resendHint);
  // The dot covers 10 to 22, which leaves 8 points before the text.
  contentView_->addSubview(dot(left, resendHint->frame().minY() + 2, kResendColor));

  auto changeHint = label(QStringLiteral("若注册账号时邮箱填写有误，请点击\"更改注册邮箱\""),
                          QStringLiteral("更改注册邮箱"), ui::Color::fromHex(kChangeColor));
  fit(*changeHint, left + 20, resendHint->frame().maxY() + 10, width - 2 * left - 20);
  contentView_->addSubview(changeHint);
  contentView_->addSubview(dot(left, changeHint->frame().minY(), kChangeColor));

  // The buttons belong to this page's view, so a strong pointer in their handlers would keep the
  // page alive in a cycle.
  std::weak_ptr<KRAccountActivateViewController> weak =
      std::dynamic_pointer_cast<KRAccountActivateViewController>(sharedController());
  // The helper captures locals by reference and is therefore only usable during viewDidLoad. The
  // tap handler inside it outlives this call, so it takes the weak pointer and the action by
  // value.
  const auto button = [&](const QString& imageKey, const QString& title, double centerY,
                          void (KRAccountActivateViewController::*action)()) {
    auto b = ui::Button::buttonWithType(ui::ButtonType::Custom);
    b->setFrame({0, 0, 300, 39});
    b->setCenter({width / 2, centerY});
    b->layer()->setCornerRadius(3);
    // Without clipping, the background picture would cover the rounded corners.
    b->setClipsToBounds(true);
    // The picture is a short rounded bar: its ends keep their shape and only its middle stretches.
    const auto image = skin.imageWithKey(imageKey);
    // The 5 points at the left end stay unstretched, and a vertical cap of 0 sets no fixed part in
    // height. A skin without the picture leaves the button without a background.
    b->setBackgroundImage(image ? image->stretchableImageWithLeftCapWidth(5, 0) : nullptr, ui::ControlStateNormal);
    b->setTitle(title, ui::ControlStateNormal);
    b->addTarget(
        weak,
        [weak, action](ui::Control&) {
          if (auto self = weak.lock()) ((*self).*action)();
        },
        ui::ControlEventTouchUpInside);
    contentView_->addSubview(b);
    return b;
  };
  // The distance is to the button's centre: with a height of 39 its top lies 100 - 19.5 = 80.5
  // below the hint.
  sendButton_ = button(QStringLiteral("kCommonGirlButtonImage"), QStringLiteral("重新发送邮件"),
                       changeHint->frame().maxY() + 100, &KRAccountActivateViewController::sendActivateEmail);
  // Measured from the first button's lower edge, so the gap between the two is 40 - 19.5 = 20.5.
  // The first button must exist by now.
  changeButton_ = button(QStringLiteral("kCommonBoyButtonImage"), QStringLiteral("更改注册邮箱"),
                         sendButton_->frame().maxY() + 40, &KRAccountActivateViewController::changeEmail);
}

void KRAccountActivateViewController::viewWillAppear(bool animated) {
  KRSecondViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("账号未激活"));
}

void KRAccountActivateViewController::sendActivateEmail() {
  KRToast::showStatusWithString(QStringLiteral("正在发送"));
  // The address is read at the moment of the tap, so a change made since the page loaded is used,
  // even though the labels still show the old one.
  KRHttpApi::apiSendActivateEmail({{QStringLiteral("email"), KRUserInfo::shareInfo()->email()}})
      ->requestWithSuccess(
          [](const QJsonValue&) {
            // The handler captures nothing of the page, so it can run after the page has been
            // closed. The event is recorded only once the request has succeeded.
            KRToast::showSuccessWithString(QStringLiteral("邮件发送成功"));
            KRHttpHooks::event(QStringLiteral("4_activate_email_send"), QString());
          },
          {});
}

void KRAccountActivateViewController::changeEmail() {
  // Outside a navigation controller there is nowhere to push, and the tap does nothing.
  if (const auto nav = navigationController()) {
    nav->pushViewController(std::make_shared<KRChangeEmailViewController>(), true);
  }
}
