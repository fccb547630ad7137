/*
 * Runs the full-screen picture series: it builds the turned table, backdrop and control panel,
 * hands pages to reused cells and closes everything again. Presentation checks the page count and
 * then loads the view, which reads the sender, start index and data source set beforehand. While
 * the table pages, cellForRowAtIndexPath fills cells and relocateCell settles the counter and the
 * current index once scrolling stops. Closing runs through the current cell's animation and ends
 * in removeFromScreen.
 */
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"

#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewerControlView.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Views/Window.h"

#include <numbers>

KRFullImageViewer::KRFullImageViewer() = default;

KRFullImageViewer::~KRFullImageViewer() {
  // The id is still 0 when viewDidLoad never ran, and then there is nothing to remove.
  if (refreshObserver_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(refreshObserver_);
}

// Null before the view is loaded, and when the table has no cell of this class for the current
// row; callers must check.
std::shared_ptr<KRFullImageViewerCell> KRFullImageViewer::currentCell() {
  if (!table_) return nullptr;
  return std::dynamic_pointer_cast<KRFullImageViewerCell>(
      table_->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(imageIndex_, 0)));
}

// Asks the data source afresh each time and copies the answer into the panel, whose count the
// counter text reads. Without a data source there is one page, the single picture from imageURL_.
int KRFullImageViewer::pageCount() {
  const auto source = imageDatasource();
  const int count = source ? source->numberImagesForImageViewer(*this) : 1;
  if (controlView_) controlView_->count = count;
  return count;
}

void KRFullImageViewer::loadView() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  auto root = std::make_shared<ui::View>(screen);
  root->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  setView(root);
  if (sender_) {
    // The sender's place in window coordinates, taken before the table makes cells, because each
    // new cell copies it as the start and end of its animations.
    originalFrame_ = {sender_->convertPointToView({0, 0}, nullptr), sender_->frame().size};
  }
  const auto self = std::static_pointer_cast<KRFullImageViewer>(sharedController());

  table_ = std::make_shared<ui::TableView>(screen, ui::TableViewStyle::Plain);
  // Turned a quarter back, so its rows run left to right as pages.
  table_->setTransform(ui::AffineTransform::makeRotation(-std::numbers::pi / 2));
  // Set again after the turn: a 400 by 800 table turned a quarter would cover 800 by 400, and this
  // makes it fill the screen.
  table_->setFrame({0, 0, screen.width(), screen.height()});
  table_->setPagingEnabled(true);
  table_->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
  table_->setBackgroundColor(ui::Color::clear());
  table_->setShowsVerticalScrollIndicator(false);
  table_->setDataSource(std::static_pointer_cast<ui::TableViewDataSource>(self));
  table_->setDelegate(std::static_pointer_cast<ui::TableViewDelegate>(self));
  imageIndex_ = initialIndex_;

  blackMask_ = std::make_shared<ui::View>(screen);
  blackMask_->setBackgroundColor(ui::Color::black());
  // Starts invisible; the first page's opening animation fades it in. It is added before the
  // table, so the pages lie over it.
  blackMask_->setAlpha(0);
  blackMask_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  root->addSubview(blackMask_);
  root->addSubview(table_);

  controlView_ = KRFullImageViewerControlView::create();
  // Called after the panel exists so that the panel receives the count too.
  const int count = pageCount();
  // The index counts from 0 and the label from 1: start index 2 of 9 pages reads "3/9". A single
  // page shows no counter.
  controlView_->counterLabel()->setText(count == 1 ? QString()
                                                   : QStringLiteral("%1/%2").arg(initialIndex_ + 1).arg(count));
  root->addSubview(controlView_);
  table_->reloadData();
  // Pages advance along the table's own y axis, one screen width each: index 2 on a 400-point
  // screen starts at offset 800.
  table_->setContentOffset({0, initialIndex_ * screen.width()});
}

void KRFullImageViewer::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  const std::weak_ptr<KRFullImageViewer> weakSelf = std::static_pointer_cast<KRFullImageViewer>(sharedController());
  // The block holds the viewer weakly, so the registration does not keep it alive; the destructor
  // takes the registration back.
  refreshObserver_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kRefreshNotification, [weakSelf](const fnd::Notification& n) {
        const auto self = weakSelf.lock();
        if (self && NSNotification_KRNotification::operation(n) == KRRefreshOperationReload) self->reloadData();
      });
  // Decided once per viewer: the guide is a candidate only if it had not been shown when this view
  // loaded.
  guidePrepared_ = !fnd::UserDefaults::standardUserDefaults()->boolForKey(kGuideShownKey);
  fnd::DispatchQueue::mainQueue()->after(0.2, [] { ui::StatusBar::shared().setHidden(true, ui::StatusBarAnimation::Fade); });
  if (const auto d = delegate()) d->imageViewerDidOpen(*this);
}

void KRFullImageViewer::viewDidAppear(bool animated) {
  KRBaseViewController::viewDidAppear(animated);
  // The key is read again because the guide may have been shown since this view loaded.
  if (!guidePrepared_ || fnd::UserDefaults::standardUserDefaults()->boolForKey(kGuideShownKey)) return;
  const std::weak_ptr<KRFullImageViewer> weakSelf = std::static_pointer_cast<KRFullImageViewer>(sharedController());
  fnd::DispatchQueue::mainQueue()->after(0.2, [weakSelf] {
    if (const auto self = weakSelf.lock()) self->showGuide();
  });
}

// Builds the first-use overlay and puts it in the key window, above the viewer's own view. Its
// recognizers capture the overlay and the table weakly, since the overlay owns the recognizers and
// a strong capture would form a cycle.
void KRFullImageViewer::showGuide() {
  const ui::Rect screen = ui::Screen::mainScreen().bounds();
  guide_ = std::make_shared<ui::View>(screen);
  guide_->setBackgroundColor(ui::Color::colorWithWhite(0, 0.8));
  auto picture = std::make_shared<ui::ImageView>(ui::Image::named(QStringLiteral("guide_omela_return")));
  picture->setFrame({(screen.width() - 177) / 2, (screen.height() - 172) / 2, 177, 172});
  guide_->addSubview(picture);
  // The overlay goes away on the first tap, which closes nothing. A swipe over it turns the picture as it would
  // without it: the pages follow the finger while the overlay fades at once.
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  const std::weak_ptr<ui::View> weakGuide = guide_;
  tap->addTarget(weakGuide, [weakGuide](ui::GestureRecognizer&) {
    if (const auto g = weakGuide.lock()) g->removeFromSuperview();
  });
  guide_->addGestureRecognizer(tap);
  const std::weak_ptr<ui::TableView> weakTable = table_;
  auto pan = std::make_shared<ui::PanGestureRecognizer>();
  // The translation is counted from the start of the swipe, while the table is moved step by step.
  // Translations of 10, 25 and 40 become steps of 10, 15 and 15; the shared point carries the last
  // one between calls.
  const auto last = std::make_shared<ui::Point>();
  pan->addTarget(weakGuide, [weakGuide, weakTable, last](ui::GestureRecognizer& r) {
    auto& swipe = static_cast<ui::PanGestureRecognizer&>(r);
    const auto guide = weakGuide.lock();
    const auto table = weakTable.lock();
    if (!guide) return;
    // The table is turned a quarter: the finger's way in its own terms.
    const ui::Point moved = table ? swipe.translationInView(table.get()) : ui::Point();
    switch (swipe.state()) {
      case ui::GestureRecognizerState::Began:
        // Made transparent rather than removed, because the recognizer following this swipe
        // belongs to it; it is removed when the swipe ends.
        guide->setAlpha(0);
        *last = ui::Point();
        if (table) table->beginDragging();
        // The distance covered before recognition is applied at once by the Changed branch.
        [[fallthrough]];
      case ui::GestureRecognizerState::Changed:
        if (table) table->dragBy(moved - *last);
        *last = moved;
        break;
      case ui::GestureRecognizerState::Ended:
      case ui::GestureRecognizerState::Cancelled:
      case ui::GestureRecognizerState::Failed: {
        if (table) {
          table->dragBy(moved - *last);
          // A cancelled or failed swipe ends with no velocity, so it does not fling the pages.
          const ui::Point v = swipe.state() == ui::GestureRecognizerState::Ended
                                  ? swipe.velocityInView(table.get())
                                  : ui::Point();
          // The content offset grows against the finger's direction, hence the reversed signs.
          table->endDragging({-v.x, -v.y});
        }
        guide->removeFromSuperview();
        break;
      }
      default:
        break;
    }
  });
  guide_->addGestureRecognizer(pan);
  if (const auto window = ui::Window::keyWindow()) window->addSubview(guide_);
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  // Recorded when the overlay is put up, not when it is tapped away, so closing the viewer early
  // does not bring it back next time.
  defaults->setBool(true, kGuideShownKey);
  defaults->synchronize();
}

void KRFullImageViewer::viewWillDisappear(bool animated) {
  KRBaseViewController::viewWillDisappear(animated);
  // Reports the page last made current, which lets the delegate follow the series to where the
  // user left it.
  if (const auto d = delegate()) d->imageViewerDismissAtIndex(*this, imageIndex_);
}

void KRFullImageViewer::presentFromRootViewController() {
  const auto window = ui::Window::keyWindow();
  if (window && window->rootViewController()) presentFromViewController(window->rootViewController());
}

void KRFullImageViewer::presentFromViewController(const std::shared_ptr<ui::ViewController>& controller) {
  // Set before view() is called below: loading the view creates cells and asks for row sizes, and
  // both use this controller.
  root_ = controller;
  const auto windows = ui::Window::windows();
  const auto window = windows.empty() ? ui::Window::keyWindow() : windows.front();
  if (!controller || !window) return;
  // A series that has no page for the tapped picture (emptied or changed under the tap) opens nothing: the viewer
  // would lie over the window with no page to close it by.
  if (initialIndex_ < 0 || pageCount() <= initialIndex_) return;
  const auto self = sharedController();
  // The containment order is add the child, insert its view, then report the move; view() triggers
  // loadView at this point if it has not run.
  controller->addChildViewController(self);
  window->addSubview(view());
  didMoveToParentViewController(controller);
}

// Closes from the viewer's side. With a current cell the closing is animated and the cell runs the
// completion at its end; without one, the viewer leaves at once, the sender is made visible again
// and the completion runs here.
void KRFullImageViewer::dismissViewControllerWithCompletion(std::function<void()> completion) {
  const auto cell = currentCell();
  if (!cell) {
    removeFromScreen();
    if (sender_) sender_->setAlpha(1);
    if (completion) completion();
    return;
  }
  cell->setUserInteractionEnabled(false);
  // Out of the table at once, so paging cannot reuse it while it closes.
  const ui::Rect inWindow = cell->convertRectToView(cell->bounds(), nullptr);
  cell->removeFromSuperview();
  // The quarter turn cancelled the table's own turn. Directly in the upright view it would lay the
  // picture on its side.
  cell->setTransform(ui::AffineTransform());
  cell->setFrame(inWindow);
  view()->addSubview(cell);
  cell->dismissViewControllerWithCompletion(std::move(completion));
}

void KRFullImageViewer::removeFromScreen() {
  // The guide sits in the window, not in the viewer's view, so removing that view would leave it
  // behind.
  if (guide_) guide_->removeFromSuperview();
  // Asking for view() on an unloaded viewer would build the whole screen just to remove it.
  if (isViewLoaded()) view()->removeFromSuperview();
  removeFromParentViewController();
}

// Refreshes the series after its source changed. pageCount() also renews the panel's count, and
// relocateCell afterwards brings the counter and current index in line with the page on show.
void KRFullImageViewer::reloadData() {
  if (!table_) return;
  if (pageCount() == 0) {
    // Every picture went away: nothing is left to show or to close by.
    dismissViewControllerWithCompletion({});
    return;
  }
  table_->reloadData();
  relocateCell();
}

// Relies on the count last stored by pageCount(), so that must have run since the series changed;
// relocateCell does this just before.
void KRFullImageViewer::updateCounter(int index) {
  if (!controlView_) return;
  controlView_->counterLabel()->setText(controlView_->count == 1
                                            ? QString()
                                            : QStringLiteral("%1/%2").arg(index + 1).arg(controlView_->count));
}

void KRFullImageViewer::relocateCell() {
  if (!table_) return;
  const int width = static_cast<int>(ui::Screen::mainScreen().bounds().width());
  // The offset along the paging axis divided by the page width: 800 / 400 is page 2. A zero width
  // gives page 0 instead of a division by zero.
  const int index = width > 0 ? static_cast<int>(table_->contentOffset().y) / width : 0;
  // Resting on the last page asks the delegate for more; a one-page series therefore asks each
  // time it settles.
  if (pageCount() == index + 1) {
    if (const auto d = delegate()) d->imageViewerLoadMoreData(*this);
  }
  updateCounter(index);
  // cellForRowAtIndexPath moves imageIndex_ to whichever row it last prepared, and that row also
  // wrote its caption to the shared panel. When the table rests on another page, that page is
  // configured again so the panel and its buttons belong to it.
  if (index != imageIndex_) {
    imageIndex_ = index;
    if (const auto cell = currentCell()) configure(*cell, index);
  }
}

void KRFullImageViewer::scrollViewDidEndDecelerating(ui::ScrollView&) { relocateCell(); }

int KRFullImageViewer::numberOfRowsInSection(ui::TableView&, int) { return pageCount(); }

std::optional<double> KRFullImageViewer::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  const auto root = rootViewController();
  // A row's height is the page's width, because the table is turned.
  return root && root->isViewLoaded() ? root->view()->bounds().width() : ui::Screen::mainScreen().bounds().width();
}

ui::TableViewCell::Ptr KRFullImageViewer::cellForRowAtIndexPath(ui::TableView& tableView,
                                                               const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KRFullImageViewerCell>(tableView.dequeueReusableCellWithIdentifier(kCellIdentifier));
  const auto self = std::static_pointer_cast<KRFullImageViewer>(sharedController());
  if (!cell) {
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    cell = KRFullImageViewerCell::create(kCellIdentifier);
    // Turns the content upright again inside the turned table.
    cell->setTransform(ui::AffineTransform::makeRotation(std::numbers::pi / 2));
    cell->setFrame({0, 0, screen.width(), screen.height()});
    // These links are the same for the whole series, so they are set on creation and survive
    // reuse; the picture, index and caption change with each row in configure.
    cell->originalFrameRelativeToScreen = originalFrame_;
    cell->viewController = self;
    cell->delegate = std::static_pointer_cast<KRFullImageViewerCellDelegate>(self);
    cell->blackMask = blackMask_;
    cell->imageIndex = imageIndex_;
    cell->rootViewController = root_;
    cell->senderView = sender_;
    if (sender_) cell->superView = sender_->superview();
    cell->controlView = controlView_;
    cell->initialIndex = initialIndex_;
    cell->loadAllRequiredViews();
  }
  // Set as rows are prepared, which can be before the page is the one at rest; relocateCell
  // corrects it.
  imageIndex_ = indexPath.row;
  configure(*cell, indexPath.row);
  return cell;
}

// Fills a cell for one page. Without a data source the index is ignored: the single URL is used,
// with the sender's current image as placeholder and no caption.
void KRFullImageViewer::configure(KRFullImageViewerCell& cell, int index) {
  if (const auto source = imageDatasource()) {
    cell.setImageURL(source->imageURLAtIndex(index, *this), source->imageDefaultAtIndex(index, *this), index,
                     source->captionAtIndex(index, *this));
  } else {
    cell.setImageURL(imageURL_, sender_ ? sender_->image() : nullptr, 0, std::nullopt);
  }
}

void KRFullImageViewer::noteButtonDidClickedFullImageViewerCell(KRFullImageViewerCell&) {
  // Passes on the viewer's current index rather than the cell's own.
  if (const auto d = delegate()) d->imageViewerNoteButtonDidClicked(*this, imageIndex_);
}

void KRFullImageViewer::fullImageViewerCellSaveImageButtonDidClicked(KRFullImageViewerCell&,
                                                                     const std::shared_ptr<ui::ImageView>& imageView) {
  KRToast::showStatusWithString(QStringLiteral("保存中..."));
  // The result block captures nothing of the viewer, so its toast appears even if the viewer has
  // closed meanwhile. A page without an image view passes a null image.
  KRPhotoRollSaver::saveImageToRoll(imageView ? imageView->image() : nullptr,
                                    [](const std::shared_ptr<ui::Asset>&, const std::optional<fnd::Error>& error) {
                                      if (error) {
                                        KRToast::showErrorWithString(QStringLiteral("保存失败"));
                                        return;
                                      }
                                      KRLOG(1, "UI", QStringLiteral("image save to album"));
                                      KRToast::showSuccessWithString(QStringLiteral("保存成功"));
                                    });
}
