/*
 * Runs the photo result screen from its construction to the finished image. The factory prepares
 * the filters and the crop overlay, loading the view adds the strip and the bars, and each
 * appearance applies the forced square if it is set. Views are built on first request and kept, so
 * the settings they read count at that moment. Picking a filter replaces the shown picture and
 * leaves the source image unfiltered; saving starts from that source, crops it in crop mode,
 * filters the result and hands it to the delegate. View state is read on the main queue, while the
 * crop itself runs on a global one.
 */
#include "Libraries/KRCamera/KRCameraSegueViewController.h"

#include "Libraries/KRCamera/GrayscaleContrastFilter.h"
#include "Libraries/KRCamera/KRCameraStrings.h"

#include "Classes/shell/helpers/UIImage+TintColor.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

namespace {

// A tone curve, or the image unchanged when its curve file cannot be read.
KRImageFilter::Ptr curve(const QString& name) {
  if (auto filter = KRToneCurveFilter::named(name)) return filter;
  return std::make_shared<KRPassThroughFilter>();
}

ui::Image::Ptr tinted(const QString& name, const ui::Color& color) {
  const ui::Image::Ptr picture = ui::Image::named(name);
  return picture != nullptr ? UIImage_TintColor::tintImageWithColor(*picture, color) : nullptr;
}

}  // namespace

KRCameraSegueViewController::Ptr KRCameraSegueViewController::initWithImage(const ui::Image::Ptr& image,
                                                                           const ui::Image::Ptr& thumb,
                                                                           KRCameraSegueConfigureBlock settingBlock) {
  Ptr screen(new KRCameraSegueViewController());
  // The group holds the tone curve first and the vignette second.
  auto lomo = std::make_shared<KRFilterGroup>();
  lomo->addFilter(curve(QStringLiteral("Vignette")));
  lomo->addFilter(std::make_shared<KRVignetteFilter>());
  auto contrast = std::make_shared<GrayscaleContrastFilter>();
  contrast->setIntensity(1.5);
  screen->configure_ = std::move(settingBlock);
  // A title's index is its row in the strip and its key in filterMapping_ below, so both must keep
  // the same ten entries in the same order.
  screen->filtersList_ = {QString(), QStringLiteral("怀旧"), QStringLiteral("暖阳"), QStringLiteral("褪色"),
                          QStringLiteral("冷光"), QStringLiteral("唯美"), QStringLiteral("浮光掠影"),
                          QStringLiteral("粉妆"), QStringLiteral("黑白"), QStringLiteral("LOMO")};
  screen->filterMapping_ = {
      {0, std::make_shared<KRPassThroughFilter>()},
      {1, curve(QStringLiteral("1977"))},
      {2, curve(QStringLiteral("amaro"))},
      {3, std::make_shared<KRGrayscaleFilter>()},
      {4, curve(QStringLiteral("Hudson"))},
      {5, curve(QStringLiteral("mayfair"))},
      {6, curve(QStringLiteral("Nashville"))},
      {7, curve(QStringLiteral("Valencia"))},
      {8, contrast},
      {9, lomo},
  };
  screen->setSourceImage(image);
  screen->setPreviewImage(thumb);
  screen->setMinimumScale(0.2);
  screen->setMaximumScale(10.0);
  const ui::Rect bounds = ui::Screen::mainScreen().bounds();
  // The crop area lies between the 64-point top bar and the 40-point bottom bar: on a 320 by 568
  // screen it is 464 high from y = 64. It is made here, before the view loads, because pFrame and
  // lFrame read its frame.
  screen->cropView_ = KRCameraCropView::create({0, 64, bounds.width(), bounds.height() - 64 - 40});
  screen->cropView_->setHidden(true);
  screen->setFrameView(screen->cropView_);
  return screen;
}

// An unknown row gets the filter of row 0. Key 0 must therefore stay in the map, or at(0) throws.
KRImageFilter::Ptr KRCameraSegueViewController::filterForRow(int row) const {
  const auto it = filterMapping_.find(row);
  return it != filterMapping_.end() ? it->second : filterMapping_.at(0);
}

ui::Rect KRCameraSegueViewController::pFrame() const {
  const ui::Rect f = cropView_->frame();
  // The 360 is the square's 320 plus the 40 of the bottom bar, which puts the square 20 points
  // above the middle. In a crop view 464 high, y is 52, the same place clickedButtonAtIndex
  // computes for the square.
  return {(f.width() - 320) / 2, (f.height() - 360) / 2, 320, 320};
}

ui::Rect KRCameraSegueViewController::lFrame() const {
  const ui::Rect f = cropView_->frame();
  // This one is centred exactly: y is 112 in a crop view 464 high. Choosing 4:3 from the sheet
  // gives the same size at y = 92, because that path also counts the bottom bar.
  return {(f.width() - 320) / 2, (f.height() - 240) / 2, 320, 240};
}

void KRCameraSegueViewController::viewDidLoad() {
  KRCameraBaseCropViewController::viewDidLoad();
  view()->setUserInteractionEnabled(true);
  view()->setBackgroundColor(ui::Color::black());
  const ui::Image::Ptr& preview = previewImage();
  // A landscape preview starts with the 320 by 240 frame; a portrait, a square or a missing one
  // starts with the 320 square.
  const bool wide = preview != nullptr && preview->size().width > preview->size().height;
  setCropRect(wide ? lFrame() : pFrame());
  view()->addSubview(filtersView());
  view()->addSubview(navigationBar());
  view()->addSubview(bottomBar());
  view()->setClipsToBounds(true);
  // The block runs last, when the strip and both bars exist and can be changed. A square forced by
  // the block still takes effect, since viewWillAppear reads the flag afterwards.
  if (configure_) configure_(*this);
}

void KRCameraSegueViewController::viewWillAppear(bool animated) {
  KRCameraBaseCropViewController::viewWillAppear(animated);
  if (forceQuadCrop_) {
    // A square-only caller never gets the whole picture: the crop icon goes, so crop mode stays on.
    if (cropButton_ != nullptr) cropButton_->setHidden(true);
    setCropMode(true);
    setCropRect(pFrame());
    reset(true);
  }
  // The crop mode can be set without a tap on the button, so the icon is brought into line here.
  // The field is read instead of the accessor, which would build a button that a forced square may
  // have left out.
  if (cropMode_ && cropButton_ != nullptr) cropButton_->setSelected(true);
}

void KRCameraSegueViewController::setCropMode(bool on) {
  cropMode_ = on;
  cropView_->setHidden(!on);
  // The strip and the aspect bar share the bottom of the screen, so one hides as the other shows.
  // With a forced square neither is touched: the strip stays usable during the crop and the bar
  // keeps the hidden state it was built with.
  if (!forceQuadCrop_) {
    bottomBar()->setHidden(!on);
    filtersView()->setHidden(on);
  }
}

const std::shared_ptr<KRCameraFiltersView>& KRCameraSegueViewController::filtersView() {
  if (filtersView_ == nullptr) {
    const ui::Rect b = view()->bounds();
    filtersView_ = std::make_shared<KRCameraFiltersView>(ui::Rect(0, b.height() - 90, b.width(), 90),
                                                         KRCameraFiltersView::filterLayout());
    filtersView_->registerClass([] { return KRCameraFilterCell::create({0, 0, 75, 90}); }, kFilterCellIdentifier);
    // The strip asks this screen for its cells and sizes. The casts start from shared_from_this,
    // so the screen must already belong to a shared_ptr.
    filtersView_->setDataSource(std::dynamic_pointer_cast<ui::CollectionViewDataSource>(shared_from_this()));
    filtersView_->setDelegate(std::dynamic_pointer_cast<ui::CollectionViewDelegate>(shared_from_this()));
  }
  return filtersView_;
}

// The colour is taken from tint_ now; a later change of the tint does not recolour the button.
std::shared_ptr<ui::Button> KRCameraSegueViewController::baseButton(const QString& title) {
  auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  button->setBackgroundColor(ui::Color::clear());
  button->setTitle(title, ui::ControlStateNormal);
  button->setTitleColor(tint_, ui::ControlStateNormal);
  button->titleLabel()->setFont(ui::Font::systemFontOfSize(20));
  return button;
}

const std::shared_ptr<ui::Button>& KRCameraSegueViewController::useButton() {
  if (useButton_ == nullptr) {
    useButton_ = baseButton(KRCameraText(QStringLiteral("button.use")).toUpper());
    useButton_->sizeToFit();
    // The fitted width is read before the frame is replaced. A title 44 wide in a 320-point view
    // gives a button 64 wide at x = 256, flush with the right edge.
    const double w = useButton_->frame().width();
    useButton_->setFrame({view()->bounds().width() - (w + 20), 0, w + 20, 60});
    // The handler captures a plain this, so the button, which the screen owns, does not own the
    // screen in return.
    useButton_->addTarget(weak_from_this(), [this](ui::Control&) { saveImage(); }, ui::ControlEventTouchUpInside);
  }
  return useButton_;
}

const std::shared_ptr<ui::Button>& KRCameraSegueViewController::retakeButton() {
  if (retakeButton_ == nullptr) {
    retakeButton_ = baseButton(KRCameraText(QStringLiteral("button.retake")).toUpper());
    retakeButton_->sizeToFit();
    retakeButton_->setFrame({0, 0, retakeButton_->frame().width() + 20, 60});
    retakeButton_->addTarget(weak_from_this(), [this](ui::Control&) { retakeImage(); }, ui::ControlEventTouchUpInside);
  }
  return retakeButton_;
}

const std::shared_ptr<ui::Button>& KRCameraSegueViewController::cropButton() {
  if (cropButton_ == nullptr) {
    cropButton_ = std::make_shared<ui::Button>(ui::Rect(view()->bounds().midX() - 15, 15, 30, 30), ui::ButtonType::Custom);
    cropButton_->setBackgroundColor(ui::Color::clear());
    cropButton_->setImage(tinted(QStringLiteral("Crop"), tint_), ui::ControlStateNormal);
    // The selected state alone switches the icon's colour; cropModeAction and viewWillAppear set
    // it.
    cropButton_->setImage(tinted(QStringLiteral("Crop"), selectedTint_), ui::ControlStateSelected);
    cropButton_->addTarget(weak_from_this(),
                           [this](ui::Control& sender) { cropModeAction(static_cast<ui::Button&>(sender)); },
                           ui::ControlEventTouchUpInside);
  }
  return cropButton_;
}

const ui::View::Ptr& KRCameraSegueViewController::navigationBar() {
  if (navigationBar_ == nullptr) {
    navigationBar_ = std::make_shared<ui::View>(ui::Rect(0, 0, ui::Screen::mainScreen().bounds().width(), 64));
    navigationBar_->setBackgroundColor(ui::Color::black());
    navigationBar_->setUserInteractionEnabled(true);
    navigationBar_->addSubview(useButton());
    navigationBar_->addSubview(retakeButton());
    // With the square already forced, the crop button is not built here and cropButton_ can stay
    // null.
    if (!forceQuadCrop_) navigationBar_->addSubview(cropButton());
  }
  return navigationBar_;
}

const ui::View::Ptr& KRCameraSegueViewController::bottomBar() {
  if (bottomBar_ == nullptr) {
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    bottomBar_ = std::make_shared<ui::View>(ui::Rect(0, screen.height() - 40, screen.width(), 40));
    bottomBar_->setBackgroundColor(ui::Color::black());
    // Hidden at first to match cropMode_, which starts false; setCropMode shows it.
    bottomBar_->setHidden(true);
    if (!forceQuadCrop_) {
      auto aspect = std::make_shared<ui::Button>(bottomBar_->bounds(), ui::ButtonType::Custom);
      aspect->setBackgroundColor(ui::Color::clear());
      aspect->setTitle(KRCameraText(QStringLiteral("cropmode.title")), ui::ControlStateNormal);
      aspect->setTitleColor(tint_, ui::ControlStateNormal);
      aspect->addTarget(weak_from_this(), [this](ui::Control&) { openActionsheet(); }, ui::ControlEventTouchUpInside);
      bottomBar_->addSubview(aspect);
    }
  }
  return bottomBar_;
}

const std::shared_ptr<KRCameraLoadingView>& KRCameraSegueViewController::loadingView() {
  if (loadingView_ == nullptr) {
    const ui::Point c = view()->bounds().center();
    loadingView_ = KRCameraLoadingView::create({c.x - 50, c.y - 50, 100, 100});
  }
  return loadingView_;
}

void KRCameraSegueViewController::cropModeAction(ui::Button& button) {
  if (forceQuadCrop_) return;
  // The button's own selected state is flipped first and then decides the mode and the frame:
  // square on entering, 320 by 240 on leaving. The reset follows the new crop rectangle.
  button.setSelected(!button.isSelected());
  setCropMode(button.isSelected());
  setCropRect(button.isSelected() ? pFrame() : lFrame());
  reset(true);
}

void KRCameraSegueViewController::openActionsheet() {
  // The choices must stay in the order of kCropHeights, since the tapped index is used directly to
  // look up the height.
  auto sheet = std::make_shared<ui::ActionSheet>(
      QString(), KRCameraText(QStringLiteral("general.button.cancel")), QString(),
      QStringList{KRCameraText(QStringLiteral("cropmode.square")), QStringLiteral("3:2"), QStringLiteral("4:3"),
                  QStringLiteral("5:3"), QStringLiteral("16:9")});
  sheet->setDelegate(std::dynamic_pointer_cast<ui::ActionSheetDelegate>(shared_from_this()));
  sheet->showInView(view());
}

void KRCameraSegueViewController::clickedButtonAtIndex(ui::ActionSheet& sheet, int buttonIndex) {
  // Cancel and an index outside the height table leave the crop as it was.
  if (buttonIndex == sheet.cancelButtonIndex() || buttonIndex < 0 || buttonIndex >= int(kCropHeights.size())) return;
  const double h = kCropHeights[std::size_t(buttonIndex)];
  const ui::Rect f = cropView_->frame();
  // The bar's height is added to the crop's before centring, which lifts the crop by half the bar.
  // For 16:9 in a crop view 464 high, y is (464 - (40 + 180)) / 2 = 122.
  setCropRect({(f.width() - 320) / 2, (f.height() - (bottomBar()->frame().height() + h)) / 2, 320, h});
  reset(true);
}

int KRCameraSegueViewController::numberOfItemsInSection(ui::CollectionView&, int) {
  return int(filtersList_.size());
}

ui::CollectionViewCell::Ptr KRCameraSegueViewController::cellForItemAtIndexPath(ui::CollectionView& view,
                                                                               const ui::IndexPath& path) {
  auto cell = std::dynamic_pointer_cast<KRCameraFilterCell>(
      view.dequeueReusableCellWithReuseIdentifier(kFilterCellIdentifier, path));
  if (cell == nullptr) return nullptr;
  const int row = path.item();
  // The filter runs on the preview image whenever a cell is filled, so a reload of the strip
  // filters again for the cells it asks for.
  cell->imageView()->setImage(filterForRow(row)->imageByFilteringImage(previewImage()));
  cell->imageView()->setContentMode(ui::ContentMode::ScaleAspectFit);
  cell->label()->setText(filtersList_.value(row).toUpper());
  // Until a filter is picked, row 0 counts as chosen and carries the border, in line with what
  // finish applies.
  const int chosen = selectedFilter_ ? selectedFilter_->item() : 0;
  cell->imageView()->layer()->setBorderWidth(row == chosen ? 1 : 0);
  return cell;
}

std::optional<ui::Size> KRCameraSegueViewController::sizeForItemAtIndexPath(ui::CollectionView&,
                                                                           ui::CollectionViewLayout&,
                                                                           const ui::IndexPath&) {
  return ui::Size(75, 90);
}

void KRCameraSegueViewController::didSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& path) {
  view()->addSubview(loadingView());
  selectedFilter_ = path;
  // The reload moves the border to the new row.
  filtersView()->reloadData();
  // Queued, so the spinner is drawn before the filtering starts.
  fnd::DispatchQueue::mainQueue()->async(weak_from_this(), [this, row = path.item()] {
    // Filtering starts from the source image, not from the picture on screen, so successive
    // choices do not pile up.
    const ui::Image::Ptr filtered = filterForRow(row)->imageByFilteringImage(sourceImage());
    loadingView()->removeFromSuperview();
    if (const auto image = imageView()) image->setImage(filtered);
  });
}

void KRCameraSegueViewController::finish(const ui::Image::Ptr& image) {
  // The choice is read when the image is ready, so a filter picked while the crop was running is
  // the one applied.
  const int row = selectedFilter_ ? selectedFilter_->item() : 0;
  const ui::Image::Ptr filtered = filterForRow(row)->imageByFilteringImage(image);
  if (const auto d = delegate()) d->camera(*this, filtered, metadata_);
}

void KRCameraSegueViewController::saveImage() {
  if (delegate() == nullptr || sourceImage() == nullptr) return;
  // Outside crop mode the whole source goes on, whatever zoom or position the user gave the view.
  if (!cropMode_) {
    finish(sourceImage());
    return;
  }
  const auto image = imageView();
  if (image == nullptr) return;
  // Everything the crop needs is copied here on the main queue, because the background block must
  // not touch the views or the screen's fields.
  const ui::AffineTransform transform = image->transform();
  const QImage bitmap = sourceImage()->cgImage();
  const ui::Size size = sourceImage()->size();
  const ui::ImageOrientation orientation = sourceImage()->imageOrientation();
  // Without a positive output width the source's own width is used.
  const double width = outputWidth() > 0 ? outputWidth() : size.width;
  const ui::Rect crop = cropRect();
  const ui::Size viewSize = image->bounds().size;
  const std::weak_ptr<KRCameraSegueViewController> weak =
      std::static_pointer_cast<KRCameraSegueViewController>(shared_from_this());
  fnd::DispatchQueue::globalQueue()->async([transform, bitmap, size, orientation, width, crop, viewSize, weak] {
    QImage cropped = newTransformedImage(transform, bitmap, size, orientation, width, crop, viewSize);
    fnd::DispatchQueue::mainQueue()->async([weak, cropped = std::move(cropped)] {
      // The weak pointer is locked back on the main queue; if the screen has gone by then, the
      // cropped image is dropped.
      if (const auto self = weak.lock()) self->finish(ui::Image::make(cropped));
    });
  });
}

void KRCameraSegueViewController::retakeImage() {
  const auto nav = navigationController();
  // As the only controller in its stack the screen cannot be popped, so the whole navigation
  // controller is dismissed and the status bar, hidden by this screen, comes back.
  if (nav != nullptr && nav->viewControllers().size() == 1) {
    nav->dismissViewControllerAnimated(true);
    ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
    return;
  }
  if (nav != nullptr) nav->popViewControllerAnimated(true);
  // Dropping both images frees their hold on the photo once the screen has been popped.
  setSourceImage(nullptr);
  setPreviewImage(nullptr);
}
