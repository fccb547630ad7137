#pragma once

#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <functional>
#include <vector>

namespace ui {

class PageViewController;

enum class PageViewControllerTransitionStyle { PageCurl = 0, Scroll = 1 };
enum class PageViewControllerNavigationOrientation { Horizontal = 0, Vertical = 1 };
enum class PageViewControllerNavigationDirection { Forward = 0, Reverse = 1 };

class PageViewControllerDataSource {
 public:
  virtual ~PageViewControllerDataSource() = default;
  [[nodiscard]] virtual ViewController::Ptr viewControllerBeforeViewController(
      PageViewController& pageViewController, const ViewController::Ptr& controller) = 0;
  [[nodiscard]] virtual ViewController::Ptr viewControllerAfterViewController(
      PageViewController& pageViewController, const ViewController::Ptr& controller) = 0;
};

class PageViewControllerDelegate {
 public:
  virtual ~PageViewControllerDelegate() = default;
  virtual void willTransitionToViewControllers(PageViewController& pageViewController,
                                               const std::vector<ViewController::Ptr>& pendingViewControllers) {}
  virtual void didFinishAnimating(PageViewController& pageViewController, bool finished,
                                  const std::vector<ViewController::Ptr>& previousViewControllers, bool completed) {}
};

// Pages of child controllers in a paging scroll view (the scroll style; a page curl is shown as a scroll too).
// The neighbours come from the data source when a drag starts; the page the scroll comes to rest on becomes
// the current one and the delegate hears whether the turn completed.
class PageViewController : public ViewController, public ScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<PageViewController>;
  using Completion = std::function<void(bool finished)>;

  explicit PageViewController(
      PageViewControllerTransitionStyle style = PageViewControllerTransitionStyle::Scroll,
      PageViewControllerNavigationOrientation orientation = PageViewControllerNavigationOrientation::Horizontal);

  void setDataSource(std::weak_ptr<PageViewControllerDataSource> dataSource) { dataSource_ = std::move(dataSource); }
  void setDelegate(std::weak_ptr<PageViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] PageViewControllerTransitionStyle transitionStyle() const { return style_; }
  [[nodiscard]] PageViewControllerNavigationOrientation navigationOrientation() const { return orientation_; }
  [[nodiscard]] std::vector<ViewController::Ptr> viewControllers() const;
  void setViewControllers(const std::vector<ViewController::Ptr>& controllers,
                          PageViewControllerNavigationDirection direction, bool animated, Completion completion = {});
  [[nodiscard]] const ScrollView::Ptr& scrollView();

  void loadView() override;
  void viewDidLayoutSubviews() override;

  void scrollViewWillBeginDragging(ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ScrollView& scrollView) override;
  void scrollViewDidEndDragging(ScrollView& scrollView, bool decelerate) override;
  void scrollViewDidEndScrollingAnimation(ScrollView& scrollView) override;

 private:
  void show(const ViewController::Ptr& controller);
  void placePages();
  void settle();
  [[nodiscard]] double pageLength() const;
  [[nodiscard]] double along(const Point& p) const;
  [[nodiscard]] Point pointAlong(double v) const;

  PageViewControllerTransitionStyle style_;
  PageViewControllerNavigationOrientation orientation_;
  std::weak_ptr<PageViewControllerDataSource> dataSource_;
  std::weak_ptr<PageViewControllerDelegate> delegate_;
  ScrollView::Ptr scroll_;
  ViewController::Ptr current_;
  ViewController::Ptr before_;
  ViewController::Ptr after_;
  Completion pending_;
};

}  // namespace ui
