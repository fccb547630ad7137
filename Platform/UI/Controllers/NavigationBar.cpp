#include "Platform/UI/Controllers/NavigationBar.h"

#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Text/DrawnText.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Text/TextLayout.h"
#include "Platform/UI/Gestures/Touch.h"

#include <algorithm>

namespace ui {

namespace {

// The back button's text for the title of the screen below: the arrow and the title, or the phone's own word
// for going back when that screen has no title.
QString backButtonText(const QString& title) {
  return QStringLiteral("\u2039 ") + (title.isEmpty() ? QStringLiteral("返回") : title);
}

// A text or an image in the bar; a tap inside runs its action. The title is one too, without an action.
class BarItemView final : public View, public DrawsText {
 public:
  BarItemView(QString text, Font font, Color color, Image::Ptr image, std::function<void()> action)
      : text_(std::move(text)),
        font_(std::move(font)),
        color_(color),
        image_(std::move(image)),
        action_(std::move(action)) {
    setBackgroundColor(Color::clear());
    setOpaque(false);
    setUserInteractionEnabled(action_ != nullptr);
  }
  [[nodiscard]] Size sizeThatFits(const Size&) const override {
    if (image_) {
      return {std::max(image_->size().width, 22.0), NavigationBar::kHeight};
    }
    const Size s = StringDrawing::sizeWithFont(text_, font_);
    return {std::ceil(s.width), NavigationBar::kHeight};
  }
  void drawRect(const Rect& rect) override {
    const Rect b = bounds();
    if (image_) {
      const Size s = image_->size();
      image_->drawInRect({(b.width() - s.width) / 2, (b.height() - s.height) / 2, s.width, s.height});
      return;
    }
    if (auto* ctx = DrawingContext::current()) {
      line().draw(*ctx);
    }
  }
  [[nodiscard]] std::vector<DrawnText> drawnTexts() override {
    if (image_) {
      return {};
    }
    return {line()};
  }
  // The text on one line shortened with "…", on the bar's middle.
  [[nodiscard]] DrawnText line() const {
    const Rect b = bounds();
    const Size s = StringDrawing::sizeWithFont(text_, font_);
    TextLayout::Options o;
    o.maxWidth = b.width();
    o.maxLines = 1;
    o.lineBreakMode = LineBreakMode::TruncatingTail;
    o.alignment = TextAlignment::Center;
    o.defaultColor = color_;
    const Rect rect{0, (b.height() - s.height) / 2, b.width(), s.height};
    return {TextLayout(text_, font_, o), rect, rect};
  }
  // The back button's: the title of the screen below, which it shows when there is room.
  [[nodiscard]] const QString& fullTitle() const { return fullTitle_; }
  void setFullTitle(const QString& title) { fullTitle_ = title; }
  void setText(const QString& text) {
    if (text != text_) {
      text_ = text;
      setNeedsDisplay();
    }
  }
  void touchesBegan(const TouchSet&, const Event*) override {}
  void touchesMoved(const TouchSet&, const Event*) override {}
  void touchesCancelled(const TouchSet&, const Event*) override {}
  void touchesEnded(const TouchSet& touches, const Event*) override {
    if (action_ && !touches.empty() && bounds().insetBy(-10, -10).contains(touches.front()->locationInView(this))) {
      auto action = action_;
      action();
    }
  }

 private:
  QString text_;
  QString fullTitle_;
  Font font_;
  Color color_;
  Image::Ptr image_;
  std::function<void()> action_;
};

// One item's views over the whole bar, so they fade together; a touch between them is the bar's.
class ItemsView final : public View {
 public:
  ItemsView() {
    setBackgroundColor(std::nullopt);
    setOpaque(false);
  }
  View::Ptr hitTest(const Point& p, const Event* event) override {
    auto hit = View::hitTest(p, event);
    return hit.get() == this ? nullptr : hit;
  }
  // The item whose views these are; which fade out this is (one brought back and sent off again is another).
  std::weak_ptr<NavigationItem> item;
  int fadeOut = 0;
};

ItemsView& itemsOf(const View::Ptr& view) { return static_cast<ItemsView&>(*view); }

}  // namespace

NavigationBar::NavigationBar() : NavigationBar(Rect{0, 20, 375, kHeight}) {}

NavigationBar::NavigationBar(const Rect& frame) : View(frame) {}

void NavigationBar::setItems(std::vector<NavigationItem::Ptr> items, bool animated) {
  for (const auto& item : items_) {
    item->setChangeHandler({});
  }
  const auto oldTop = topItem();
  items_ = std::move(items);
  if (auto top = topItem()) {
    std::weak_ptr<View> weak = sharedView();
    top->setChangeHandler([weak] {
      if (auto self = std::static_pointer_cast<NavigationBar>(weak.lock())) {
        self->reloadItems();
      }
    });
  }
  const bool fade = animated && itemsView_ && oldTop != topItem() && ViewAnimation::areAnimationsEnabled();
  if (!fade) {
    if (!animated) {
      // At once: nothing of an earlier change is left fading.
      for (const auto& v : leaving_) {
        v->removeFromSuperview();
      }
      leaving_.clear();
      if (itemsView_) {
        itemsView_->layer()->removeAnimationForKey(ViewAnimation::keyOf(LayerProperty::Opacity));
        itemsView_->setAlpha(1);
      }
    }
    reloadItems();
    return;
  }
  // The old item's views stay where they are and fade out; the new ones are made over them and fade in, or,
  // when the new item's views are still fading out (a pop during its push), they fade back from where they are.
  const auto old = itemsView_;
  const auto back = std::find_if(leaving_.begin(), leaving_.end(),
                                 [&](const View::Ptr& v) { return itemsOf(v).item.lock() == topItem(); });
  View::Ptr revived;
  if (back != leaving_.end()) {
    revived = *back;
    leaving_.erase(back);
    for (const auto& v : std::vector(revived->subviews())) {
      v->removeFromSuperview();
    }
  }
  leaving_.push_back(old);
  // A title view that types (a search field) takes its keyboard down as it starts to go, as its screen does.
  old->endEditing();
  forgetItemViews();
  itemsView_ = revived;
  reloadItems();
  const auto incoming = itemsView_;
  if (!revived) {
    ViewAnimation::performWithoutAnimation([&] { incoming->setAlpha(0); });
  }
  std::weak_ptr<View> weak = sharedView();
  const int fadeOut = ++itemsOf(old).fadeOut;
  ViewAnimation::animateWithDuration(
      kTransitionDuration, 0, ViewAnimationOptionCurveEaseInOut | ViewAnimationOptionBeginFromCurrentState,
      [&] { old->setAlpha(0); },
      [weak, old, fadeOut](bool) {
        auto self = std::static_pointer_cast<NavigationBar>(weak.lock());
        if (!self || itemsOf(old).fadeOut != fadeOut) {
          return;
        }
        auto& leaving = self->leaving_;
        if (auto it = std::find(leaving.begin(), leaving.end(), old); it != leaving.end()) {
          leaving.erase(it);
          old->removeFromSuperview();
        }
      });
  // The new items take touches while they fade in, as they did when the bar changed at once.
  ViewAnimation::animateWithDuration(kTransitionDuration, 0,
                                     ViewAnimationOptionCurveEaseInOut | ViewAnimationOptionBeginFromCurrentState |
                                         ViewAnimationOptionAllowUserInteraction,
                                     [&] { incoming->setAlpha(1); });
}

void NavigationBar::setBarTintColor(std::optional<Color> color) {
  barTint_ = std::move(color);
  updateBackground();
}

void NavigationBar::setTintColor(const Color& color) {
  tint_ = color;
  // As on a phone, what the bar holds (a title view's controls, custom item views) takes the bar's tint.
  View::setTintColor(color);
  reloadItems();
}

Image::Ptr NavigationBar::backgroundImageForBarMetrics(BarMetrics metrics) const {
  return metrics == BarMetrics::Default ? background_ : nullptr;
}

void NavigationBar::setBackgroundImage(const Image::Ptr& image, BarMetrics metrics) {
  if (metrics == BarMetrics::Default) {
    background_ = image;
    updateBackground();
  }
}

void NavigationBar::setShadowImage(const Image::Ptr& image) {
  shadowImage_ = image;
  updateBackground();
}

void NavigationBar::setTitleTextAttributes(const TextAttributes& attributes) {
  titleAttributes_ = attributes;
  reloadItems();
}

void NavigationBar::updateBackground() {
  if (!backgroundView_) {
    // Made on first use: the bar must be owned before it can hold subviews.
    backgroundView_ = std::make_shared<View>();
    backgroundView_->setUserInteractionEnabled(false);
    shadowView_ = std::make_shared<View>();
    shadowView_->setUserInteractionEnabled(false);
    insertSubview(backgroundView_, 0);
    insertSubview(shadowView_, 1);
  }
  if (background_) {
    backgroundView_->setBackgroundColor(std::nullopt);
    backgroundView_->layer()->setContents(background_);
  } else {
    backgroundView_->layer()->setContents(nullptr);
    backgroundView_->setBackgroundColor(barTint_.value_or(Color::colorWithWhite(0.97, translucent_ ? 0.94 : 1)));
  }
  if (!shadowImage_) {
    shadowView_->layer()->setContents(nullptr);
    shadowView_->setBackgroundColor(Color::colorWithWhite(0, 0.3));
    shadowView_->setHidden(false);
  } else {
    shadowView_->setBackgroundColor(std::nullopt);
    shadowView_->layer()->setContents(shadowImage_);
    shadowView_->setHidden(shadowImage_->size().width <= 0 || shadowImage_->size().height <= 0);
  }
  setNeedsLayout();
}

View::Ptr NavigationBar::makeItemView(const BarButtonItem::Ptr& item) {
  if (item->customView()) {
    return item->customView();
  }
  const Font font =
      item->style() == BarButtonItemStyle::Done ? Font::boldSystemFontOfSize(17) : Font::systemFontOfSize(17);
  const Color color = item->tintColor().value_or(tint_);
  std::weak_ptr<BarButtonItem> weak = item;
  auto view = std::make_shared<BarItemView>(item->title(), font, color, item->image(), [weak] {
    if (auto i = weak.lock()) {
      i->performAction();
    }
  });
  view->sizeToFit();
  return view;
}

void NavigationBar::forgetItemViews() {
  leftViews_.clear();
  rightViews_.clear();
  leftItems_.clear();
  rightItems_.clear();
  backView_.reset();
  titleView_.reset();
}

void NavigationBar::reloadItems() {
  if (!backgroundView_) {
    updateBackground();
  }
  if (itemsView_) {
    for (auto* list : {&leftViews_, &rightViews_}) {
      for (const auto& v : *list) {
        if (v->superview() == itemsView_) {
          v->removeFromSuperview();
        }
      }
    }
    for (const auto& v : {backView_, titleView_}) {
      if (v && v->superview() == itemsView_) {
        v->removeFromSuperview();
      }
    }
  } else {
    itemsView_ = std::make_shared<ItemsView>();
    itemsView_->setFrame(bounds());
    addSubview(itemsView_);
  }
  forgetItemViews();
  auto top = topItem();
  itemsOf(itemsView_).item = top;
  if (!top) {
    return;
  }
  View& items = *itemsView_;
  const bool hasLeft = !top->leftBarButtonItems().empty();
  if (auto back = backItem(); back && !top->hidesBackButton() && (!hasLeft || top->leftItemsSupplementBackButton())) {
    const QString title = back->backBarButtonItem() ? back->backBarButtonItem()->title() : back->title();
    std::weak_ptr<View> weak = sharedView();
    auto backView = std::make_shared<BarItemView>(
        backButtonText(title), Font::systemFontOfSize(17), tint_, nullptr, [weak] {
          if (auto self = std::static_pointer_cast<NavigationBar>(weak.lock()); self && self->backAction_) {
            auto action = self->backAction_;
            action();
          }
        });
    backView->setFullTitle(title);
    backView->sizeToFit();
    backView_ = backView;
    items.addSubview(backView_);
  }
  for (const auto& item : top->leftBarButtonItems()) {
    leftItems_.push_back(item);
    leftViews_.push_back(makeItemView(item));
    items.addSubview(leftViews_.back());
  }
  for (const auto& item : top->rightBarButtonItems()) {
    rightItems_.push_back(item);
    rightViews_.push_back(makeItemView(item));
    items.addSubview(rightViews_.back());
  }
  if (top->titleView()) {
    titleView_ = top->titleView();
    titleWidth_ = askedTitleWidth(*titleView_);
  } else {
    const Font font = titleAttributes_.font.value_or(Font::boldSystemFontOfSize(17));
    const Color color = titleAttributes_.foregroundColor.value_or(Color::black());
    titleView_ = std::make_shared<BarItemView>(top->title(), font, color, nullptr, nullptr);
    titleView_->sizeToFit();
    titleWidth_ = titleView_->frame().width();
  }
  items.addSubview(titleView_);
  setNeedsLayout();
}

void NavigationBar::layoutSubviews() {
  if (!backgroundView_) {
    updateBackground();
  }
  const Rect b = bounds();
  // The background reaches up under the status bar.
  backgroundView_->setFrame({0, -20, b.width(), b.height() + 20});
  const double hairline = shadowImage_ ? shadowImage_->size().height : 0.5;
  shadowView_->setFrame({0, b.height(), b.width(), hairline});
  if (itemsView_) {
    itemsView_->setFrame(b);
  }
  const auto place = [&](const View::Ptr& v, double x) {
    const Size s = v->frame().size;
    v->setFrame({x, (b.height() - s.height) / 2, s.width, s.height});
  };
  double right = b.width() - kMargin;
  for (std::size_t i = 0; i < rightViews_.size(); ++i) {
    const auto& item = rightItems_[i];
    if (item->systemItem() == BarButtonSystemItem::FixedSpace) {
      right -= item->width();
      continue;
    }
    right -= rightViews_[i]->frame().width();
    place(rightViews_[i], right);
    right -= kMargin;
  }
  double leftItems = 0;
  for (std::size_t i = 0; i < leftViews_.size(); ++i) {
    leftItems += leftItems_[i]->systemItem() == BarButtonSystemItem::FixedSpace ? leftItems_[i]->width()
                                                                                : leftViews_[i]->frame().width() + kMargin;
  }
  double left = kMargin;
  if (auto* back = static_cast<BarItemView*>(backView_.get())) {
    // The previous screen's title as long as it stays clear of this screen's title and items; else the
    // system's word, else the arrow alone.
    const double titleWidth = titleView_ ? titleWidth_ : 0;
    const double room = std::min((b.width() - titleWidth) / 2, right) - kMargin - left - leftItems;
    const QString full = backButtonText(back->fullTitle());
    const QString word = backButtonText({});
    QString text = QStringLiteral("\u2039");
    if (StringDrawing::sizeWithFont(full, Font::systemFontOfSize(17)).width <= room) {
      text = full;
    } else if (StringDrawing::sizeWithFont(word, Font::systemFontOfSize(17)).width <= room) {
      text = word;
    }
    back->setText(text);
    back->sizeToFit();
    place(backView_, left);
    left += backView_->frame().width() + kMargin;
  }
  for (std::size_t i = 0; i < leftViews_.size(); ++i) {
    const auto& item = leftItems_[i];
    if (item->systemItem() == BarButtonSystemItem::FixedSpace) {
      left += item->width();
      continue;
    }
    place(leftViews_[i], left);
    left += leftViews_[i]->frame().width() + kMargin;
  }
  placeTitle(left, right);
}

double NavigationBar::askedTitleWidth(const View& view) {
  std::erase_if(shortened_, [](const Shortened& s) { return s.view.expired(); });
  for (const auto& s : shortened_) {
    // Unless its screen has sized it since.
    if (s.view.lock().get() == &view && view.frame().width() == s.given) {
      return s.asked;
    }
  }
  return view.frame().width();
}

void NavigationBar::placeTitle(double left, double right) {
  if (!titleView_) {
    return;
  }
  // Centred on the bar, moved aside only as far as the buttons need, and shortened only when the room
  // between them (their margins kept) is narrower than the title.
  const Rect b = bounds();
  const double h = titleView_->frame().height();
  const double width = std::min(titleWidth_, std::max(0.0, right - left));
  const double x = std::clamp((b.width() - width) / 2, left, std::max(left, right - width));
  titleView_->setFrame({x, (b.height() - h) / 2, width, h});
  std::erase_if(shortened_, [&](const Shortened& s) { return s.view.lock() == titleView_; });
  if (width < titleWidth_) {
    shortened_.push_back({titleView_, titleWidth_, width});
  }
}

}  // namespace ui
