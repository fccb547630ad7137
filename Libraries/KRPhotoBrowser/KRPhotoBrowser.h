/*
 * Declares a modal photo browser and the delegate through which it answers its owner. The owner
 * builds it with create, sets the options and the first page, and presents it; from then on view
 * callbacks, timers and notifications drive it. The photos are shared objects for the whole list,
 * while page views are made as their photos come on screen. Deleted tags gather in removeSet_ and
 * go back to the owner on closing.
 */
#pragma once

#include "Classes/media/widgets/KRVideoPlayerView.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Libraries/KRPhotoBrowser/KRBrowserCaptionView.h"
#include "Libraries/KRPhotoBrowser/KRBrowserPhoto.h"

#include "Platform/Foundation/Notification.h"
#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Controllers/Toolbar.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/Label.h"

#include <memory>
#include <set>
#include <vector>

class KRPhotoBrowser;
class KRZoomingScrollView;

enum KRPhotoBrowserMode : int {
  KRPhotoBrowserModeView = 1,  // the right button saves the photo
  KRPhotoBrowserModeEdit = 2,  // the right button deletes it; the deleted tags are reported on closing
};

// What the browser tells its owner; every method is optional.
class KRPhotoBrowserDelegate {
 public:
  virtual ~KRPhotoBrowserDelegate() = default;
  // Follows page changes and layout passes alike, so the same index can arrive several times.
  virtual void photoBrowserDidShowPhotoAtIndex(KRPhotoBrowser& browser, unsigned index) {}
  // Comes once the dismissal has finished, with the page that was current on closing.
  virtual void photoBrowserDidDismissAtPageIndex(KRPhotoBrowser& browser, unsigned index) {}
  // In edit mode this follows the call above, with an empty set if nothing was deleted. The values
  // are the photos' tags, not positions, which shift as photos go.
  virtual void photoBrowserDidDismissWithRemovePhotos(KRPhotoBrowser& browser, const std::set<int>& tags) {}
  // Returning null makes the browser fall back on the photo's own caption, if it has one.
  [[nodiscard]] virtual std::shared_ptr<KRBrowserCaptionView> photoBrowserCaptionViewForPhotoAtIndex(
      KRPhotoBrowser& browser, unsigned index) {
    return nullptr;
  }
};

// A full-screen, paged browser of photos presented modally: one zoomable page per item, a bottom toolbar with
// back, an optional counter and save (view mode) or delete (edit mode), and controls that hide after 5 s.
class KRPhotoBrowser final : public KRBaseViewController, public ui::ScrollViewDelegate {
 public:
  using Ptr = std::shared_ptr<KRPhotoBrowser>;
  // Margin on each side of a photo, so two neighbours lie 20 apart.
  static constexpr double kPadding = 10;
  static constexpr double kHideDelay = 5.0;
  static constexpr double kControlsDuration = 0.35;
  // Added to the page index to form the view's tag: page 3 carries 1003.
  static constexpr int kPageTagBase = 1000;

  // Sender views (view mode): one per photo; the browser zooms out of the first shown and back onto the
  // current one.
  [[nodiscard]] static Ptr create(const std::vector<KRBrowserPhoto::Ptr>& photos,
                                  KRPhotoBrowserMode mode = KRPhotoBrowserModeView,
                                  const std::vector<ui::View::Ptr>& senderViews = {});
  // Use create instead: the constructor leaves the list empty and registers no observers.
  KRPhotoBrowser();
  ~KRPhotoBrowser() override;

  [[nodiscard]] int mode() const { return mode_; }
  [[nodiscard]] unsigned numberOfPhotos() const { return static_cast<unsigned>(photos_.size()); }
  [[nodiscard]] KRBrowserPhoto::Ptr photoAtIndex(unsigned index) const;
  [[nodiscard]] unsigned currentPageIndex() const { return current_; }
  // Call it before the view loads if the opening zoom is to start from that photo's sender.
  void setInitialPageIndex(unsigned index);
  void reloadData();
  void setAllowSaveImage(bool allow);

  void cancelControlHiding();
  void hideControlsAfterDelay();
  void toggleControls();
  [[nodiscard]] bool areControlsHidden() const;
  void setControlsHidden(bool hidden, bool animated, bool permanent);
  [[nodiscard]] ui::Image::Ptr imageForPhoto(const KRBrowserPhoto::Ptr& photo);
  // Cancels the page's pending single-tap toggle.
  void cancelPendingToggle();
  void scheduleToggle();

  // This is an owning pointer, so the delegate stays alive for the calls made after the dismissal.
  std::shared_ptr<KRPhotoBrowserDelegate> delegate;
  // Both display options are read when the toolbar is laid out, so a later change shows after
  // reloadData.
  bool displayToolbar = true;
  bool displayCounterLabel = false;
  // Read while the view is loading, so set it beforehand.
  bool useWhiteBackgroundColor = false;
  // Scale given to the window's root view behind the browser during the opening zoom; 1.0 leaves
  // its size alone.
  double backgroundScaleFactor = 1.0;
  double animationDuration = 0.28;
  // Picture for the opening zoom in place of a snapshot of the sender; released after the closing
  // zoom.
  ui::Image::Ptr scaleImage;

  [[nodiscard]] const std::shared_ptr<ui::ScrollView>& pagingScrollView() const { return pager_; }
  [[nodiscard]] const std::shared_ptr<ui::Toolbar>& toolbar() const { return toolbar_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& leftButton() const { return left_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& rightButton() const { return right_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& counterLabel() const { return counter_; }
  [[nodiscard]] const std::set<int>& removeSet() const { return removeSet_; }
  [[nodiscard]] std::shared_ptr<KRZoomingScrollView> pageDisplayedAtIndex(unsigned index) const;
  [[nodiscard]] const std::vector<std::shared_ptr<KRZoomingScrollView>>& visiblePages() const { return visible_; }
  // The one video tile, made for the first video page and moved to whichever video page is current.
  [[nodiscard]] const KRVideoPlayerView::Ptr& videoPlayerView() const { return videoPlayerView_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillLayoutSubviews() override;
  void didReceiveMemoryWarning() override;
  [[nodiscard]] ui::StatusBarStyle preferredStatusBarStyle() const override {
    return useWhiteBackgroundColor ? ui::StatusBarStyle::LightContent : ui::StatusBarStyle::Default;
  }

  void scrollViewDidScroll(ui::ScrollView& scrollView) override;
  void scrollViewDidEndDecelerating(ui::ScrollView& scrollView) override;

  void exitBrowser();
  void deleteCurrentImage();
  void saveCurrentImage();
  void jumpToPageAtIndex(unsigned index);

 private:
  void zoomIn();
  void zoomOut();
  void performLayout();
  void tilePages();
  void configurePage(KRZoomingScrollView& page, unsigned index);
  void didStartViewingPageAtIndex(unsigned index);
  void showVideoTile(KRZoomingScrollView& page, const KRBrowserPhoto& photo);
  void updateToolbar();
  void handleLoadingDidEnd(const fnd::Notification& notification);
  void resetControlVisible();
  void prepareForClosing();
  void dismissPhotoBrowser();
  void loadAdjacentPhotosIfNecessary(const KRBrowserPhoto::Ptr& photo);
  [[nodiscard]] std::shared_ptr<KRBrowserCaptionView> captionViewForPhotoAtIndex(unsigned index);
  [[nodiscard]] ui::Rect frameForPagingScrollView() const;
  [[nodiscard]] ui::Rect frameForPageAtIndex(unsigned index) const;
  [[nodiscard]] ui::Rect frameForToolbar() const;
  [[nodiscard]] ui::Rect frameForCaptionView(const KRBrowserCaptionView& caption, unsigned index) const;
  [[nodiscard]] ui::Size contentSizeForPagingScrollView() const;

  std::vector<KRBrowserPhoto::Ptr> photos_;
  int mode_ = KRPhotoBrowserModeView;
  std::vector<ui::View::Ptr> senders_;
  std::shared_ptr<ui::ScrollView> pager_;
  // Each page's tag gives its index in photos_, so the pages must be rebuilt when photos_ changes.
  std::vector<std::shared_ptr<KRZoomingScrollView>> visible_;
  std::vector<std::shared_ptr<KRZoomingScrollView>> recycled_;
  unsigned current_ = 0;
  // Does not follow paging as current_ does, so zoomOut can find the sender that zoomIn hid.
  unsigned initial_ = 0;
  std::shared_ptr<ui::Toolbar> toolbar_;
  std::shared_ptr<ui::Button> left_;
  std::shared_ptr<ui::Button> right_;
  std::shared_ptr<ui::Label> counter_;
  KRVideoPlayerView::Ptr videoPlayerView_;
  std::shared_ptr<fnd::Timer> hideTimer_;
  std::shared_ptr<fnd::Timer> toggleTimer_;
  std::set<int> removeSet_;
  // True while a layout moves the pager; scrollViewDidScroll then does nothing.
  bool performingLayout_ = false;
  bool viewIsActive_ = false;
  bool autoHide_ = true;
  // Set once closing has begun, and not cleared again.
  bool closing_ = false;
  ui::StatusBarStyle previousStatusBarStyle_ = ui::StatusBarStyle::Default;
  bool statusBarStyleSaved_ = false;
};
