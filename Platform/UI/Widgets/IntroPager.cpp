/*
 * Shows a row of pages in a paging scroll view, tracks the page in view, and fades the whole pager
 * in and out. The subviews are joined up lazily by build(), which the accessors, layout and
 * showInView call first. Scrolling comes back through scrollViewDidScroll, which moves current_
 * and passes the change to the page control, the skip button and the delegate. Fades are series of
 * delayed blocks on the main run loop; the last block of a fade-out removes the pager and tells
 * the delegate.
 */
#include "Platform/UI/Widgets/IntroPager.h"

#include "Platform/Foundation/RunLoop.h"

#include <cmath>

namespace ui {

IntroPager::IntroPager(const Rect& frame, std::vector<View::Ptr> pages)
    : View(frame),
      pages_(std::move(pages)),
      scroll_(std::make_shared<ScrollView>(Rect(0, 0, frame.width(), frame.height()))),
      pageControl_(std::make_shared<PageControl>()),
      skip_(Button::buttonWithType(ButtonType::Custom)) {
  setBackgroundColor(std::nullopt);
  scroll_->setPagingEnabled(true);
  scroll_->setBounces(false);
  scroll_->setShowsHorizontalScrollIndicator(false);
  pageControl_->setNumberOfPages(static_cast<int>(pages_.size()));
  skip_->setTitle(QStringLiteral("Skip"), ControlStateNormal);
}

// Kept out of the constructor because sharedView() needs a shared_ptr that already owns this
// object. built_ makes repeated calls harmless.
void IntroPager::build() {
  if (built_) {
    return;
  }
  built_ = true;
  // View and ScrollViewDelegate are sibling bases, so crossing from one to the other takes a
  // dynamic cast.
  scroll_->setDelegate(std::dynamic_pointer_cast<ScrollViewDelegate>(sharedView()));
  addSubview(scroll_);
  for (const auto& page : pages_) {
    scroll_->addSubview(page);
  }
  addSubview(pageControl_);
  addSubview(skip_);
  // The pager owns the button, so a strong capture here would form a cycle and keep both alive.
  std::weak_ptr<View> weak = sharedView();
  skip_->addTarget(
      [weak](Control&) {
        if (auto self = std::static_pointer_cast<IntroPager>(weak.lock())) {
          self->hideWithFadeOutDuration(0.3);
        }
      },
      ControlEventTouchUpInside);
  updateChrome();
}

const std::shared_ptr<PageControl>& IntroPager::pageControl() {
  build();
  return pageControl_;
}

const std::shared_ptr<Button>& IntroPager::skipButton() {
  build();
  return skip_;
}

const ScrollView::Ptr& IntroPager::scrollView() {
  build();
  return scroll_;
}

void IntroPager::setShowsSkipButtonOnlyOnLastPage(bool on) {
  skipOnlyOnLast_ = on;
  updateChrome();
}

void IntroPager::layoutSubviews() {
  build();
  const Rect b = bounds();
  scroll_->setFrame(b);
  for (std::size_t i = 0; i < pages_.size(); ++i) {
    pages_[i]->setFrame({b.width() * static_cast<double>(i), 0, b.width(), b.height()});
  }
  scroll_->setContentSize({b.width() * static_cast<double>(pages_.size()), b.height()});
  pageControl_->setFrame({0, b.height() - 40, b.width(), 20});
  skip_->setFrame({b.width() - 80, b.height() - 50, 70, 40});
}

void IntroPager::updateChrome() {
  pageControl_->setCurrentPage(current_);
  const bool last = current_ == static_cast<int>(pages_.size()) - 1;
  if (skipOnlyOnLast_) {
    skip_->setAlpha(last ? 1 : 0);
  }
}

void IntroPager::scrollViewDidScroll(ScrollView& sv) {
  const double width = sv.bounds().width();
  if (width <= 0) {
    return;
  }
  // Rounds to the nearest page: at width 320 an offset of 170 gives 0.53, so page 1 counts as
  // current from about halfway.
  const int page = static_cast<int>(std::lround(sv.contentOffset().x / width));
  if (page != current_ && page >= 0 && page < static_cast<int>(pages_.size())) {
    // Set before the callback, so a delegate that asks for currentPageIndex() gets the new page.
    current_ = page;
    updateChrome();
    if (auto d = delegate_.lock()) {
      d->introDidChangeToPageIndex(*this, page);
    }
  }
}

// Moves the scroll offset and leaves current_ to scrollViewDidScroll. An index out of range is
// ignored.
void IntroPager::setCurrentPageIndex(int index, bool animated) {
  build();
  if (index < 0 || index >= static_cast<int>(pages_.size())) {
    return;
  }
  // The offset is a multiple of the scroll view's width, so its frame must be up to date first.
  layoutIfNeeded();
  scroll_->setContentOffset({scroll_->bounds().width() * index, 0}, animated);
}

void IntroPager::showInView(const View::Ptr& view, double duration) {
  build();
  if (!view) {
    return;
  }
  setFrame(view->bounds());
  view->addSubview(sharedView());
  layoutIfNeeded();
  if (duration <= 0) {
    setAlpha(1);
    return;
  }
  // Fades in on the clock, in frames of 1/60 s.
  setAlpha(0);
  // 0.3 s gives 18 steps, the ninth setting alpha 0.5 at 0.15 s; a very short duration still gets
  // one step.
  const int steps = std::max(1, static_cast<int>(std::lround(duration * 60)));
  std::weak_ptr<View> weak = sharedView();
  for (int i = 1; i <= steps; ++i) {
    fnd::RunLoop::main().postAfter(duration * i / steps, [weak, i, steps] {
      if (auto self = weak.lock()) {
        self->setAlpha(static_cast<double>(i) / steps);
      }
    });
  }
}

void IntroPager::hideWithFadeOutDuration(double duration) {
  if (finishing_) {
    return;
  }
  // A second tap on Skip during the fade stops at this flag, so the delegate hears of one finish.
  finishing_ = true;
  std::weak_ptr<View> weak = sharedView();
  auto finish = [weak] {
    // This strong reference keeps the pager alive when its superview lets go of it, so the
    // delegate still gets a valid object.
    auto self = std::static_pointer_cast<IntroPager>(weak.lock());
    if (!self) {
      return;
    }
    self->removeFromSuperview();
    if (auto d = self->delegate_.lock()) {
      d->introDidFinish(*self);
    }
  };
  if (duration <= 0) {
    finish();
    return;
  }
  const int steps = std::max(1, static_cast<int>(std::lround(duration * 60)));
  for (int i = 1; i < steps; ++i) {
    fnd::RunLoop::main().postAfter(duration * i / steps, [weak, i, steps] {
      if (auto self = weak.lock()) {
        self->setAlpha(1 - static_cast<double>(i) / steps);
      }
    });
  }
  fnd::RunLoop::main().postAfter(duration, finish);
}

}  // namespace ui
