#include "Platform/UI/Input/Keyboard.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Views/Layer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <QRectF>

#include <utility>
#include <vector>

namespace ui {

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

void Keyboard::reset() {
  for (const auto& view : {keyboardView_, accessoryView_}) {
    if (view) {
      view->layer()->removeAllAnimations();
      view->removeFromSuperview();
    }
  }
  *this = Keyboard();
}

void Keyboard::setInputLanguage(const QString& language) { language_ = language; }

double Keyboard::height() const {
  double h = 0;
  if (customInput_ && keyboardView_) {
    h = keyboardView_->frame().height();
  } else if (type_ == KeyboardType::NumberPad || type_ == KeyboardType::PhonePad || type_ == KeyboardType::DecimalPad ||
             !language_.startsWith(QStringLiteral("zh"))) {
    h = Height;
  } else {
    h = HeightWithCandidates;
  }
  return h + (accessoryView_ ? accessoryView_->frame().height() : 0);
}

Rect Keyboard::shownFrame() const {
  const Rect s = Screen::mainScreen().bounds();
  const double h = height();
  return {0, s.height() - h, s.width(), h};
}

Rect Keyboard::hiddenFrame() const {
  const Rect s = Screen::mainScreen().bounds();
  return {0, s.height(), s.width(), height()};
}

Rect Keyboard::frame() const { return visible_ ? shownFrame() : Rect(); }

void Keyboard::post(const QString& name, const Rect& begin, const Rect& end) {
  QVariantMap info;
  info.insert(KeyboardFrameBeginUserInfoKey, begin.toQt());
  info.insert(KeyboardFrameEndUserInfoKey, end.toQt());
  info.insert(KeyboardAnimationDurationUserInfoKey, AnimationDuration);
  info.insert(KeyboardAnimationCurveUserInfoKey, AnimationCurve);
  fnd::NotificationCenter::defaultCenter().postNotificationName(name, {}, info);
}

void Keyboard::willTakeFocus(const std::shared_ptr<Responder>& next) { handover_ = visible_ && next; }

void Keyboard::place(View::Ptr inputView, View::Ptr accessoryView, KeyboardType type, bool slideIn) {
  if (keyboardView_ && keyboardView_ != inputView) {
    keyboardView_->removeFromSuperview();
  }
  if (accessoryView_ && accessoryView_ != accessoryView) {
    accessoryView_->removeFromSuperview();
  }
  type_ = type;
  customInput_ = inputView != nullptr;
  if (!inputView) {
    if (!systemKeyboard_) {
      systemKeyboard_ = std::make_shared<View>();
      systemKeyboard_->setBackgroundColor(Color::fromHex(0xD1D5DB));
    }
    inputView = systemKeyboard_;
  }
  keyboardView_ = std::move(inputView);
  accessoryView_ = std::move(accessoryView);
  const Rect s = Screen::mainScreen().bounds();
  const Rect f = shownFrame();
  auto window = Window::keyWindow();
  // Where each view stands on screen: a view still going down comes back up from where it is; a new one rises
  // from below the screen.
  std::vector<std::pair<View::Ptr, Rect>> places;
  ViewAnimation::performWithoutAnimation([&] {
    if (!customInput_) {
      const double h = height() - (accessoryView_ ? accessoryView_->frame().height() : 0);
      keyboardView_->setFrame({keyboardView_->frame().origin, {s.width(), h}});
    }
    double y = f.minY();
    for (const auto& view : {accessoryView_, keyboardView_}) {
      if (!view) {
        continue;
      }
      const Rect at{0, y, s.width(), view->frame().height()};
      y += at.height();
      const bool leaving = window && view->superview() == window;
      if (slideIn && !leaving) {
        view->setFrame(at.offsetBy(0, s.height() - f.minY()));
      } else if (!slideIn) {
        view->setFrame(at);
      }
      if (window) {
        window->addSubview(view);
      }
      places.emplace_back(view, at);
    }
  });
  if (!slideIn) {
    return;
  }
  ViewAnimation::animateWithDuration(AnimationDuration, 0, ViewAnimationOptionBeginFromCurrentState, [&] {
    for (const auto& [view, at] : places) {
      view->setFrame(at);
    }
  });
}

void Keyboard::show(const std::shared_ptr<Responder>& owner, View::Ptr inputView, View::Ptr accessoryView,
                    KeyboardType type) {
  const bool wasVisible = visible_;
  const Rect begin = wasVisible ? shownFrame() : Rect();
  handover_ = false;
  owner_ = owner;
  place(std::move(inputView), std::move(accessoryView), type, !wasVisible);
  visible_ = true;
  const Rect end = shownFrame();
  post(KeyboardWillShowNotification, wasVisible ? begin : hiddenFrame(), end);
  const auto generation = ++generation_;
  fnd::RunLoop::main().postAfter(AnimationDuration, [this, generation, begin, end, wasVisible] {
    if (generation == generation_ && visible_) {
      post(KeyboardDidShowNotification, wasVisible ? begin : Rect(end.origin.x, end.maxY(), end.width(), end.height()),
           end);
    }
  });
}

void Keyboard::resigned(const Responder* owner) {
  if (!visible_ || owner_.lock().get() != owner) {
    return;
  }
  if (handover_) {
    return;  // the next input shows it at once
  }
  const Rect begin = shownFrame();
  const Rect end = hiddenFrame();
  visible_ = false;
  owner_.reset();
  // The keys go down below the screen as the notification says; they leave the window once out of sight.
  ViewAnimation::animateWithDuration(AnimationDuration, 0, ViewAnimationOptionBeginFromCurrentState, [&] {
    for (const auto& view : {accessoryView_, keyboardView_}) {
      if (view) {
        view->setFrame(view->frame().offsetBy(0, end.minY() - begin.minY()));
      }
    }
  });
  post(KeyboardWillHideNotification, begin, end);
  const auto generation = ++generation_;
  fnd::RunLoop::main().postAfter(AnimationDuration, [this, generation, begin, end] {
    if (generation != generation_ || visible_) {
      return;
    }
    if (keyboardView_) {
      keyboardView_->removeFromSuperview();
    }
    if (accessoryView_) {
      accessoryView_->removeFromSuperview();
    }
    post(KeyboardDidHideNotification, begin, end);
  });
}

void Keyboard::reloadInputViews(const Responder* owner, View::Ptr inputView, View::Ptr accessoryView) {
  auto current = owner_.lock();
  if (!visible_ || current.get() != owner) {
    return;
  }
  show(current, std::move(inputView), std::move(accessoryView), type_);
}

}  // namespace ui
