#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"

namespace UIScrollView_KRInfiniteScrolling {

namespace {

// What the category keeps on each scroll view. The views are weak: the subview list owns them.
struct Attached {
  std::weak_ptr<KRInfiniteScrollingView> top;
  std::weak_ptr<KRInfiniteScrollingView> bottom;
  bool topTriggerPaused = false;
};

const char kAttachedKey = 0;

const Attached* attachedOf(const ui::ScrollView& scrollView) {
  return static_cast<const Attached*>(scrollView.associatedValue(&kAttachedKey).get());
}

Attached& attachedFor(ui::ScrollView& scrollView) {
  auto value = std::static_pointer_cast<Attached>(scrollView.associatedValue(&kAttachedKey));
  if (!value) {
    value = std::make_shared<Attached>();
    scrollView.setAssociatedValue(&kAttachedKey, value);
  }
  return *value;
}

}  // namespace

void addInfiniteScrollingWithActionHandler(const ui::ScrollView::Ptr& scrollView, std::function<void()> handler,
                                           unsigned position) {
  if (!scrollView || position > KRInfiniteScrollingPositionBottom ||
      infiniteScrollingViewForPosition(*scrollView, position)) {
    return;
  }
  const bool top = position == KRInfiniteScrollingPositionTop;
  const double width = scrollView->bounds().width();
  const double y = top ? -KRInfiniteScrollingView::Height : scrollView->contentSize().height;
  auto view = std::make_shared<KRInfiniteScrollingView>(ui::Rect(0, y, width, KRInfiniteScrollingView::Height));
  view->setInfiniteScrollingHandler(std::move(handler));
  view->setScrollView(scrollView);
  view->setPosition(position);
  scrollView->addSubview(view);
  if (top) {
    view->setOriginalTopInset(scrollView->contentInset().top);
  } else {
    view->setOriginalBottomInset(scrollView->contentInset().bottom);
  }
  setInfiniteScrollingView(*scrollView, view, position);
  setShowsInfiniteScrolling(*scrollView, true, position);
}

void triggerInfiniteScrollingForPosition(ui::ScrollView& scrollView, unsigned position) {
  if (auto view = infiniteScrollingViewForPosition(scrollView, position)) {
    view->setState(KRInfiniteScrollingStateTriggered);
    view->startAnimating();
  }
}

void setInfiniteScrollingView(ui::ScrollView& scrollView, const KRInfiniteScrollingView::Ptr& view, unsigned position) {
  if (position == KRInfiniteScrollingPositionTop) {
    attachedFor(scrollView).top = view;
    scrollView.notifyObservers(QString::fromLatin1(kTopViewKey));
  } else if (position == KRInfiniteScrollingPositionBottom) {
    attachedFor(scrollView).bottom = view;
    scrollView.notifyObservers(QString::fromLatin1(kBottomViewKey));
  }
}

KRInfiniteScrollingView::Ptr infiniteScrollingViewForPosition(const ui::ScrollView& scrollView, unsigned position) {
  const Attached* attached = attachedOf(scrollView);
  if (!attached) {
    return nullptr;
  }
  return position == KRInfiniteScrollingPositionTop ? attached->top.lock() : attached->bottom.lock();
}

KRInfiniteScrollingView::Ptr topInfiniteScrollingView(const ui::ScrollView& scrollView) {
  return infiniteScrollingViewForPosition(scrollView, KRInfiniteScrollingPositionTop);
}

KRInfiniteScrollingView::Ptr bottomInfiniteScrollingView(const ui::ScrollView& scrollView) {
  return infiniteScrollingViewForPosition(scrollView, KRInfiniteScrollingPositionBottom);
}

void setShowsInfiniteScrolling(ui::ScrollView& scrollView, bool shows, unsigned position) {
  if (auto view = infiniteScrollingViewForPosition(scrollView, position)) {
    view->setShowsInfiniteScrolling(shows);
  }
}

bool showsInfiniteScrollingForPosition(const ui::ScrollView& scrollView, unsigned position) {
  const auto view = infiniteScrollingViewForPosition(scrollView, position);
  return view && !view->isHidden();
}

bool topTriggerPaused(const ui::ScrollView& scrollView) {
  const Attached* attached = attachedOf(scrollView);
  return attached && attached->topTriggerPaused;
}

void setTopTriggerPaused(ui::ScrollView& scrollView, bool paused) { attachedFor(scrollView).topTriggerPaused = paused; }

}  // namespace UIScrollView_KRInfiniteScrolling
