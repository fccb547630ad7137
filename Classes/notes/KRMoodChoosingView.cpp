#include "Classes/notes/KRMoodChoosingView.h"

#include "Classes/notes/KRMoodManager.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Gestures/Touch.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Window.h"

namespace {
constexpr double kFade = 0.3;
}

void KRMoodBlockView::touchesBegan(const ui::TouchSet& touches, const ui::Event* event) {
  (void)event;
  const auto chooser = toShow_.lock();
  if (!chooser || touches.empty()) return;
  const ui::Point p = (*touches.begin())->locationInView(nullptr);
  const ui::Rect r = chooser->convertRectToView(chooser->bounds(), nullptr);
  if (!r.contains(p)) chooser->dismissWithAnimation(true);
}

void KRMoodChoosingView::showPosition(const ui::Point& point, CompletionHandler handler) {
  setAlpha(0);
  setFrame({point.x, point.y, kWidth, kHeight});
  auto background = std::make_shared<ui::ImageView>(bounds());
  background->setImage(KRSkinManager::shareInstance()->imageWithKey(QStringLiteral("kCreateMoodBackground")));
  background->setAlpha(0.95);
  addSubview(background);
  addButtons();

  const auto windows = ui::Window::windows();
  const auto window = windows.empty() ? ui::Window::keyWindow() : windows.front();
  if (window) {
    blockView_ = std::make_shared<KRMoodBlockView>(window->bounds());
    blockView_->setUserInteractionEnabled(true);
    blockView_->setBackgroundColor(ui::Color::clear());
    blockView_->setToShow(std::static_pointer_cast<KRMoodChoosingView>(sharedView()));
    blockView_->addSubview(sharedView());
    window->addSubview(blockView_);
  }
  handler_ = std::move(handler);
  std::weak_ptr<ui::View> weak = sharedView();
  ui::ViewAnimation::animateWithDuration(kFade, [weak] {
    if (const auto me = weak.lock()) me->setAlpha(1);
  });
}

void KRMoodChoosingView::addButtons() {
  const auto moods = KRMoodManager::shareInstance();
  std::weak_ptr<ui::View> weak = sharedView();
  for (int code = 1; code <= KRMoodManager::kMoodCount; ++code) {
    auto button = ui::Button::buttonWithType(ui::ButtonType::Custom);
    button->setFrame({13 + 34.0 * (code - 1), 6, 27, 27});
    button->setTag(code);
    button->setImage(moods->moodWithIndex(code), ui::ControlStateNormal);
    button->addTarget(
        [weak, code](ui::Control&) {
          if (const auto me = std::static_pointer_cast<KRMoodChoosingView>(weak.lock())) me->moodClicked(code);
        },
        ui::ControlEventTouchUpInside);
    addSubview(button);
  }
}

void KRMoodChoosingView::moodClicked(int mood) {
  // The chooser may be the handler's last owner: keep it alive until it is gone from the window.
  const auto keep = sharedView();
  if (handler_) handler_(mood);
  dismissWithAnimation(false);
}

void KRMoodChoosingView::dismissWithAnimation(bool animated) {
  const auto layer = blockView_;
  const auto keep = sharedView();
  const auto remove = [layer, keep] {
    keep->removeFromSuperview();
    if (layer) layer->removeFromSuperview();
  };
  if (!animated) {
    remove();
    blockView_.reset();
    handler_ = nullptr;
    return;
  }
  ui::ViewAnimation::animateWithDuration(
      kFade,
      [layer, keep] {
        if (layer) layer->setBackgroundColor(ui::Color::clear());
        keep->setAlpha(0);
      },
      [remove, keep](bool) {
        remove();
        auto me = std::static_pointer_cast<KRMoodChoosingView>(keep);
        me->blockView_.reset();
        me->handler_ = nullptr;
      });
}
