/*
 * Shows one page of the viewer: a zoomable picture with its loading ring, its gestures and its
 * opening and closing animations. setImageURL points the cell at a page, updates the shared panel
 * at once and does the picture work in a later main-queue turn. A vertical drag moves the picture
 * and fades the shared backdrop; on release the backdrop's alpha decides between rolling back and
 * closing. The animating_ flag keeps a drag from starting while an animation or a zoom is moving
 * the picture.
 */
#include "Libraries/KRFullImageViewer/KRFullImageViewerCell.h"

#include "Classes/Http/Download/UIImageView+Progress.h"
#include "Classes/media/widgets/KRInnerScrolling.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Views/Window.h"
#include "Platform/UI/Widgets/RadialProgressView.h"

#include <algorithm>
#include <cmath>

KRFullImageViewerCell::KRFullImageViewerCell(const QString& reuseIdentifier)
    : ui::TableViewCell(ui::TableViewCellStyle::Default, reuseIdentifier) {}

std::shared_ptr<KRFullImageViewerCell> KRFullImageViewerCell::create(const QString& reuseIdentifier) {
  auto cell = std::make_shared<KRFullImageViewerCell>(reuseIdentifier);
  cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  cell->setBackgroundColor(ui::Color::clear());
  return cell;
}

// Needs the cell to be owned by a shared pointer already, so it cannot be used from the
// constructor.
std::shared_ptr<KRFullImageViewerCell> KRFullImageViewerCell::self() {
  return std::static_pointer_cast<KRFullImageViewerCell>(sharedView());
}

// The area pictures are fitted to: the root screen's view when loaded, otherwise the whole screen.
ui::Size KRFullImageViewerCell::rootSize() const {
  if (const auto root = rootViewController.lock(); root && root->isViewLoaded()) return root->view()->bounds().size;
  return ui::Screen::mainScreen().bounds().size;
}

void KRFullImageViewerCell::loadAllRequiredViews() {
  // Both the viewer and setImageURL call this; the second call must not add another scroll view.
  if (scroll_) return;
  scroll_ = std::make_shared<ui::ScrollView>(ui::Screen::mainScreen().bounds());
  scroll_->setScrollEnabled(true);
  scroll_->setBounces(false);
  scroll_->setBackgroundColor(ui::Color::clear());
  scroll_->setMinimumZoomScale(kMinimumZoom);
  scroll_->setMaximumZoomScale(kMaximumZoom);
  scroll_->setZoomScale(kMinimumZoom);
  scroll_->setDelegate(std::static_pointer_cast<ui::ScrollViewDelegate>(self()));
  // Lets gestureRecognizerShouldBegin refuse the scroll view's own drag.
  scroll_->panGestureRecognizer()->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self()));
  addSubview(scroll_);
}

void KRFullImageViewerCell::setImageURL(const std::optional<QUrl>& url, const ui::Image::Ptr& image, int index,
                                        const std::optional<QString>& caption) {
  loadAllRequiredViews();
  imageIndex = index;
  defaultImage = image;
  caption_ = caption;
  // Stamps this request. If the cell is reused for page 5 while page 3 is still downloading, page
  // 3's callbacks carry the older number and are dropped instead of drawing over page 5.
  const int generation = ++generation_;
  const auto panel = controlView.lock();
  const auto viewer = viewController.lock();
  if (panel) {
    // One panel serves the whole series, so the cell configured last receives its button taps.
    panel->delegate = std::static_pointer_cast<KRFullImageViewerControlViewDelegate>(self());
    const auto d = viewer ? viewer->delegate() : nullptr;
    // The defaults differ: without a delegate the save button shows and the note button stays
    // hidden.
    panel->saveButton()->setHidden(d && !d->imageViewerShouldShowDownloadButton(*viewer));
    panel->noteButton()->setHidden(!(d && d->imageViewerShouldShowNoteButton(*viewer)));
    // A page without a caption clears the one the previous page left.
    panel->setCaption(caption);
  }
  const std::weak_ptr<KRFullImageViewerCell> weakSelf = self();
  fnd::DispatchQueue::mainQueue()->async([weakSelf, url, image, generation] {
    const auto cell = weakSelf.lock();
    if (!cell || cell->generation_ != generation) return;
    // Hidden by alpha while the viewer is open; closing restores it.
    if (const auto sender = cell->senderView.lock()) sender->setAlpha(0);
    cell->setupImageView();
    if (url) {
      UIImageView_Progress::setSwitchOffAnimation(cell->imageView_, true);
      // A reused cell may still carry the previous page's ring, so it goes before a new one is
      // added.
      cell->removeProgressView();
      cell->addProgressView();
      cell->imageView_->setImage(image);
      UIImageView_Progress::setImageWithURL(
          cell->imageView_, *url, image,
          [weakSelf, generation](qint64 received, qint64 expected) {
            const auto c = weakSelf.lock();
            // An unknown length arrives as zero or less and gives no fraction; 512 of 2048 bytes
            // gives 0.25.
            if (c && c->generation_ == generation && expected > 0) {
              c->updateProgress(static_cast<float>(received) / static_cast<float>(expected));
            }
          },
          [weakSelf, generation](int, const ui::Image::Ptr& loaded) {
            const auto c = weakSelf.lock();
            if (!c || c->generation_ != generation) return;
            c->removeProgressView();
            c->scroll_->setZoomScale(kMinimumZoom, true);
            // Falls back to the picture already shown when the download yields none, then refits,
            // since the full picture may have other proportions than the placeholder.
            c->showFittedImage(loaded ? loaded : c->imageView_->image(), true);
          },
          [weakSelf, generation](const fnd::Error&) {
            const auto c = weakSelf.lock();
            // On failure the ring goes and the placeholder stays on the page.
            if (c && c->generation_ == generation) c->removeProgressView();
          });
    } else {
      cell->removeProgressView();
      cell->scroll_->setZoomScale(kMinimumZoom, true);
      cell->imageView_->setImage(image);
      // A long local picture scrolls as a downloaded one does.
      cell->showFittedImage(image, true);
    }
    // Just the tapped page grows out of the sender, and once: loaded_ is set when the animation
    // ends, so coming back to the page does not replay it.
    if (cell->imageIndex == cell->initialIndex && !cell->loaded_) cell->runOpeningAnimation();
  });
}

// Creates the image view on the first page and keeps it through reuse. The scroll view must exist
// already.
void KRFullImageViewerCell::setupImageView() {
  if (!imageView_) {
    imageView_ = std::make_shared<ui::ImageView>();
    imageView_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    imageView_->setContentMode(ui::ContentMode::ScaleAspectFill);
    if (const auto w = window()) {
      imageView_->setFrame(w->bounds());
    } else {
      imageView_->setFrame(ui::Screen::mainScreen().bounds());
    }
    scroll_->addSubview(imageView_);
  }
  imageView_->setUserInteractionEnabled(true);
  addGestures();
}

void KRFullImageViewerCell::addGestures() {
  // The recognizers live as long as the reused views; adding them per page would fire each action
  // several times.
  if (gesturesAdded_) return;
  gesturesAdded_ = true;
  // The cell owns the views that own the recognizers, so their actions hold it weakly to avoid a
  // cycle.
  const std::weak_ptr<KRFullImageViewerCell> weakSelf = self();
  pan_ = std::make_shared<ui::PanGestureRecognizer>();
  pan_->addTarget(weakSelf, [weakSelf](ui::GestureRecognizer& r) {
    if (const auto c = weakSelf.lock()) c->handlePan(static_cast<ui::PanGestureRecognizer&>(r));
  });
  pan_->setCancelsTouchesInView(true);
  pan_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self()));
  imageView_->addGestureRecognizer(pan_);

  auto doubleTap = std::make_shared<ui::TapGestureRecognizer>();
  doubleTap->setNumberOfTapsRequired(2);
  doubleTap->addTarget(weakSelf, [weakSelf](ui::GestureRecognizer& r) {
    if (const auto c = weakSelf.lock()) c->handleDoubleTap(r);
  });
  auto singleTap = std::make_shared<ui::TapGestureRecognizer>();
  // Without this the first tap of a double tap would already close the viewer.
  singleTap->requireGestureRecognizerToFail(doubleTap);
  singleTap->addTarget(weakSelf, [weakSelf](ui::GestureRecognizer&) {
    if (const auto c = weakSelf.lock()) c->dismissViewControllerWithCompletion({});
  });
  auto twoFingerTap = std::make_shared<ui::TapGestureRecognizer>();
  twoFingerTap->setNumberOfTouchesRequired(2);
  twoFingerTap->addTarget(weakSelf, [weakSelf](ui::GestureRecognizer&) {
    if (const auto c = weakSelf.lock()) c->handleTwoFingerTap();
  });
  scroll_->addGestureRecognizer(singleTap);
  scroll_->addGestureRecognizer(doubleTap);
  scroll_->addGestureRecognizer(twoFingerTap);
}

// Scales to a new width with the proportions kept: 1000 by 500 at width 400 gives 400 by 200. A
// zero or negative old width gives height 0 rather than a division by zero.
ui::Size KRFullImageViewerCell::imageResizeBaseOnWidth(double width, double oldWidth, double oldHeight) {
  if (oldWidth <= 0) return {width, 0};
  return {width, oldHeight * width / oldWidth};
}

// Fits the picture to the full width and, as a side effect, records in longImage_ whether it is
// taller than the screen area. On 400 by 800, a 1000 by 1500 picture becomes 600 high at y 100,
// while a 500 by 2000 one becomes 1600 high and starts at the top. A null image or one of no width
// returns an empty frame and leaves longImage_ as it was.
ui::Rect KRFullImageViewerCell::imageFrameFromImage(const ui::Image::Ptr& image) {
  if (!image) return {};
  const ui::Size root = rootSize();
  const ui::Size picture = image->size();
  if (picture.width <= 0) return {};
  const double h = imageResizeBaseOnWidth(root.width, picture.width, picture.height).height;
  longImage_ = h > root.height;
  return longImage_ ? ui::Rect{0, 0, root.width, h} : ui::Rect{0, (root.height - h) / 2, root.width, h};
}

void KRFullImageViewerCell::showFittedImage(const ui::Image::Ptr& image, bool setContentSize) {
  const ui::Rect fitted = imageFrameFromImage(image);
  imageView_->setFrame(fitted);
  if (setContentSize) scroll_->setContentSize(fitted.size);
}

// Centres the picture along an axis where it is smaller than the box, and pins it to 0 where it is
// larger so its edges stay reachable by scrolling: 300 in a box of 400 starts at 50.
void KRFullImageViewerCell::centerScrollViewContents() {
  if (!imageView_) return;
  const ui::Size box = scroll_->bounds().size;
  ui::Rect frame = imageView_->frame();
  frame.origin.x = box.width > frame.width() ? (box.width - frame.width()) / 2 : 0;
  frame.origin.y = box.height > frame.height() ? (box.height - frame.height()) / 2 : 0;
  imageView_->setFrame(frame);
}

void KRFullImageViewerCell::runOpeningAnimation() {
  animating_ = true;
  // Worked out up front as the animation's end, while the view is first put on the sender's frame.
  const ui::Rect fitted = imageFrameFromImage(imageView_->image());
  imageView_->setFrame(originalFrameRelativeToScreen);
  const auto mask = blackMask.lock();
  // The animation holds the image view itself, so it does not depend on the cell still existing.
  const auto view = imageView_;
  const std::weak_ptr<KRFullImageViewerCell> weakSelf = self();
  ui::ViewAnimation::animateWithDuration(
      kOpenDuration,
      [view, fitted, mask] {
        view->setFrame(fitted);
        if (mask) mask->setAlpha(1);
      },
      [weakSelf](bool) {
        const auto c = weakSelf.lock();
        if (!c) return;
        c->animating_ = false;
        c->loaded_ = true;
        // Settles the counter and the current index now that the first page is in place.
        if (const auto viewer = c->viewController.lock()) viewer->relocateCell();
      });
}

ui::View::Ptr KRFullImageViewerCell::viewForZoomingInScrollView(ui::ScrollView&) { return imageView_; }

void KRFullImageViewerCell::scrollViewWillBeginZooming(ui::ScrollView&, const ui::View::Ptr&) {
  // Blocks the closing drag until the zoom ends, since both move the image view's frame.
  animating_ = true;
  hideControlView();
}

void KRFullImageViewerCell::scrollViewDidZoom(ui::ScrollView&) { centerScrollViewContents(); }

void KRFullImageViewerCell::scrollViewDidEndZooming(ui::ScrollView&, const ui::View::Ptr&, double) {
  animating_ = false;
}

void KRFullImageViewerCell::handleDoubleTap(ui::GestureRecognizer& tap) {
  if (!imageView_) return;
  const ui::Point at = tap.locationInView(imageView_.get());
  // Toggles between the two ends: past half the maximum it zooms out, otherwise fully in.
  const double target = scroll_->zoomScale() > kMaximumZoom / 2 ? kMinimumZoom : kMaximumZoom;
  const ui::Size box = scroll_->bounds().size;
  // The rectangle that fills the box at the target scale: a 400 by 800 box at scale 2 shows 200 by
  // 400 around the tapped point.
  const double w = box.width / target;
  const double h = box.height / target;
  scroll_->zoomToRect({at.x - w / 2, at.y - h / 2, w, h}, true);
}

void KRFullImageViewerCell::handleTwoFingerTap() {
  // Steps out by a third, not below the minimum: scale 3 becomes 2.
  scroll_->setZoomScale(std::max(scroll_->minimumZoomScale(), scroll_->zoomScale() / 1.5), true);
}

bool KRFullImageViewerCell::shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch&) {
  if (&recognizer != pan_.get()) return true;
  // Remembered at touch-down, because handlePan adds the whole translation since then to this
  // origin, not to the moved frame.
  if (imageView_) panOrigin_ = imageView_->frame().origin;
  return !animating_;
}

bool KRFullImageViewerCell::gestureRecognizerShouldBegin(ui::GestureRecognizer& recognizer) {
  if (scroll_ && &recognizer == scroll_->panGestureRecognizer().get()) {
    return KRInnerScrollViewTakesDrag(*scroll_, scroll_->panGestureRecognizer()->translationInView(scroll_.get()));
  }
  if (&recognizer != pan_.get()) return true;
  const ui::Point t = pan_->translationInView(this);
  // Sideways and exactly diagonal drags are refused, leaving them to the paging table: (30, 20)
  // pages, (20, 30) may drag the picture.
  if (std::abs(t.y) <= std::abs(t.x)) return false;
  if (longImage_) {
    const double offset = scroll_->contentOffset().y;
    // A 1600-point picture on an 800-point screen rests at its bottom at offset 800. An upward
    // drag closes only within 1 point of that, a downward one only at offset 0.
    const double bottom = scroll_->contentSize().height - rootSize().height;
    // While the long picture can still scroll that way, the scroll view takes the drag.
    if ((t.y < 0 && std::abs(offset - bottom) > 1) || (t.y > 0 && offset > 0)) return false;
  }
  return true;
}

void KRFullImageViewerCell::handlePan(ui::PanGestureRecognizer& pan) {
  // Zoomed pictures are moved by the scroll view instead.
  if (scroll_->zoomScale() != 1) return;
  const auto mask = blackMask.lock();
  switch (pan.state()) {
    case ui::GestureRecognizerState::Began:
    case ui::GestureRecognizerState::Changed: {
      if (animating_) return;
      showSenderForThisPage();
      if (const auto panel = controlView.lock()) panel->setHidden(true);
      hidenProgressView();
      scroll_->setBounces(false);
      const ui::Point t = pan.translationInView(this);
      ui::Rect frame = imageView_->frame();
      // The picture follows the finger vertically and stays at the left edge.
      frame.origin = {0, panOrigin_.y + t.y};
      imageView_->setFrame(frame);
      if (mask) {
        const double half = mask->bounds().height() / 2;
        // How far the picture's centre is from the backdrop's. A 600-point picture dragged from y
        // 100 to 200 on an 800-point backdrop gives 200 + 300 - 400 = 100, so alpha 1 - 100/400 =
        // 0.75, unless kLeastAlpha is higher. A long picture's centre lies off screen, so the
        // added term makes its distance count from the top.
        const double d = frame.origin.y + frame.height() / 2 - half +
                         (longImage_ ? scroll_->bounds().height() / 2 - frame.height() / 2 : 0);
        mask->setAlpha(std::max(kLeastAlpha, 1 - std::abs(d) / half));
      }
      ui::StatusBar::shared().setHidden(false);
      break;
    }
    case ui::GestureRecognizerState::Ended:
    case ui::GestureRecognizerState::Cancelled:
      // The distance dragged decides, by way of the alpha; speed plays no part. Without a backdrop
      // the picture always rolls back.
      if (mask && mask->alpha() < kCloseAlpha) {
        dismissViewControllerWithCompletion({});
      } else {
        ui::StatusBar::shared().setHidden(true, ui::StatusBarAnimation::Fade);
        if (const auto panel = controlView.lock()) panel->setHidden(false);
        showProgressView();
        rollbackViewController();
      }
      break;
    default:
      break;
  }
}

// The tapped picture stays empty only while its own page is the one that moves back onto it; any other page leaves
// it in its place (a page's set-up hid it by its alpha, so both go back).
void KRFullImageViewerCell::showSenderForThisPage() {
  const auto sender = senderView.lock();
  if (!sender) return;
  const bool ownPage = imageIndex == initialIndex;
  sender->setHidden(ownPage);
  if (!ownPage) sender->setAlpha(1);
}

// Returns the picture to its fitted frame and the backdrop to full black after a drag that was too
// short to close. animating_ stays set until it is done, so no new drag starts from a half-way
// frame.
void KRFullImageViewerCell::rollbackViewController() {
  animating_ = true;
  const ui::Rect fitted = imageFrameFromImage(imageView_->image());
  const auto view = imageView_;
  const auto mask = blackMask.lock();
  const std::weak_ptr<KRFullImageViewerCell> weakSelf = self();
  ui::ViewAnimation::animateWithDuration(
      kCloseDuration, 0, ui::ViewAnimationOptionAllowUserInteraction,
      [view, fitted, mask] {
        view->setFrame(fitted);
        if (mask) mask->setAlpha(1);
      },
      [weakSelf](bool) {
        if (const auto c = weakSelf.lock()) c->animating_ = false;
      });
}

// Closes the viewer from this page. The work is queued on the main queue, and both outcomes, the
// cell gone by then or the animation finished, end in the same leave step, which removes the
// viewer, restores the sender and runs the completion.
void KRFullImageViewerCell::dismissViewControllerWithCompletion(std::function<void()> completion) {
  ui::StatusBar::shared().setHidden(false);
  animating_ = true;
  const std::weak_ptr<KRFullImageViewerCell> weakSelf = self();
  // The viewer is held to the end: it leaves the window even when its table lets this page go meanwhile.
  const auto viewer = viewController.lock();
  const auto leave = [viewer, sender = senderView, completion] {
    if (viewer) viewer->removeFromScreen();
    if (const auto s = sender.lock()) {
      s->setHidden(false);
      s->setAlpha(1);
    }
    if (completion) completion();
  };
  fnd::DispatchQueue::mainQueue()->async([weakSelf, leave] {
    const auto c = weakSelf.lock();
    if (!c) {
      leave();
      return;
    }
    if (const auto panel = c->controlView.lock()) panel->hideControlView();
    c->showSenderForThisPage();
    const auto view = c->imageView_;
    const auto mask = c->blackMask.lock();
    const double screenHeight = ui::Screen::mainScreen().bounds().height();
    ui::Rect target;
    if (view) {
      // The picture fills its frame by aspect, so in the sender's smaller frame it would spill
      // over the edges without clipping.
      view->setClipsToBounds(true);
      const ui::Rect inWindow = view->convertRectToView(view->bounds(), nullptr);
      const bool above = inWindow.midY() < screenHeight / 2;
      if (c->imageIndex == c->initialIndex) {
        // The sender's frame is in window coordinates, the image view's in the scroll view's,
        // hence the conversion.
        target = c->scroll_->convertRectFromView(c->originalFrameRelativeToScreen, nullptr);
      } else {
        target = view->frame();
        // A page other than the tapped one has no sender to return to and leaves by the nearer
        // edge: with its middle at 300 on an 800-point screen it goes to y -800, otherwise to 800.
        target.origin.y = above ? -screenHeight : screenHeight;
      }
    }
    ui::ViewAnimation::animateWithDuration(
        kCloseDuration,
        [view, target, mask] {
          // Without an image view there is no frame to move, and the backdrop alone fades.
          if (view) view->setFrame(target);
          if (mask) mask->setAlpha(0);
        },
        [weakSelf, leave](bool) {
          if (const auto cell = weakSelf.lock()) cell->animating_ = false;
          leave();
        });
  });
}

void KRFullImageViewerCell::addProgressView() {
  ui::RadialProgressViewTheme theme = ui::RadialProgressViewTheme::standardTheme();
  theme.sliceDividerHidden = true;
  theme.labelShadowColor.reset();
  theme.thickness = 10;
  // Falls back to white when the skin has no such colour.
  theme.completedColor = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")).value_or(
      ui::Color::white());
  theme.labelColor = ui::Color::white();
  const ui::Rect b = bounds();
  auto ring = std::make_shared<ui::RadialProgressView>(ui::Rect{b.midX() - 25, b.midY() - 25, 50, 50}, theme);
  ring->setTotal(100);
  ring->setCounter(0);
  // The ring is kept in no field; the other progress methods find it by this tag.
  ring->setTag(kProgressTag);
  addSubview(ring);
}

void KRFullImageViewerCell::updateProgress(float fraction) {
  if (const auto ring = std::dynamic_pointer_cast<ui::RadialProgressView>(viewWithTag(kProgressTag))) {
    // The total is 100, so a fraction of 0.25 sets the counter to 25.
    ring->setCounter(static_cast<int>(fraction * static_cast<float>(ring->total())));
  }
}

// Repeats until no tagged view is left, so several rings would go as well.
void KRFullImageViewerCell::removeProgressView() {
  while (const auto ring = viewWithTag(kProgressTag)) ring->removeFromSuperview();
}

// Hides the ring during a drag but keeps its count, so showProgressView can bring it back if the
// picture rolls back.
void KRFullImageViewerCell::hidenProgressView() {
  if (const auto ring = viewWithTag(kProgressTag)) ring->setHidden(true);
}

void KRFullImageViewerCell::showProgressView() {
  if (const auto ring = viewWithTag(kProgressTag); ring && ring->isHidden()) ring->setHidden(false);
}

void KRFullImageViewerCell::hideControlView() {
  if (const auto panel = controlView.lock()) panel->hideControlView();
}

void KRFullImageViewerCell::showControlView() {
  const auto panel = controlView.lock();
  const auto viewer = viewController.lock();
  // The panel is shown over the viewer's view, so both must still exist.
  if (panel && viewer) panel->showControlView(viewer->view());
}

void KRFullImageViewerCell::noteButtonDidClickedKRFullImageViewerControlView(KRFullImageViewerControlView&) {
  // Panel taps reach the cell configured last, which passes them on to the viewer with itself as
  // the page concerned.
  if (const auto d = delegate.lock()) d->noteButtonDidClickedFullImageViewerCell(*this);
}

void KRFullImageViewerCell::saveButtonDidClickedKRFullImageViewerControlView(KRFullImageViewerControlView&) {
  // Hands over the image view as it is, which is null until the page's picture has been set up.
  if (const auto d = delegate.lock()) d->fullImageViewerCellSaveImageButtonDidClicked(*this, imageView_);
}
