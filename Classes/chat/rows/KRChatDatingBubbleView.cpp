/*
 * Shows a date invitation as a card whose controls follow the invitation's status. setModel fills
 * the fields, picks the wave picture and asks for layout; layoutSubviews reads the status and
 * decides which buttons or which outcome text appear, so a changed status needs a new layout to
 * show. A press goes through operation, which derives an action from the button and raises it as a
 * router event, leaving the status untouched. The base's own bubble picture is hidden and serves
 * as the mask that gives the waves their outline.
 */
#include "Classes/chat/rows/KRChatDatingBubbleView.h"

#include "Classes/chat/rows/UIResponder+Router.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Platform/UI/Views/Screen.h"

namespace {

constexpr double kAnswerWidth = 80;
constexpr double kAnswerHeight = 30;
const ui::Color kPink = ui::Color::fromHex(0xFAB4C1);

std::shared_ptr<ui::Button> answerButton(const QString& title, int tag, const ui::Color& color) {
  auto button = ui::Button::buttonWithType(ui::ButtonType::System);
  button->setTitle(title, ui::ControlStateNormal);
  button->setTag(tag);
  // Half of the 30-point button height, which makes the ends round.
  button->layer()->setCornerRadius(15);
  button->layer()->setBorderWidth(0.5);
  button->layer()->setBorderColor(ui::Color::lightGray());
  button->titleLabel()->setFont(ui::Font::systemFontOfSize(14));
  button->setTitleColor(color, ui::ControlStateNormal);
  return button;
}

}  // namespace

void KRChatDatingBubbleView::build() {
  // The base goes first: its background view has to exist for layoutSubviews and to lie below the
  // views added here.
  KRChatBaseBubbleView::build();
  bgImageView_ = std::make_shared<KRChatBubbleImageView>();
  bgImageView_->setContentMode(ui::ContentMode::Top);
  addSubview(bgImageView_);

  titleLabel_ = std::make_shared<ui::Label>();
  titleLabel_->setTextColor(ui::Color::white());
  titleLabel_->setFont(ui::Font::systemFontOfSize(15));
  titleLabel_->setText(QStringLiteral("约会邀请"));
  addSubview(titleLabel_);

  std::weak_ptr<KRChatDatingBubbleView> weak = std::static_pointer_cast<KRChatDatingBubbleView>(sharedView());
  // One callback serves the three buttons and operation tells them apart by sender. It holds the
  // card weakly because the card owns the buttons.
  const auto act = [weak](ui::Control& sender) {
    if (auto self = weak.lock()) self->operation(sender);
  };
  modifyButton_ = ui::Button::buttonWithType(ui::ButtonType::System);
  modifyButton_->setTitle(QStringLiteral("修改"), ui::ControlStateNormal);
  modifyButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  modifyButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(14));
  modifyButton_->addTarget(act, ui::ControlEventTouchUpInside);
  addSubview(modifyButton_);

  contentView_ = KRChatDatingBubbleContentView::create();
  addSubview(contentView_);
  refuseButton_ = answerButton(QStringLiteral("拒绝"), 1, ui::Color::black());
  refuseButton_->addTarget(act, ui::ControlEventTouchUpInside);
  // The answer buttons and the status text are children of the content view, so layoutSubviews
  // places them in that view's coordinates, in the footer it keeps free.
  contentView_->addSubview(refuseButton_);
  acceptButton_ = answerButton(QStringLiteral("接受"), 2, ui::Color::fromHex(0x7ED321));
  acceptButton_->addTarget(act, ui::ControlEventTouchUpInside);
  contentView_->addSubview(acceptButton_);
  statusLabel_ = std::make_shared<ui::Label>();
  statusLabel_->setFont(ui::Font::systemFontOfSize(15));
  statusLabel_->setTextColor(kPink);
  statusLabel_->setTextAlignment(ui::TextAlignment::Center);
  contentView_->addSubview(statusLabel_);
}

// Gives 0 without a model or an invitation, which the layout treats like a void invitation.
int KRChatDatingBubbleView::status() const { return model() && model()->dating() ? model()->dating()->status() : 0; }

QString KRChatDatingBubbleView::voidText() const {
  // The partner answered before the user's 取消 reached them: the card says why their answer did not count. Which
  // of the two was made first no phone knows; only that the 取消 holds.
  const QJsonValue late = status() == 5 ? model()->dating()->lateAnswer() : QJsonValue();
  // Status 5 implies a model with an invitation, so the late answer is read only when both exist.
  // A value other than these three strings falls through to the general text.
  if (late == QJsonValue(QStringLiteral("accept"))) return QStringLiteral("你已取消，Ta 的接受未生效");
  if (late == QJsonValue(QStringLiteral("refuse"))) return QStringLiteral("你已取消，Ta 的拒绝未生效");
  if (late == QJsonValue(QStringLiteral("modify"))) return QStringLiteral("你已取消，Ta 的修改未生效");
  return QStringLiteral("该约会邀请已经失效");
}

void KRChatDatingBubbleView::setModel(const std::shared_ptr<MessageModel>& model) {
  // The base stores the model that status() reads below; before this call the status would still
  // be that of the former message.
  KRChatBaseBubbleView::setModel(model);
  contentView_->setModel(model);
  const auto skin = KRSkinManager::shareInstance();
  bgImageView_->setImage(KRChatDatingBubbleContentView::isSettledWithoutDate(status())
                             ? skin->loadImageWithName(QStringLiteral("chat_bg_waves_grey"))
                             : skin->loadGenderImageWithName(QStringLiteral("chat_bg_waves")));
  setNeedsLayout();
}

ui::Size KRChatDatingBubbleView::sizeThatFits(const ui::Size&) const {
  // The width comes from the screen, not from the size offered: a screen 375 points wide gives
  // 282.5.
  return {ui::Screen::mainScreen().bounds().width() - kWidthLess, kHeight};
}

void KRChatDatingBubbleView::layoutSubviews() {
  const ui::Rect b = bounds();
  const double w = b.width();
  const double h = b.height();
  bgImageView_->setFrame(b);
  backImageView()->setHidden(true);
  // Passed on at each layout, which costs little because setMaskImage ignores a mask it already
  // has.
  bgImageView_->setMaskImage(backImageView()->image());

  const bool own = isSender();
  // The arrow's width is left out on either side: at a card width of 282.5 the content is 275
  // wide, starting at 0 for own messages and at 7.5 for the partner's.
  contentView_->setFrame({own ? 0 : kArrowWidth, kTitleHeight, w - kArrowWidth, h - kTitleHeight});
  // Ends 10 points before the right edge of the bubble's body, which for own messages lies 7.5
  // points further in because the arrow is there.
  modifyButton_->setFrame({own ? w - kArrowWidth - 50 : w - 50, 3, 40, 30});
  titleLabel_->setFrame({own ? (w - kArrowWidth - 60) / 2 : (w - 60) / 2 + kArrowWidth, 8, 60, 20});

  const double cw = contentView_->bounds().width();
  const double ch = contentView_->bounds().height();
  // A content height of 170 puts the buttons at 130, leaving 10 points below them.
  const double buttonY = ch - 40;
  statusLabel_->setFrame({0, ch - 40, cw, 30});
  if (status() == 1) {
    modifyButton_->setHidden(false);
    refuseButton_->setHidden(false);
    statusLabel_->setHidden(true);
    if (own) {
      acceptButton_->setHidden(true);
      // The refuse button doubles as the inviter's cancel button, so its title is set in both
      // branches; a card bound to the other side would otherwise keep the wrong one.
      refuseButton_->setTitle(QStringLiteral("取消"), ui::ControlStateNormal);
      refuseButton_->setFrame({(cw - kAnswerWidth) / 2, buttonY, kAnswerWidth, kAnswerHeight});
    } else {
      acceptButton_->setHidden(false);
      // Moving the buttons 50 points either way leaves a gap of 20: with a content width of 275,
      // refuse spans 47.5 to 127.5 and accept 147.5 to 227.5.
      acceptButton_->setFrame({(cw - kAnswerWidth) / 2 + 50, buttonY, kAnswerWidth, kAnswerHeight});
      refuseButton_->setTitle(QStringLiteral("拒绝"), ui::ControlStateNormal);
      refuseButton_->setFrame({(cw - kAnswerWidth) / 2 - 50, buttonY, kAnswerWidth, kAnswerHeight});
    }
    return;
  }
  modifyButton_->setHidden(true);
  refuseButton_->setHidden(true);
  acceptButton_->setHidden(true);
  statusLabel_->setHidden(false);
  switch (status()) {
    case 2:
      statusLabel_->setText(QStringLiteral("愉快地达成一致!"));
      statusLabel_->setTextColor(kPink);
      break;
    case 3:
      statusLabel_->setText(QStringLiteral("好伤心~未达成一致"));
      statusLabel_->setTextColor(ui::Color::lightGray());
      break;
    // Takes 4 and 5 as well as 0 and unknown statuses; voidText tells a late answer apart.
    default:
      statusLabel_->setText(voidText());
      statusLabel_->setTextColor(ui::Color::lightGray());
      break;
  }
}

void KRChatDatingBubbleView::operation(const ui::Control& sender) {
  QString action;
  if (&sender == modifyButton_.get()) {
    action = QStringLiteral("modify");
  } else if (&sender == refuseButton_.get()) {
    // The same side test as in the layout, so the action matches the title the button shows.
    action = isSender() ? QStringLiteral("cancel") : QStringLiteral("refuse");
  } else if (&sender == acceptButton_.get()) {
    action = QStringLiteral("accept");
  } else {
    return;
  }
  raise(kRouterEventDatingBubbleTapEventName, {{kActionKey, action}});
}
