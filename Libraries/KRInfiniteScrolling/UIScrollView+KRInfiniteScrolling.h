#pragma once

#include "Libraries/KRInfiniteScrolling/KRInfiniteScrollingView.h"
#include "Platform/UI/Lists/ScrollView.h"

#include <functional>

// Load-more views at either end of a scroll view: position 0 above the first row, 1 below the last. The scroll
// view's subview list owns them; the scroll view keeps them weakly by position, with the flag that holds the
// top view back for a moment after it stops or is shown. Main thread only.
namespace UIScrollView_KRInfiniteScrolling {

// Observers of these keys hear when the view of a position is set.
inline constexpr const char* kTopViewKey = "UIScrollViewInfiniteScrollingViewTop";
inline constexpr const char* kBottomViewKey = "UIScrollViewInfiniteScrollingViewBottom";

// Adds a shown view for the position with the handler, recording the scroll view's inset at that edge. A
// position that already has a view keeps it and its handler; positions other than 0 and 1 add nothing.
void addInfiniteScrollingWithActionHandler(const ui::ScrollView::Ptr& scrollView, std::function<void()> handler,
                                           unsigned position);
// The position's view goes triggered and then loading, so the handler runs as if the user had pulled.
void triggerInfiniteScrollingForPosition(ui::ScrollView& scrollView, unsigned position);

// Keeps the view for position 0 or 1; other positions are ignored.
void setInfiniteScrollingView(ui::ScrollView& scrollView, const KRInfiniteScrollingView::Ptr& view, unsigned position);
// The view of position 0, or the bottom view for any other value; null when none.
[[nodiscard]] KRInfiniteScrollingView::Ptr infiniteScrollingViewForPosition(const ui::ScrollView& scrollView,
                                                                            unsigned position);
[[nodiscard]] KRInfiniteScrollingView::Ptr topInfiniteScrollingView(const ui::ScrollView& scrollView);
[[nodiscard]] KRInfiniteScrollingView::Ptr bottomInfiniteScrollingView(const ui::ScrollView& scrollView);

void setShowsInfiniteScrolling(ui::ScrollView& scrollView, bool shows, unsigned position);
// False also when the position has no view.
[[nodiscard]] bool showsInfiniteScrollingForPosition(const ui::ScrollView& scrollView, unsigned position);

// While set, scrolling above the content cannot trigger the top view.
[[nodiscard]] bool topTriggerPaused(const ui::ScrollView& scrollView);
void setTopTriggerPaused(ui::ScrollView& scrollView, bool paused);

}  // namespace UIScrollView_KRInfiniteScrolling
