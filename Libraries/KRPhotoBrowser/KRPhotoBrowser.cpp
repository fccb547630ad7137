/*
 * Runs a modal pager over a list of photos, with current_ as the shared position that the page,
 * counter, video tile and delegate calls follow. viewDidLoad builds the controls, reloadData lays
 * out pages through performLayout and tilePages, and zoomIn then animates the opening. The end of
 * an image load arrives as a notification, which handleLoadingDidEnd matches to the visible pages
 * before the neighbours are loaded. Closing goes through exitBrowser, with zoomOut if there are
 * sender views, then prepareForClosing and dismissPhotoBrowser, which reports to the delegate.
 */
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRPhotoBrowser/KRZoomingScrollView.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Views/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// The tile plays the stored video over plain HTTP, without the item's query. A file on this device is no web
// address and stays as it is.
QUrl videoAddress(const KRBrowserPhoto& photo) {
  if (!photo.photoURL() || photo.photoURL()->isEmpty()) return {};
  const QUrl& item = *photo.photoURL();
  if (item.isLocalFile()) return item;
  QUrl web;
  // The parts are copied one by one, so whatever is not named here is dropped: a path /a.mp4 with
  // a query x=1 comes out as /a.mp4 alone. QUrl gives port -1 when none is set, and setting -1
  // leaves it unset.
  web.setScheme(QStringLiteral("http"));
  web.setHost(item.host());
  // The cloud store's own hosts may carry a port.
  web.setPort(item.port());
  web.setPath(item.path());
  return web;
}

}  // namespace

KRPhotoBrowser::Ptr KRPhotoBrowser::create(const std::vector<KRBrowserPhoto::Ptr>& photos, KRPhotoBrowserMode mode,
                                           const std::vector<ui::View::Ptr>& senderViews) {
  auto browser = std::make_shared<KRPhotoBrowser>();
  browser->photos_ = photos;
  browser->mode_ = mode;
  browser->senders_ = senderViews;
  // Observers are registered here and not in the constructor, because a weak pointer to the
  // browser exists only after make_shared has returned. The handlers hold just that weak pointer,
  // so they do not keep the browser alive.
  const std::weak_ptr<KRPhotoBrowser> weak = browser;
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(browser, KRBrowserPhoto::kLoadingDidEndNotification, [weak](const fnd::Notification& n) {
    if (const auto self = weak.lock()) self->handleLoadingDidEnd(n);
  });
  center.addObserver(browser, KRBrowserCaptionView::kHideControlNotification, [weak](const fnd::Notification&) {
    if (const auto self = weak.lock()) self->resetControlVisible();
  });
  return browser;
}

KRPhotoBrowser::KRPhotoBrowser() {
  setEdgesForExtendedLayout(ui::RectEdgeAll);
  setHidesBottomBarWhenPushed(true);
  setAutomaticallyAdjustsScrollViewInsets(false);
  setModalPresentationStyle(ui::ModalPresentationStyle::OverFullScreen);
  setModalTransitionStyle(ui::ModalTransitionStyle::CrossDissolve);
}

// The photos are shared with whoever passed them in and may outlive the browser, so their images
// are unloaded explicitly.
KRPhotoBrowser::~KRPhotoBrowser() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  if (hideTimer_) hideTimer_->invalidate();
  if (toggleTimer_) toggleTimer_->invalidate();
  for (const auto& photo : photos_) {
    if (photo) photo->unloadUnderlyingImage();
  }
}

KRBrowserPhoto::Ptr KRPhotoBrowser::photoAtIndex(unsigned index) const {
  return index < photos_.size() ? photos_[index] : nullptr;
}

// Before the view is loaded this just stores the index, which performLayout later turns into the
// scroll offset and zoomIn into the choice of sender. An index past the end becomes the last one:
// 5 with three photos gives 2.
void KRPhotoBrowser::setInitialPageIndex(unsigned index) {
  if (photos_.empty()) return;
  if (index >= photos_.size()) index = static_cast<unsigned>(photos_.size()) - 1;
  initial_ = index;
  current_ = index;
  if (isViewLoaded()) {
    jumpToPageAtIndex(index);
    // Until viewDidAppear, scrollViewDidScroll ignores the jump, so the pages for the new offset
    // are tiled by hand.
    if (!viewIsActive_) tilePages();
  }
}

// The pager sticks out by kPadding on both sides, so that one page of scrolling includes the gap
// between photos. A view 375 wide gives x = -10 and width 395. Before the view exists, the
// screen's bounds are used.
ui::Rect KRPhotoBrowser::frameForPagingScrollView() const {
  ui::Rect frame = viewIfLoaded() ? viewIfLoaded()->bounds() : ui::Screen::mainScreen().bounds();
  frame.origin.x -= kPadding;
  frame.size.width += 2 * kPadding;
  return frame;
}

ui::Size KRPhotoBrowser::contentSizeForPagingScrollView() const {
  const ui::Rect b = pager_ ? pager_->bounds() : frameForPagingScrollView();
  return {b.width() * static_cast<double>(photos_.size()), b.height()};
}

// Coordinates are those of the pager's content. With a pager 395 wide, page 1 starts at 395 + 10 =
// 405 and is 375 wide, the same as the view.
ui::Rect KRPhotoBrowser::frameForPageAtIndex(unsigned index) const {
  const ui::Rect b = pager_ ? pager_->bounds() : frameForPagingScrollView();
  return {b.width() * index + kPadding, 0, b.width() - 2 * kPadding, b.height()};
}

ui::Rect KRPhotoBrowser::frameForToolbar() const {
  const ui::Rect b = viewIfLoaded() ? viewIfLoaded()->bounds() : ui::Screen::mainScreen().bounds();
  return {0, b.height() - 60, b.width(), 60};
}

// The caption sits at the bottom of its page, above the toolbar if that is shown. A page 812 high,
// a caption of 50 and a toolbar of 60 give y = 702.
ui::Rect KRPhotoBrowser::frameForCaptionView(const KRBrowserCaptionView& caption, unsigned index) const {
  const ui::Rect page = frameForPageAtIndex(index);
  const ui::Size size = caption.sizeThatFits({page.width(), 0});
  const double toolbar = toolbar_ && toolbar_->superview() ? toolbar_->frame().height() : 0;
  return {page.origin.x, page.height() - size.height - toolbar, page.width(), size.height};
}

// The pager, toolbar, buttons and counter must all exist before reloadData, because performLayout
// uses them after testing pager_ alone. The root view starts at alpha 0 and stays invisible until
// zoomIn sets it to 1.
void KRPhotoBrowser::viewDidLoad() {
  const auto root = view();
  root->setAlpha(0);
  KRHttpHooks::event(QStringLiteral("4_browser_picture"), QString());
  root->setBackgroundColor(useWhiteBackgroundColor ? ui::Color::white() : ui::Color::black());
  root->setClipsToBounds(true);
  const auto self = std::static_pointer_cast<KRPhotoBrowser>(sharedController());

  pager_ = std::make_shared<ui::ScrollView>(frameForPagingScrollView());
  pager_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  pager_->setPagingEnabled(true);
  pager_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self));
  pager_->setShowsHorizontalScrollIndicator(false);
  pager_->setShowsVerticalScrollIndicator(false);
  pager_->setBackgroundColor(ui::Color::clear());
  pager_->setContentSize(contentSizeForPagingScrollView());
  root->addSubview(pager_);

  toolbar_ = std::make_shared<ui::Toolbar>(frameForToolbar());
  toolbar_->setBackgroundColor(ui::Color::clear());
  toolbar_->setClipsToBounds(true);

  const auto& skin = *KRSkinManager::shareInstance();
  // The browser owns the buttons, so a strong pointer in their handlers would form a cycle and
  // keep it alive.
  const std::weak_ptr<KRPhotoBrowser> weakSelf = self;
  const auto makeButton = [&](const QString& normal, const QString& highlighted) {
    auto button = std::make_shared<ui::Button>(ui::Rect{0, 0, 60, 60});
    button->setImage(skin.imageWithKey(normal), ui::ControlStateNormal);
    button->setImage(skin.imageWithKey(highlighted), ui::ControlStateHighlighted);
    return button;
  };
  left_ = makeButton(QStringLiteral("kBrowserBackIcon"), QStringLiteral("kBrowserBackSelectedIcon"));
  left_->addTarget(weakSelf, [weakSelf](ui::Control&) {
    if (const auto s = weakSelf.lock()) s->exitBrowser();
  }, ui::ControlEventTouchUpInside);
  if (mode_ == KRPhotoBrowserModeEdit) {
    right_ = makeButton(QStringLiteral("kBrowserDeleteIcon"), QStringLiteral("kBrowserDeleteSelectedIcon"));
    right_->addTarget(weakSelf, [weakSelf](ui::Control&) {
      if (const auto s = weakSelf.lock()) s->deleteCurrentImage();
    }, ui::ControlEventTouchUpInside);
  } else {
    right_ = makeButton(QStringLiteral("kBrowserSaveIcon"), QStringLiteral("kBrowserSaveSelectedIcon"));
    right_->addTarget(weakSelf, [weakSelf](ui::Control&) {
      if (const auto s = weakSelf.lock()) s->saveCurrentImage();
    }, ui::ControlEventTouchUpInside);
  }
  counter_ = std::make_shared<ui::Label>(ui::Rect{0, 0, 95, 40});
  counter_->setTextAlignment(ui::TextAlignment::Center);
  counter_->setBackgroundColor(ui::Color::clear());
  counter_->setFont(ui::Font::fontWithName(QStringLiteral("Helvetica-Bold"), 18));
  counter_->setTextColor(useWhiteBackgroundColor ? ui::Color::black() : ui::Color::white());

  reloadData();
  KRBaseViewController::viewDidLoad();

  zoomIn();
}

// Animates a temporary picture in the key window from the sender's rectangle to its full-width
// place, then reveals the real view and removes the temporaries. Without a sender the picture
// grows from a point at the screen's centre; without a key window the view is shown at once.
void KRPhotoBrowser::zoomIn() {
  const auto window = ui::Window::keyWindow();
  const ui::View::Ptr sender = initial_ < senders_.size() ? senders_[initial_] : nullptr;
  const auto shown = view();
  if (!window) {
    shown->setAlpha(1);
    return;
  }
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  const ui::Rect from = sender ? sender->convertRectToView(sender->bounds(), nullptr) : ui::Rect{screen.center(), {}};
  ui::Image::Ptr picture = scaleImage;
  // The snapshot has to be taken before the sender is hidden below.
  if (!picture && sender) picture = sender->snapshotImage(2.0);
  auto fade = std::make_shared<ui::View>(screen);
  fade->setBackgroundColor(ui::Color::clear());
  auto zooming = std::make_shared<ui::ImageView>(from);
  zooming->setImage(picture);
  zooming->setContentMode(ui::ContentMode::ScaleAspectFill);
  zooming->setClipsToBounds(true);
  zooming->setBackgroundColor(useWhiteBackgroundColor ? ui::Color::white() : ui::Color::black());
  window->addSubview(fade);
  window->addSubview(zooming);
  // The sender stays hidden while the browser is open, as if its picture had moved; zoomOut shows
  // it again.
  if (sender) sender->setHidden(true);
  ui::Rect to{screen.center(), {}};
  if (picture && picture->size().width > 0) {
    // The picture fills the width and keeps its proportions: 750 x 1000 on a 375 x 812 screen
    // gives h = 500 and y = 156. The width test above prevents a division by 0.
    const double h = picture->size().height * screen.width() / picture->size().width;
    to = {0, (screen.height() - h) / 2, screen.width(), h};
  }
  const auto behind = window->rootViewController() ? window->rootViewController()->viewIfLoaded() : nullptr;
  const double scale = backgroundScaleFactor;
  ui::ViewAnimation::animateWithDuration(
      animationDuration,
      [behind, scale, fade, zooming, to] {
        if (behind) behind->setTransform(ui::AffineTransform::makeScale(scale, scale));
        fade->setBackgroundColor(ui::Color::black());
        zooming->setFrame(to);
      },
      [shown, fade, zooming](bool) {
        shown->setAlpha(1);
        fade->removeFromSuperview();
        zooming->removeFromSuperview();
      });
}

// Reverses zoomIn: a copy of the current page's image shrinks towards the sender at current_,
// while a black cover fades and the view behind returns to its normal scale. If the page has no
// image, the copy starts as a point at the centre.
void KRPhotoBrowser::zoomOut() {
  const auto window = ui::Window::keyWindow();
  const auto page = pageDisplayedAtIndex(current_);
  const ui::View::Ptr target = current_ < senders_.size() ? senders_[current_] : nullptr;
  const ui::Image::Ptr image = page ? page->photoImageView()->image() : nullptr;
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto black = std::make_shared<ui::View>(screen);
  black->setBackgroundColor(ui::Color::black());
  auto zooming = std::make_shared<ui::ImageView>(ui::Rect{screen.center(), {}});
  if (image && image->size().width > 0) {
    const double h = image->size().height * screen.width() / image->size().width;
    zooming->setFrame({0, (screen.height() - h) / 2, screen.width(), h});
  }
  zooming->setImage(image);
  zooming->setContentMode(ui::ContentMode::ScaleAspectFill);
  zooming->setClipsToBounds(true);
  zooming->setBackgroundColor(ui::Color::clear());
  if (window) {
    window->addSubview(black);
    window->addSubview(zooming);
  }
  view()->setHidden(true);
  // zoomIn hid the sender at initial_, so that one is shown again, even when the user has paged on
  // and the picture flies to another.
  if (initial_ < senders_.size() && senders_[initial_]) senders_[initial_]->setHidden(false);
  const ui::Rect to = target ? target->convertRectToView(target->bounds(), nullptr) : ui::Rect{screen.center(), {}};
  const auto behind = window && window->rootViewController() ? window->rootViewController()->viewIfLoaded() : nullptr;
  const auto root = view();
  // The completion still has to close and dismiss the browser, so a strong pointer keeps it alive
  // until then.
  const auto self = std::static_pointer_cast<KRPhotoBrowser>(sharedController());
  ui::ViewAnimation::animateWithDuration(
      animationDuration,
      [behind, zooming, black, root, to] {
        if (behind) behind->setTransform(ui::AffineTransform());
        zooming->setFrame(to);
        black->setAlpha(0);
        root->setBackgroundColor(ui::Color::clear());
      },
      [self, black, zooming](bool) {
        self->senders_.clear();
        self->scaleImage.reset();
        black->removeFromSuperview();
        zooming->removeFromSuperview();
        self->prepareForClosing();
        self->dismissPhotoBrowser();
      });
}

void KRPhotoBrowser::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  // Only the first appearance finds the application's style; later ones come back from a screen (the movie
  // player) shown over the browser's own.
  if (!statusBarStyleSaved_) {
    previousStatusBarStyle_ = ui::StatusBar::shared().style();
    statusBarStyleSaved_ = true;
  }
  ui::StatusBar::shared().setStyle(ui::StatusBarStyle::LightContent, animated);
  hideControlsAfterDelay();
}

void KRPhotoBrowser::viewDidAppear(bool animated) {
  KRBaseViewController::viewDidAppear(animated);
  // From here on scrollViewDidScroll reacts; offset changes before this come from setting up the
  // pager.
  viewIsActive_ = true;
}

// Unloads every image and builds the pages afresh, as needed after the list has changed. Before
// viewDidLoad has made the pager, performLayout returns at once.
void KRPhotoBrowser::reloadData() {
  for (const auto& photo : photos_) {
    if (photo) photo->unloadUnderlyingImage();
  }
  performLayout();
  if (isViewLoaded()) view()->setNeedsLayout();
}

// With fewer than two photos the counter is blank. current_ counts from 0, so index 1 of three
// reads "2 / 3".
void KRPhotoBrowser::updateToolbar() {
  if (!counter_) return;
  counter_->setText(photos_.size() < 2 ? QString()
                                       : QStringLiteral("%1 %2 %3").arg(current_ + 1).arg(QStringLiteral("/")).arg(photos_.size()));
}

// The order matters: old pages go first, because their tags may no longer match the list; content
// size and offset come before tilePages, which works out the pages from the pager's bounds.
void KRPhotoBrowser::performLayout() {
  if (!pager_) return;
  // Moving the pager can call scrollViewDidScroll, which could otherwise change current_ halfway
  // through.
  performingLayout_ = true;
  for (const auto& page : visible_) {
    page->removeFromSuperview();
    if (page->captionView) page->captionView->removeFromSuperview();
  }
  visible_.clear();
  recycled_.clear();
  if (displayToolbar) {
    view()->addSubview(toolbar_);
  } else {
    toolbar_->removeFromSuperview();
  }
  std::vector<ui::BarButtonItem::Ptr> items;
  const auto flex = [] { return ui::BarButtonItem::withSystemItem(ui::BarButtonSystemItem::FlexibleSpace); };
  items.push_back(flex());
  items.push_back(ui::BarButtonItem::withCustomView(left_));
  items.push_back(flex());
  if (displayCounterLabel) {
    items.push_back(ui::BarButtonItem::withCustomView(counter_));
    items.push_back(flex());
  }
  items.push_back(ui::BarButtonItem::withCustomView(right_));
  items.push_back(flex());
  toolbar_->setItems(items);
  updateToolbar();
  pager_->setContentSize(contentSizeForPagingScrollView());
  pager_->setContentOffset({pager_->bounds().width() * current_, 0});
  tilePages();
  performingLayout_ = false;
}

// Keeps the same photo in view when the bounds change. Page 2 sits at offset 790 while the pager
// is 395 wide and has to move to 1664 when it becomes 832 wide.
void KRPhotoBrowser::viewWillLayoutSubviews() {
  KRBaseViewController::viewWillLayoutSubviews();
  if (!pager_) return;
  performingLayout_ = true;
  toolbar_->setFrame(frameForToolbar());
  const unsigned index = current_;
  pager_->setFrame(frameForPagingScrollView());
  pager_->setContentSize(contentSizeForPagingScrollView());
  for (const auto& page : visible_) {
    const unsigned pageIndex = static_cast<unsigned>(page->tag() - kPageTagBase);
    page->setFrame(frameForPageAtIndex(pageIndex));
    if (page->captionView) page->captionView->setFrame(frameForCaptionView(*page->captionView, pageIndex));
    page->setMaxMinZoomScalesForCurrentBounds();
  }
  pager_->setContentOffset({pager_->bounds().width() * index, 0});
  didStartViewingPageAtIndex(index);
  // didStartViewingPageAtIndex calls out to the delegate, so current_ is set back to the index
  // this layout was made for.
  current_ = index;
  performingLayout_ = false;
}

std::shared_ptr<KRZoomingScrollView> KRPhotoBrowser::pageDisplayedAtIndex(unsigned index) const {
  for (const auto& page : visible_) {
    if (page->tag() - kPageTagBase == static_cast<int>(index)) return page;
  }
  return nullptr;
}

void KRPhotoBrowser::tilePages() {
  if (!pager_ || photos_.empty()) return;
  const ui::Rect b = pager_->bounds();
  const int last = static_cast<int>(photos_.size()) - 1;
  // The 20 is twice kPadding, so a page counts from the moment its photo enters the screen. At
  // offset 395 in a pager 395 wide, first is floor(415 / 395) = 1 and end is floor(769 / 395) = 1.
  // At offset 416, end is floor(790 / 395) = 2, and page 2 is made.
  int first = static_cast<int>(std::floor((b.minX() + 20) / b.width()));
  int end = static_cast<int>(std::floor((b.maxX() - 20 - 1) / b.width()));
  // Pulling past an edge gives -1 or an index beyond the list, which the clamp turns into the
  // nearest real page.
  first = std::clamp(first, 0, last);
  end = std::clamp(end, 0, last);
  std::vector<std::shared_ptr<KRZoomingScrollView>> keep;
  for (const auto& page : visible_) {
    const int index = page->tag() - kPageTagBase;
    if (index < first || index > end) {
      recycled_.push_back(page);
      page->prepareForReuse();
      page->removeFromSuperview();
    } else {
      keep.push_back(page);
    }
  }
  visible_ = keep;
  while (recycled_.size() > 2) recycled_.erase(recycled_.begin());
  const auto self = std::static_pointer_cast<KRPhotoBrowser>(sharedController());
  for (int index = first; index <= end; ++index) {
    if (pageDisplayedAtIndex(static_cast<unsigned>(index))) continue;
    auto page = KRZoomingScrollView::create(self);
    page->setBackgroundColor(ui::Color::clear());
    page->setOpaque(true);
    // This sets the tag, which pageDisplayedAtIndex needs as soon as the page is in visible_.
    configurePage(*page, static_cast<unsigned>(index));
    visible_.push_back(page);
    pager_->addSubview(page);
    if (auto caption = captionViewForPhotoAtIndex(static_cast<unsigned>(index))) {
      caption->setFrame(frameForCaptionView(*caption, static_cast<unsigned>(index)));
      // The caption lies in the pager beside the page, not inside it, so performLayout and
      // deleteCurrentImage take it out separately.
      pager_->addSubview(caption);
      page->captionView = caption;
    }
  }
}

// Hands over the photo last, when frame, tag, thumbnail and progress handler are in place.
// Thumbnails come from senders that are image views or buttons; other kinds give none, and edit
// mode skips this part.
void KRPhotoBrowser::configurePage(KRZoomingScrollView& page, unsigned index) {
  page.setFrame(frameForPageAtIndex(index));
  page.setTag(static_cast<int>(index) + kPageTagBase);
  const auto photo = photoAtIndex(index);
  if (mode_ == KRPhotoBrowserModeView && index < senders_.size() && photo) {
    ui::Image::Ptr thumb;
    if (const auto imageView = std::dynamic_pointer_cast<ui::ImageView>(senders_[index])) {
      thumb = imageView->image();
    } else if (const auto button = std::dynamic_pointer_cast<ui::Button>(senders_[index])) {
      thumb = button->imageForState(ui::ControlStateNormal);
    }
    if (thumb && thumb->size().width > 0) {
      const ui::Size screen = ui::Screen::mainScreen().bounds().size;
      const double h = thumb->size().height * screen.width / thumb->size().width;
      page.thumbnailView()->setImage(thumb);
      page.thumbnailView()->setFrame({0, (screen.height - h) / 2, screen.width, h});
    }
    const std::weak_ptr<KRZoomingScrollView> weakPage =
        std::static_pointer_cast<KRZoomingScrollView>(page.sharedView());
    // The photo owns this block, so a strong pointer to the photo itself would be a cycle, and one
    // to the page would keep discarded pages alive.
    const std::weak_ptr<KRBrowserPhoto> weakPhoto = photo;
    photo->progressUpdateBlock = [weakPage, weakPhoto](float progress) {
      const auto p = weakPage.lock();
      const auto item = weakPhoto.lock();
      if (p && item) p->setProgress(progress, item);
    };
  }
  page.setPhoto(photo);
}

// The delegate is asked first, and the photo's own caption is the fallback. The alpha follows the
// controls, so that paging while they are hidden does not bring up a caption.
std::shared_ptr<KRBrowserCaptionView> KRPhotoBrowser::captionViewForPhotoAtIndex(unsigned index) {
  std::shared_ptr<KRBrowserCaptionView> caption;
  if (delegate) caption = delegate->photoBrowserCaptionViewForPhotoAtIndex(*this, index);
  if (!caption) {
    const auto photo = photoAtIndex(index);
    if (photo && photo->caption) caption = KRBrowserCaptionView::create(photo);
  }
  if (caption) caption->setAlpha(areControlsHidden() ? 0 : 1);
  return caption;
}

// Tiling comes first, so that the new photo's page exists when didStartViewingPageAtIndex looks
// for it. The current page is the one under the pager's middle: in a pager 395 wide, page 1 gives
// way to page 2 at offset 592.5.
void KRPhotoBrowser::scrollViewDidScroll(ui::ScrollView&) {
  if (!viewIsActive_ || performingLayout_ || photos_.empty()) return;
  tilePages();
  const ui::Rect b = pager_->bounds();
  int index = static_cast<int>(std::floor(b.midX() / b.width()));
  index = std::clamp(index, 0, static_cast<int>(photos_.size()) - 1);
  if (static_cast<unsigned>(index) != current_) {
    current_ = static_cast<unsigned>(index);
    didStartViewingPageAtIndex(current_);
  }
}

void KRPhotoBrowser::scrollViewDidEndDecelerating(ui::ScrollView&) {
  updateToolbar();
  hideControlsAfterDelay();
}

// Taking the padding off the page's origin gives a whole multiple of the pager's width: 800 - 10 =
// 790 for page 2. An index past the end moves nothing, but the hide delay still restarts.
void KRPhotoBrowser::jumpToPageAtIndex(unsigned index) {
  if (index < photos_.size() && pager_) {
    pager_->setContentOffset({frameForPageAtIndex(index).origin.x - kPadding, 0});
    updateToolbar();
  }
  hideControlsAfterDelay();
}

// Acts just for the photo on the current page. Without that test, a neighbour partly on screen
// during a swipe would set off loads further along the list when its own image arrived.
void KRPhotoBrowser::loadAdjacentPhotosIfNecessary(const KRBrowserPhoto::Ptr& photo) {
  const auto page = pageDisplayedAtIndex(current_);
  if (!page || page->photo() != photo) return;
  if (current_ > 0) {
    if (const auto before = photoAtIndex(current_ - 1); before && !before->underlyingImage()) {
      before->loadUnderlyingImageAndNotify();
    }
  }
  if (current_ + 1 < photos_.size()) {
    if (const auto after = photoAtIndex(current_ + 1); after && !after->underlyingImage()) {
      after->loadUnderlyingImageAndNotify();
    }
  }
}

// If the image is not loaded yet, the neighbours wait for handleLoadingDidEnd. A photo of type 1
// is treated as a video: its page gets the tile and loses pinch zoom, while other pages have zoom
// switched on.
void KRPhotoBrowser::didStartViewingPageAtIndex(unsigned index) {
  const auto photo = photoAtIndex(index);
  if (photo && photo->underlyingImage()) loadAdjacentPhotosIfNecessary(photo);
  const bool video = photo && photo->type == 1;
  const auto page = pageDisplayedAtIndex(index);
  if (video && page) {
    showVideoTile(*page, *photo);
  } else if (videoPlayerView_) {
    videoPlayerView_->removeFromSuperview();
  }
  if (page) {
    page->allowScale = !video;
    if (const auto pinch = page->pinchGestureRecognizer()) pinch->setEnabled(page->allowScale);
  }
  if (delegate) delegate->photoBrowserDidShowPhotoAtIndex(*this, index);
}

// The tile is a square as wide as the screen at a fixed distance from the top: on a 320 x 568
// screen it spans 124 to 444.
void KRPhotoBrowser::showVideoTile(KRZoomingScrollView& page, const KRBrowserPhoto& photo) {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  if (!videoPlayerView_) {
    videoPlayerView_ = KRVideoPlayerView::create(screen);
    videoPlayerView_->setBackgroundColor(ui::Color::clear());
  }
  const double top = screen.height() > 480 ? 124 : 80;
  videoPlayerView_->setFrame({0, top, screen.width(), screen.width()});
  // Layout passes come back here for the same page: the still is fetched once per video.
  const QUrl address = videoAddress(photo);
  if (videoPlayerView_->url() != address) videoPlayerView_->setUrl(address);
  page.addSubview(videoPlayerView_);
}

// Pages are matched by photo object, and the loop does not stop at the first match, so a photo
// listed twice updates both its pages. A photo that still has no image after loading counts as
// failed.
void KRPhotoBrowser::handleLoadingDidEnd(const fnd::Notification& notification) {
  const auto photo = std::static_pointer_cast<KRBrowserPhoto>(notification.object());
  if (!photo) return;
  for (const auto& page : visible_) {
    if (page->photo() != photo) continue;
    if (photo->underlyingImage()) {
      page->displayImage();
      loadAdjacentPhotosIfNecessary(photo);
    } else {
      page->displayImageFailure();
    }
  }
}

// For a photo that is not null, a null result means not yet: the load has been started and the
// caller has to ask again later.
ui::Image::Ptr KRPhotoBrowser::imageForPhoto(const KRBrowserPhoto::Ptr& photo) {
  if (!photo) return nullptr;
  if (auto image = photo->underlyingImage()) return image;
  photo->loadUnderlyingImageAndNotify();
  return nullptr;
}

// right_ is made in viewDidLoad, so call this after the view has loaded. In edit mode it switches
// the delete button.
void KRPhotoBrowser::setAllowSaveImage(bool allow) {
  if (right_) right_->setEnabled(allow);
}

void KRPhotoBrowser::cancelControlHiding() {
  if (hideTimer_) hideTimer_->invalidate();
  hideTimer_.reset();
}

// Each call restarts the full delay. Hidden controls need no timer, and this test also ends the
// round trip when setControlsHidden hides them and calls back here.
void KRPhotoBrowser::hideControlsAfterDelay() {
  if (areControlsHidden()) return;
  cancelControlHiding();
  const std::weak_ptr<KRPhotoBrowser> weakSelf = std::static_pointer_cast<KRPhotoBrowser>(sharedController());
  hideTimer_ = fnd::Timer::scheduledTimer(kHideDelay, false, [weakSelf](fnd::Timer&) {
    const auto self = weakSelf.lock();
    // prepareForClosing clears autoHide_, so a late timer cannot hide the status bar it has just
    // shown.
    if (self && self->autoHide_) self->setControlsHidden(true, true, false);
  });
}

// The toolbar's alpha is the state itself, with no separate flag. The exact comparison works
// because setControlsHidden assigns 0 or 1. Before the toolbar exists, the controls count as
// visible.
bool KRPhotoBrowser::areControlsHidden() const { return toolbar_ && toolbar_->alpha() == 0; }

void KRPhotoBrowser::toggleControls() { setControlsHidden(!areControlsHidden(), true, false); }

// Fades the status bar, the toolbar and the captions of the tiled pages together. With permanent
// set, no new hide delay is started here.
void KRPhotoBrowser::setControlsHidden(bool hidden, bool animated, bool permanent) {
  cancelControlHiding();
  ui::StatusBar::shared().setHidden(hidden, animated ? ui::StatusBarAnimation::Fade : ui::StatusBarAnimation::None);
  const double alpha = hidden ? 0 : 1;
  auto toolbar = toolbar_;
  std::vector<ui::View::Ptr> captions;
  for (const auto& page : visible_) {
    if (page->captionView) captions.push_back(page->captionView);
  }
  ui::ViewAnimation::animateWithDuration(animated ? kControlsDuration : 0, [toolbar, captions, alpha] {
    if (toolbar) toolbar->setAlpha(alpha);
    for (const auto& c : captions) c->setAlpha(alpha);
  });
  if (!permanent) hideControlsAfterDelay();
}

// The 0.2 s wait leaves time for cancelPendingToggle, and a new call replaces the pending one, so
// two quick calls toggle once.
void KRPhotoBrowser::scheduleToggle() {
  cancelPendingToggle();
  const std::weak_ptr<KRPhotoBrowser> weakSelf = std::static_pointer_cast<KRPhotoBrowser>(sharedController());
  toggleTimer_ = fnd::Timer::scheduledTimer(0.2, false, [weakSelf](fnd::Timer&) {
    if (const auto self = weakSelf.lock()) self->toggleControls();
  });
}

void KRPhotoBrowser::cancelPendingToggle() {
  if (toggleTimer_) toggleTimer_->invalidate();
  toggleTimer_.reset();
}

// Answers the caption view's notification by stopping the hide timer, so controls that are visible
// stay visible.
void KRPhotoBrowser::resetControlVisible() {
  if (!areControlsHidden()) cancelControlHiding();
}

// The photos can load their images again, so all are dropped; pages on screen are not rebuilt
// here.
void KRPhotoBrowser::didReceiveMemoryWarning() {
  for (const auto& photo : photos_) {
    if (photo) photo->unloadUnderlyingImage();
  }
  recycled_.clear();
}

// closing_ stops a second tap during the zoom-out from starting another. Without senders there is
// nothing to fly back to, so the browser is dismissed directly.
void KRPhotoBrowser::exitBrowser() {
  if (closing_) return;
  KRHttpHooks::event(QStringLiteral("4_browser_back"), QString());
  if (senders_.empty()) {
    prepareForClosing();
    dismissPhotoBrowser();
    return;
  }
  closing_ = true;
  zoomOut();
}

// Runs before the dismissal, so that the screen behind reappears with its own status bar style,
// and no timer is left to hide the bar again.
void KRPhotoBrowser::prepareForClosing() {
  closing_ = true;
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Fade);
  ui::StatusBar::shared().setStyle(previousStatusBarStyle_, true);
  autoHide_ = false;
  cancelControlHiding();
  cancelPendingToggle();
}

// The completion holds the browser strongly, because the presenter may have let go of it by the
// time the delegate is told. Without a presenter the delegate is told at once.
void KRPhotoBrowser::dismissPhotoBrowser() {
  const auto self = std::static_pointer_cast<KRPhotoBrowser>(sharedController());
  const auto finish = [self] {
    if (self->delegate) {
      self->delegate->photoBrowserDidDismissAtPageIndex(*self, self->current_);
      if (self->mode_ == KRPhotoBrowserModeEdit) {
        self->delegate->photoBrowserDidDismissWithRemovePhotos(*self, self->removeSet_);
      }
    }
  };
  if (const auto presenter = presentingViewController()) {
    presenter->dismissViewControllerAnimated(true, finish);
  } else {
    finish();
  }
}

// Records the photo's tag and takes it off the list; the owner learns of it on closing. The
// browser moves to the photo before: deleting index 2 of three leaves index 1, while deleting
// index 0 shows the one that took its place.
void KRPhotoBrowser::deleteCurrentImage() {
  if (photos_.empty() || current_ >= photos_.size()) return;
  const auto photo = photos_[current_];
  removeSet_.insert(photo->tag);
  if (const auto page = pageDisplayedAtIndex(current_)) {
    page->removeFromSuperview();
    if (page->captionView) page->captionView->removeFromSuperview();
    std::erase(visible_, page);
  }
  photos_.erase(photos_.begin() + current_);
  if (photos_.empty()) {
    exitBrowser();
    return;
  }
  if (current_ > 0) --current_;
  reloadData();
}

// Refused access ends in an alert before anything is saved; any other status goes on to the saver.
// The disk cache is asked first, under the key of the photo's address.
void KRPhotoBrowser::saveCurrentImage() {
  const auto status = ui::AssetsLibrary::authorizationStatus();
  if (status == ui::PhotoAuthorizationStatus::Restricted || status == ui::PhotoAuthorizationStatus::Denied) {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("无法保存照片"),
                                                 QStringLiteral("请到手机系统的[设置]->[隐私]->[照片]中，允许云笺集访问照片。"),
                                                 QStringLiteral("确定"));
    alert->show();
    return;
  }
  const auto photo = photoAtIndex(current_);
  ui::Image::Ptr image;
  if (photo && photo->photoURL()) {
    image = net::ImageDownloader::sharedDownloader()->imageCache()->imageFromDiskCacheForKey(
        net::ImageCache::cacheKeyForURL(*photo->photoURL()));
  }
  // An item made from a picture in memory saves that picture.
  if (!image && photo) image = photo->underlyingImage();
  KRHttpHooks::event(QStringLiteral("4_browser_save"), QString());
  KRToast::showStatusWithString(QStringLiteral("保存中..."));
  // The handler captures nothing of the browser, so it can report the result even after the
  // browser has closed.
  KRPhotoRollSaver::saveImageToRoll(image, [](const std::shared_ptr<ui::Asset>&, const std::optional<fnd::Error>& error) {
    if (error) {
      KRToast::showErrorWithString(QStringLiteral("保存失败"));
      return;
    }
    KRLOG(1, "UI", QStringLiteral("image save to album"));
    KRToast::showSuccessWithString(QStringLiteral("保存成功"));
  });
}
