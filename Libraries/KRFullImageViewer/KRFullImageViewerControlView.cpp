/*
 * Builds the panel's subviews once and moves the panel in and out of the view tree with a fade.
 * create() is the way in: the constructor sets only the frame, since build() needs a shared owner
 * to exist before it can take the weak pointer the button handlers capture. A press goes from
 * handler to delegate and is dropped if either the panel or the delegate is gone. Hiding and
 * showing share one flag, so a request made during a fade is ignored, not queued.
 */
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/Gradient.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/TextFit.h"

namespace {

// Clear at the top to opaque black at the bottom.
class GradientBackdrop final : public ui::View {
 public:
  using ui::View::View;
  void drawRect(const ui::Rect& /*rect*/) override {
    auto* ctx = ui::DrawingContext::current();
    if (!ctx) return;
    // White level 0 with alpha 0 is transparent black, so the blend darkens evenly without passing
    // through grey.
    const ui::Gradient gradient({ui::Color::colorWithWhite(0, 0), ui::Color::black()});
    ctx->drawLinearGradient(gradient, {bounds().midX(), 0}, {bounds().midX(), bounds().height()}, 0);
  }
};

}  // namespace

std::shared_ptr<KRFullImageViewerControlView> KRFullImageViewerControlView::create() {
  auto view = std::make_shared<KRFullImageViewerControlView>();
  view->build();
  return view;
}

KRFullImageViewerControlView::KRFullImageViewerControlView() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  // Sits on the bottom edge: on a screen 800 points high the panel starts at 650.
  setFrame({0, screen.height() - kHeight, screen.width(), kHeight});
}

void KRFullImageViewerControlView::build() {
  const double width = ui::Screen::mainScreen().bounds().width();
  // Twice the panel's height, so its lower half falls below the screen; at the visible bottom edge
  // the gradient is only about half opaque.
  auto backdrop = std::make_shared<GradientBackdrop>(ui::Rect{0, 0, width, 300});
  backdrop->setUserInteractionEnabled(false);
  addSubview(backdrop);

  const auto& skin = *KRSkinManager::shareInstance();
  // The panel owns the buttons and they own their handlers, so a strong pointer here would form a
  // cycle.
  const std::weak_ptr<KRFullImageViewerControlView> weakSelf =
      std::static_pointer_cast<KRFullImageViewerControlView>(sharedView());
  const auto makeButton = [&](const ui::Rect& frame, const QString& normal, const QString& highlighted) {
    auto button = std::make_shared<ui::Button>(frame);
    // Negative insets widen the icon's area by 10 on each side: a 30 by 30 button gives its image
    // 50 by 50.
    button->setImageEdgeInsets({-10, -10, -10, -10});
    button->setImage(skin.imageWithKey(normal), ui::ControlStateNormal);
    button->setImage(skin.imageWithKey(highlighted), ui::ControlStateHighlighted);
    addSubview(button);
    return button;
  };
  save_ = makeButton({20, 110, 30, 30}, QStringLiteral("kBrowserSaveIcon"), QStringLiteral("kBrowserSaveSelectedIcon"));
  save_->addTarget(
      weakSelf,
      [weakSelf](ui::Control&) {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto d = self->delegate.lock()) d->saveButtonDidClickedKRFullImageViewerControlView(*self);
      },
      ui::ControlEventTouchUpInside);
  // Mirrors the save button: 50 from the right edge less a width of 30 leaves the same margin of
  // 20.
  note_ = makeButton({width - 50, 110, 30, 30}, QStringLiteral("kBrowserCommentIcon"),
                     QStringLiteral("kBrowserCommentSelectedIcon"));
  note_->addTarget(
      weakSelf,
      [weakSelf](ui::Control&) {
        const auto self = weakSelf.lock();
        if (!self) return;
        if (const auto d = self->delegate.lock()) d->noteButtonDidClickedKRFullImageViewerControlView(*self);
      },
      ui::ControlEventTouchUpInside);

  counter_ = std::make_shared<ui::Label>(ui::Rect{(width - 120) / 2, 115, 120, 20});
  counter_->setTextAlignment(ui::TextAlignment::Center);
  counter_->setTextColor(ui::Color::white());
  counter_->setFont(ui::Font::systemFontOfSize(18));
  // Has to follow setFont, because the box is worked out from the label's font.
  counter_->setFrame(ui::TextFit::lineBox(counter_->frame(), counter_->font()));
  counter_->setBackgroundColor(ui::Color::clear());
  addSubview(counter_);

  captionView_ = std::make_shared<KRFullImageCaptionView>(ui::Rect{15, 5, width - 30, 100});
  captionView_->setBackgroundColor(ui::Color::clear());
  addSubview(captionView_);
}

void KRFullImageViewerControlView::setCaption(const std::optional<QString>& caption) {
  // Runs before the equality check because caption_ starts out empty: a first call with no caption
  // would otherwise return early and leave the view visible. An empty string, unlike no caption,
  // keeps the view shown.
  captionView_->setHidden(!caption);
  if (caption == caption_) return;
  caption_ = caption;
  captionView_->setCaption(caption.value_or(QString()));
}

void KRFullImageViewerControlView::hideControlView() {
  if (fading_ || !superview()) return;
  fading_ = true;
  setAlpha(1);
  // The strong pointer keeps the panel alive until the completion has run, which still writes to
  // fading_ through this.
  const auto self = sharedView();
  ui::ViewAnimation::animateWithDuration(
      kFadeDuration, 0, ui::ViewAnimationOptionAllowUserInteraction, [self] { self->setAlpha(0); },
      [self, this](bool) {
        fading_ = false;
        self->removeFromSuperview();
      });
}

void KRFullImageViewerControlView::showControlView(const std::shared_ptr<ui::View>& host) {
  if (fading_) return;
  fading_ = true;
  // Set before the panel joins the host, so it does not flash at full strength. A null host leaves
  // it where it is, and the fade still runs.
  setAlpha(0);
  if (host && superview() != host) host->addSubview(sharedView());
  const auto self = sharedView();
  ui::ViewAnimation::animateWithDuration(kFadeDuration, [self] { self->setAlpha(1); }, [self, this](bool) {
    fading_ = false;
    // Repeated at the end because views added to the host during the fade would otherwise cover
    // the panel.
    if (const auto parent = self->superview()) parent->bringSubviewToFront(self);
  });
}
