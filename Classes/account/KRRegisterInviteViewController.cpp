/*
 * Shows a fading overlay after sign-up that invites the partner by text message, QQ or WeChat, or
 * lets the user skip. showInParent() attaches it to a parent and the layout code places the panel
 * by hand. Choosing a channel starts it and then closes the overlay, so the answer can arrive when
 * the overlay has left its parent; strong references held by the pending work keep it alive until
 * then. Without an e-mail address the user is led to bind one first, and the overlay stays open.
 */
#include "Classes/account/KRRegisterInviteViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRInvitation.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <algorithm>

namespace {

// The two buttons' title colours are fixed by the panel's design, not by the theme.
constexpr unsigned kInviteTitleColor = 0xFF8896;
constexpr unsigned kSkipTitleColor = 0x1CA9F9;

constexpr double kPanelSide = 30;
constexpr double kPanelTop = 150;
// Free space kept below the panel, given up when the content needs more height.
constexpr double kPanelBottomRoom = 120;
constexpr double kLabelWidth = 200;
constexpr double kTitleTop = 20;
constexpr double kTextGap = 10;
constexpr double kButtonGap = 20;
constexpr double kButtonSide = 30;
constexpr double kButtonHeight = 40;

// The way event marks a chosen channel, the ok event a message reported as sent.
const QString kInviteWayEvent = QStringLiteral("4_start_register_invate_way");
const QString kInviteOkEvent = QStringLiteral("4_start_register_invate_ok");
const QString kInviteNoneEvent = QStringLiteral("4_start_register_invate_none");

std::shared_ptr<ui::Button> roundButton(const QString& title, unsigned color) {
  auto button = std::make_shared<ui::Button>();
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(ui::Color::fromHex(color), ui::ControlStateNormal);
  button->setBackgroundColor(ui::Color::white());
  // Half of kButtonHeight, which gives fully rounded ends; change the two together. The button has
  // no frame until addConstraints() sets one.
  button->layer()->setCornerRadius(20);
  return button;
}

}  // namespace

// Builds the panel's parts without touching view(), so the accessors return real objects even
// before the view is loaded.
KRRegisterInviteViewController::KRRegisterInviteViewController() {
  backgroundView_ = std::make_shared<ui::ImageView>(
      KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("register_welcome_bg")));
  backgroundView_->setBackgroundColor(ui::Color::clear());
  // The buttons sit inside this image view and get taps only if it accepts touches itself.
  backgroundView_->setUserInteractionEnabled(true);

  inviteTitle_ = std::make_shared<ui::Label>();
  inviteTitle_->setText(QStringLiteral("注册成功，快邀请你的另一半共同使用云笺集！"));
  inviteTitle_->setTextColor(ui::Color::white());
  // Zero means no line limit, so the text can wrap and addConstraints() can measure its full
  // height.
  inviteTitle_->setNumberOfLines(0);
  inviteTitle_->setTextAlignment(ui::TextAlignment::Center);

  inviteText_ = std::make_shared<ui::Label>();
  inviteText_->setText(
      QStringLiteral("云笺集不需要加好友过程，你和另一半将使用相同的邮箱帐号和密码，登录时选择不同的性别即可～"));
  inviteText_->setTextColor(ui::Color::white());
  inviteText_->setTextAlignment(ui::TextAlignment::Center);
  inviteText_->setFont(ui::Font::systemFontOfSize(14));
  inviteText_->setLineBreakMode(ui::LineBreakMode::CharWrap);
  inviteText_->setNumberOfLines(0);

  inviteButton_ = roundButton(QStringLiteral("邀请另一半共同使用"), kInviteTitleColor);
  skipButton_ = roundButton(QStringLiteral("暂时一个人使用"), kSkipTitleColor);

  backgroundView_->addSubview(inviteTitle_);
  backgroundView_->addSubview(inviteText_);
}

void KRRegisterInviteViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  // Dark grey at 70 percent opacity, so the parent's screen stays visible behind the panel.
  view()->setBackgroundColor(ui::Color::colorWithWhite(0.2, 0.7));
  view()->addSubview(backgroundView_);
  backgroundView_->addSubview(inviteButton_);
  backgroundView_->addSubview(skipButton_);
  // The buttons belong to this controller, so their handlers hold it weakly to avoid a cycle.
  std::weak_ptr<KRRegisterInviteViewController> weak =
      std::static_pointer_cast<KRRegisterInviteViewController>(sharedController());
  inviteButton_->addTarget(
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->inviteButtonClicked();
      },
      ui::ControlEventTouchUpInside);
  skipButton_->addTarget(
      [weak](ui::Control&) {
        if (auto self = weak.lock()) self->skipButtonClicked();
      },
      ui::ControlEventTouchUpInside);
  addConstraints();
}

void KRRegisterInviteViewController::viewDidLayoutSubviews() {
  KRBaseViewController::viewDidLayoutSubviews();
  // The view gets its parent's size after loading, so the first layout may have used other bounds.
  // Repeating the call is fine because it sets frames and adds nothing.
  addConstraints();
}

// The panel's relations, solved for the overlay's current size: the labels as high as their text, each gap
// at its least, the panel as tall as its picture allows above the bottom room but never shorter than its content.
void KRRegisterInviteViewController::addConstraints() {
  const ui::Rect bounds = view()->bounds();
  // Label and button frames are relative to the panel, not to the overlay. With a width of 320 the
  // panel is 260 wide, the labels start at 30 and the buttons are 200 wide.
  const double panelWidth = bounds.width() - 2 * kPanelSide;
  const double labelX = (panelWidth - kLabelWidth) / 2;
  // The height is large enough not to limit the text, so the measured height depends on the label
  // width alone.
  const ui::Size limit(kLabelWidth, 10000);
  const double titleHeight = inviteTitle_->sizeThatFits(limit).height;
  inviteTitle_->setFrame(ui::Rect(labelX, kTitleTop, kLabelWidth, titleHeight));
  const double textTop = kTitleTop + titleHeight + kTextGap;
  const double textHeight = inviteText_->sizeThatFits(limit).height;
  inviteText_->setFrame(ui::Rect(labelX, textTop, kLabelWidth, textHeight));
  const double buttonWidth = panelWidth - 2 * kButtonSide;
  const double inviteTop = textTop + textHeight + kButtonGap;
  inviteButton_->setFrame(ui::Rect(kButtonSide, inviteTop, buttonWidth, kButtonHeight));
  const double skipTop = inviteTop + kButtonHeight + kButtonGap;
  skipButton_->setFrame(ui::Rect(kButtonSide, skipTop, buttonWidth, kButtonHeight));

  // With a title 40 high and a text 68 high, the text starts at 70, the buttons at 158 and 218,
  // and the content is 218 + 40 + 20 = 278.
  const double content = skipTop + kButtonHeight + kButtonGap;
  const auto image = backgroundView_->image();
  const double pictureHeight = image ? image->size().height : 0;
  const double room = bounds.height() - kPanelTop - kPanelBottomRoom;
  // On an overlay 568 high the room is 568 - 150 - 120 = 298. A picture 400 high is cut to 298,
  // which beats a content of 278; a picture 250 high, or none, gives 278. The content wins last so
  // that the skip button stays inside the panel.
  const double height = std::max(content, std::min(pictureHeight, room));
  backgroundView_->setFrame(ui::Rect(kPanelSide, kPanelTop, panelWidth, height));
}

void KRRegisterInviteViewController::showInParent(const ui::ViewController::Ptr& parent) {
  if (!parent) {
    return;
  }
  // Remembered for host(), because the parent link is gone once the overlay has closed. It is
  // weak, since the parent owns the overlay as its child.
  host_ = parent;
  // Order of view controller containment: add the child, insert its view, then report the move.
  // The view starts transparent so the fade has something to do.
  parent->addChildViewController(sharedController());
  view()->setFrame(parent->view()->bounds());
  view()->setAlpha(0);
  parent->view()->addSubview(view());
  didMoveToParentViewController(parent);
  auto overlay = view();
  ui::ViewAnimation::animateWithDuration(kFadeDuration, [overlay] { overlay->setAlpha(1); });
}

// Prefers the current parent and falls back to the remembered one after closing. The result is
// null if that screen is gone too.
ui::ViewController::Ptr KRRegisterInviteViewController::host() const {
  if (auto parent = parentViewController()) {
    return parent;
  }
  return host_.lock();
}

void KRRegisterInviteViewController::inviteButtonClicked() {
  // The invitation message contains the e-mail address, so without one there is nothing to send
  // yet.
  if (KRUserInfo::shareInfo()->email().isEmpty()) {
    tipForIncompleteInfo();
    return;
  }
  auto sheet = KRShareActionSheet::initWithTitle(KRInvitation::sheetTitle(), KRInvitation::shareKeys());
  if (!sheet) {
    return;
  }
  std::weak_ptr<KRRegisterInviteViewController> weak =
      std::static_pointer_cast<KRRegisterInviteViewController>(sharedController());
  sheet->showWithCompletionHandlerKey([weak](const QString& key) {
    auto self = weak.lock();
    if (!self) return;
    if (key == KRShareSMSKey) {
      self->sendSMS();
    } else if (key == KRShareQQKey) {
      self->sendQQMessage();
    } else if (key == KRShareWeixinSessionKey) {
      self->sendWeixinMessage();
    } else {
      // A key without a channel here leaves the overlay open and records nothing.
      return;
    }
    KRHttpHooks::event(kInviteWayEvent, KRInvitation::labelForKey(key));
    // Closing comes after the channel was started, so host() still finds the parent when the
    // channel asks for it.
    self->close();
  });
}

// Fades out, then detaches. The flag is not reset, so an overlay closes once and repeated calls
// return early, as does a call without a parent.
void KRRegisterInviteViewController::close() {
  if (closing_ || !parentViewController()) {
    return;
  }
  closing_ = true;
  // Held strongly until the animation ends, since leaving the parent may drop the last other
  // reference.
  auto self = std::static_pointer_cast<KRRegisterInviteViewController>(sharedController());
  auto overlay = view();
  ui::ViewAnimation::animateWithDuration(
      kFadeDuration, [overlay] { overlay->setAlpha(0); },
      [self](bool) {
        // Containment in reverse: announce the move, take the view out, then drop the parent link.
        self->willMoveToParentViewController(nullptr);
        self->view()->removeFromSuperview();
        self->removeFromParentViewController();
      });
}

void KRRegisterInviteViewController::skipButtonClicked() {
  KRHttpHooks::event(kInviteNoneEvent, QString());
  // Also reached after a message was sent, when the overlay may already be closing; the guard in
  // close() then returns.
  close();
}

void KRRegisterInviteViewController::tipForIncompleteInfo() {
  auto sheet =
      std::make_shared<ui::ActionSheet>(QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"), QStringLiteral("取消"),
                                        QString(), QStringList{QStringLiteral("绑定邮箱")});
  std::weak_ptr<KRRegisterInviteViewController> weak =
      std::static_pointer_cast<KRRegisterInviteViewController>(sharedController());
  // The handler holds the sheet weakly as well, because a sheet that stores a handler owning it
  // would not be freed.
  UIView_Extension::showWithCompletionHandler(sheet, [weak, sheet = std::weak_ptr<ui::ActionSheet>(sheet)](int index) {
    auto self = weak.lock();
    auto s = sheet.lock();
    // Cancel, or an overlay that has gone meanwhile, ends here; the overlay itself stays open.
    if (!self || !s || index != s->firstOtherButtonIndex()) return;
    auto completion = std::make_shared<KRAccountInfoCompletionViewController>();
    auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(completion);
    std::weak_ptr<KRRegisterInviteViewController> inner = self;
    // The page is the root of its own navigation controller and has nothing to pop to. Its back
    // button therefore calls the overlay that presented it, which dismisses the whole stack.
    completion->navigationItem()->setLeftBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWitImage(
        KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("common_btn_back")), self, [inner] {
          if (auto me = inner.lock()) me->backFromInfoCompletion();
        }));
    self->presentViewController(nav, true);
  });
}

void KRRegisterInviteViewController::backFromInfoCompletion() { dismissViewControllerAnimated(true); }

void KRRegisterInviteViewController::sendSMS() {
  auto self = std::static_pointer_cast<KRRegisterInviteViewController>(sharedController());
  if (KRInvitation::sendSMS(host(), self, KRInvitation::message(KRUserInfo::shareInfo()->email()))) {
    // Set only if the composer really started. didFinishWithResult() is what clears this reference
    // to itself, so setting it without a composer would keep the overlay alive for good.
    awaitingComposer_ = self;
  }
}

void KRRegisterInviteViewController::didFinishWithResult(ui::MessageComposeViewController& controller,
                                                         ui::MessageComposeResult result) {
  // Moving empties the member and ends the self-reference, while the local copy keeps the object
  // alive to the end of this method. Clearing the member directly could destroy the object while
  // it is still running.
  const auto keep = std::move(awaitingComposer_);
  KRInvitation::finishSMS(controller, result);
  // Other results, such as a cancelled message, record nothing; the overlay was already told to
  // close when the channel was chosen.
  if (result == ui::MessageComposeResult::Sent) {
    skipButtonClicked();
    KRHttpHooks::event(kInviteOkEvent, QStringLiteral("短信"));
  }
}

void KRRegisterInviteViewController::shareTo(const QString& platform, const QString& label) {
  // Strong on purpose, unlike the button handlers: with a weak reference the sent event's
  // follow-up would find no overlay.
  auto self = std::static_pointer_cast<KRRegisterInviteViewController>(sharedController());
  // The answer comes after the overlay closed: the completion keeps it until then.
  KRInvitation::shareText(platform, KRInvitation::message(KRUserInfo::shareInfo()->email()), host(),
                          [self, label](bool sent) {
                            if (!sent) return;
                            KRHttpHooks::event(kInviteOkEvent, label);
                            self->skipButtonClicked();
                          });
}

void KRRegisterInviteViewController::sendQQMessage() { shareTo(clients::kSocialPlatformQQ, QStringLiteral("QQ")); }

void KRRegisterInviteViewController::sendWeixinMessage() {
  shareTo(clients::kSocialPlatformWechatSession, QStringLiteral("微信"));
}
