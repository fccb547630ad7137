#include "Platform/UI/Input/Keyboard.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <QRectF>

namespace ui {

Keyboard& Keyboard::shared() {
  static Keyboard keyboard;
  return keyboard;
}

void Keyboard::reset() {
  if (keyboardView_) {
    keyboardView_->removeFromSuperview();
  }
  if (accessoryView_) {
    accessoryView_->removeFromSuperview();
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

void Keyboard::place(View::Ptr inputView, View::Ptr accessoryView, KeyboardType type) {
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
  if (!customInput_) {
    const double h = height() - (accessoryView_ ? accessoryView_->frame().height() : 0);
    keyboardView_->setFrame({0, 0, s.width(), h});
  }
  const Rect f = shownFrame();
  auto window = Window::keyWindow();
  double y = f.minY();
  if (accessoryView_) {
    const double ah = accessoryView_->frame().height();
    accessoryView_->setFrame({0, y, s.width(), ah});
    y += ah;
    if (window) {
      window->addSubview(accessoryView_);
    }
  }
  keyboardView_->setFrame({0, y, s.width(), keyboardView_->frame().height()});
  if (window) {
    window->addSubview(keyboardView_);
  }
}

void Keyboard::show(const std::shared_ptr<Responder>& owner, View::Ptr inputView, View::Ptr accessoryView,
                    KeyboardType type) {
  const bool wasVisible = visible_;
  const Rect begin = wasVisible ? shownFrame() : Rect();
  handover_ = false;
  owner_ = owner;
  place(std::move(inputView), std::move(accessoryView), type);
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
