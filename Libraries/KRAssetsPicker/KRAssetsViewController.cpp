/*
 * Runs the photo grid of the picker: it reads an album into a list, shows it behind a camera tile
 * and turns taps into picks. Each appearance reads the album again, and the tiles and the footer
 * are filled from the result. A tap is first judged in shouldSelectItemAtIndexPath, which handles
 * the camera, crop and single modes on the spot and lets only the remaining picks become grid
 * selections. Those selections are mirrored in the strip, which in turn restores them when tiles
 * are bound again. Results leave through the picker's delegate, and the small delegate classes
 * carry camera and crop results back by weak pointers.
 */
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/shell/helpers/ALAsset+Extension.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsGridLayout.h"
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsSupplementaryView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewCell.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"

#include "Platform/Foundation/Device.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <algorithm>

namespace {

// Four tiles in a row take 4 * 78 + 3 * 2 = 318 points. The footer's width is left at 0 because a
// vertically scrolling flow layout uses only its height.
std::shared_ptr<ui::CollectionViewFlowLayout> gridLayout() {
  auto layout = std::make_shared<KRAssetsGridLayout>();
  layout->setItemSize({KRAssetsViewCell::kSide, KRAssetsViewCell::kSide});
  layout->setSectionInset({9, 0, 0, 0});
  layout->setMinimumInteritemSpacing(2);
  layout->setMinimumLineSpacing(2);
  layout->setFooterReferenceSize({0, 44});
  return layout;
}

// A grid without a strip counts as having nothing chosen.
int stripCount(const std::shared_ptr<KRAssetsSelectedAssetsView>& strip) {
  return strip ? static_cast<int>(strip->assets().size()) : 0;
}

}  // namespace

KRAssetsViewController::KRAssetsViewController(const std::optional<KRAssetList>& assets)
    : KRCollectionViewController(gridLayout()) {
  setEdgesForExtendedLayout(ui::RectEdgeNone);
  // An empty list still brings a strip; only a missing one leaves the grid without it.
  if (assets) {
    // One of the two strip heights subtracted is the strip itself, the other equals the bar above
    // the view. On a 480-point screen the strip starts at 480 - 128 = 352 and ends at 416, the
    // bottom edge of a view that is 480 - 64 points high.
    const ui::Rect screen = ui::Screen::mainScreen().bounds();
    // The view starts below the 64-point bar.
    strip_ = KRAssetsSelectedAssetsView::create(
        {0, screen.height() - 2 * kStripHeight, screen.width(), kStripHeight});
    strip_->setAssets(*assets);
  }
}

// Null while the grid is not inside a navigation controller, or is inside one of another kind;
// callers have to test it.
std::shared_ptr<KRAssetsPickerController> KRAssetsViewController::picker() const {
  return std::dynamic_pointer_cast<KRAssetsPickerController>(navigationController());
}

void KRAssetsViewController::viewDidLoad() {
  KRCollectionViewController::viewDidLoad();
  const auto& grid = collectionView();
  grid->setAllowsMultipleSelection(true);
  // Both registrations have to precede the first dequeue with these identifiers.
  grid->registerClass([] { return std::make_shared<KRAssetsViewCell>(); }, kCellIdentifier);
  grid->registerClassForSupplementaryViewOfKind([] { return std::make_shared<KRAssetsSupplementaryView>(); },
                                                ui::CollectionElementKindSectionFooter, kFooterIdentifier);
  const auto& skin = *KRSkinManager::shareInstance();
  grid->setBackgroundColor(skin.colorWithKey(QStringLiteral("kMainBackgroundColor")));
  grid->setShowsVerticalScrollIndicator(false);
  // The strip lies over the lower end of the grid, so the bottom inset lets the last row and the
  // footer scroll clear of it.
  if (strip_) {
    ui::EdgeInsets inset = grid->contentInset();
    inset.left = 0;
    inset.right = 0;
    inset.bottom = kStripHeight;
    grid->setContentInset(inset);
    view()->addSubview(strip_);
  }
}

void KRAssetsViewController::viewWillAppear(bool animated) {
  KRCollectionViewController::viewWillAppear(animated);
  if (!navigationItem()->leftBarButtonItem()) {
    // Made once the bar has its width, so the items sit at its ends.
    const std::weak_ptr<const void> target = sharedController();
    // The button closures hold a plain pointer: a shared one would make the controller's own
    // navigation item keep the controller alive. The weak target is handed over along with them.
    const auto raw = this;
    const auto nav = KRNavManager::shareInstance();
    navigationItem()->setLeftBarButtonItem(
        nav->createBarButtonItemWithKey(QStringLiteral("kCommonCancelIconImage"), target, [raw] { raw->cancel(); }));
    // A titled button of the factory's kind, so it takes touches like the cancel button beside it.
    const auto albums = nav->createBarButtonItemWitImage(nullptr, target, [raw] { raw->openAlbums(); });
    if (const auto button = std::dynamic_pointer_cast<ui::Button>(albums->customView())) {
      button->setTitle(QStringLiteral("相册"), ui::ControlStateNormal);
      button->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
      button->setFrame({0, 0, 44, 30});
    }
    navigationItem()->setRightBarButtonItem(albums);
    if (const auto stack = navigationController()) stack->navigationBar()->setNeedsLayout();
  }
  // The picker is found through the navigation controller, which the constructor does not have
  // yet, so its high-definition setting is fetched here.
  if (const auto p = picker(); p && strip_) strip_->setShowHDImageButton(p->showHDButton());
  if (strip_) strip_->refreshDoneTitle();
}

void KRAssetsViewController::viewDidAppear(bool animated) {
  KRCollectionViewController::viewDidAppear(animated);
  // Runs at every appearance, so a return from another screen picks up changes in the album.
  setupAssets();
}

void KRAssetsViewController::setupAssets() {
  if (!group_) return;
  setTitle(group_->name());
  // The counts and the list are cleared together, since a repeated read would otherwise add the
  // album to itself.
  photos_ = 0;
  videos_ = 0;
  assets_.clear();
  // The reversal below works on the finished list, so this depends on the enumeration being
  // complete when the call returns.
  group_->enumerateAssetsUsingBlock([this](const std::shared_ptr<ui::Asset>& asset, int, bool&) {
    if (!asset) return;
    assets_.push_back(asset);
    // Whatever is not a photo is counted as a video, so the two counts add up to the size of the
    // list.
    if (asset->type() == ui::AssetType::Photo) {
      ++photos_;
    } else {
      ++videos_;
    }
  });
  // The group runs oldest first; turned once at the end rather than inserting each at the front.
  std::reverse(assets_.begin(), assets_.end());
  if (!assets_.empty()) collectionView()->reloadData();
}

std::shared_ptr<ui::Asset> KRAssetsViewController::assetAt(const ui::IndexPath& indexPath) const {
  // Item 0 is the camera, so assets are shifted by one: with 5 assets, item 1 gives index 0 and
  // item 5 gives index 4, while items 0 and 6 give null.
  const int index = indexPath.item() - 1;
  if (index < 0 || index >= static_cast<int>(assets_.size())) return nullptr;
  return assets_[static_cast<std::size_t>(index)];
}

int KRAssetsViewController::numberOfItemsInSection(ui::CollectionView&, int) {
  return static_cast<int>(assets_.size()) + 1;
}

ui::CollectionViewCell::Ptr KRAssetsViewController::cellForItemAtIndexPath(ui::CollectionView& grid,
                                                                           const ui::IndexPath& indexPath) {
  auto cell = grid.dequeueReusableCellWithReuseIdentifier(kCellIdentifier, indexPath);
  const auto assetCell = std::dynamic_pointer_cast<KRAssetsViewCell>(cell);
  if (!assetCell) return cell;
  if (indexPath.item() == 0) {
    assetCell->bindImage(KRSkinManager::shareInstance()->imageWithKey(QStringLiteral("kCreateCameraSquareIcon")));
    // A reused tile may still carry the veil of a chosen photo.
    assetCell->setSelected(false);
    return cell;
  }
  const auto asset = assetAt(indexPath);
  if (!asset) return cell;
  assetCell->bind(asset);
  // The choice is restored in both the tile and the grid. Without the grid's own selection, the
  // next tap on this tile would count as a new pick and not as a removal.
  if (strip_ && strip_->containsAsset(*asset)) {
    assetCell->setSelected(true);
    grid.selectItemAtIndexPath(indexPath, false, ui::CollectionViewScrollPositionNone);
  }
  return cell;
}

ui::CollectionReusableView::Ptr KRAssetsViewController::viewForSupplementaryElementOfKind(
    ui::CollectionView& grid, const QString& kind, const ui::IndexPath& indexPath) {
  auto view = grid.dequeueReusableSupplementaryViewOfKind(kind, kFooterIdentifier, indexPath);
  if (const auto footer = std::dynamic_pointer_cast<KRAssetsSupplementaryView>(view)) {
    // The numbers come from the last setupAssets.
    footer->setNumberOfPhotos(photos_, videos_);
  }
  return view;
}

// Decides what a tap means. False is returned not only for a refusal but also when the tap has
// been dealt with here, so that no tile stays selected and didSelectItemAtIndexPath is not called.
bool KRAssetsViewController::shouldSelectItemAtIndexPath(ui::CollectionView&, const ui::IndexPath& indexPath) {
  const auto p = picker();
  if (!p) return false;
  if (indexPath.item() == 0) {
    // A photo from the camera would be one more pick, so a full strip refuses it before the camera
    // opens: with a maximum of 9, nine chosen pictures bring the message and eight do not.
    if (stripCount(strip_) >= p->maximumNumberOfSelection()) {
      KRToast::showErrorWithString(QStringLiteral("图片数量已达上限"));
      return false;
    }
    openCamera();
    return false;
  }
  const auto asset = assetAt(indexPath);
  if (!asset) return false;
  switch (p->mode()) {
    case KRAssetsPickerModeCrop:
      openCrop(asset);
      return false;
    case KRAssetsPickerModeSingle: {
      // The delegate receives the asset while the picker is still up; closing comes after. The
      // strip is not involved in this mode.
      if (const auto d = p->pickerDelegate()) d->assetsPickerControllerDidFinishPickingAssets(*p, {asset});
      p->finishAnimated();
      return false;
    }
    case KRAssetsPickerModeMultiple:
      // The count is taken before the new pick is added, hence the strict comparison: with a
      // maximum of 9, a tap at 8 is accepted and one at 9 is refused.
      return stripCount(strip_) < p->maximumNumberOfSelection();
    default:
      return true;
  }
}

void KRAssetsViewController::didSelectItemAtIndexPath(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
  // The strip follows the grid's selection; the camera item has no asset and so cannot get into
  // it.
  if (const auto asset = assetAt(indexPath); asset && strip_) strip_->addAsset(asset);
  if (const auto cell = grid.cellForItemAtIndexPath(indexPath)) cell->setSelected(true);
}

void KRAssetsViewController::didDeselectItemAtIndexPath(ui::CollectionView& grid, const ui::IndexPath& indexPath) {
  if (const auto asset = assetAt(indexPath); asset && strip_) strip_->removeAsset(asset);
  // The tile may have been scrolled away, in which case there is no cell to change and the next
  // binding asks the strip.
  if (const auto cell = grid.cellForItemAtIndexPath(indexPath)) cell->setSelected(false);
}

namespace {

// The camera opened from the grid's first tile hands its photo, or its closing, back to the picker.
class CameraToPicker final : public KRCameraViewControllerDelegate {
 public:
  explicit CameraToPicker(std::weak_ptr<KRAssetsPickerController> picker) : picker_(std::move(picker)) {}
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap& metadata) override {
    if (const auto picker = picker_.lock()) picker->cameraDidFinishWithImage(image, metadata);
  }
  void dismissCamera(ui::ViewController&) override {
    if (const auto picker = picker_.lock()) picker->dismissCamera();
  }

 private:
  // The picker's navigation stack holds the grid and the grid holds this object, so a shared
  // pointer here would close a ring.
  std::weak_ptr<KRAssetsPickerController> picker_;
};

// The square crop of a picked photo hands the cropped picture back to the grid; its back button closes it.
class CropToGrid final : public KRCameraViewControllerDelegate {
 public:
  explicit CropToGrid(std::weak_ptr<KRAssetsViewController> grid) : grid_(std::move(grid)) {}
  void camera(ui::ViewController&, const ui::Image::Ptr& image, const QVariantMap&) override {
    // The metadata is dropped on the way, as the grid makes no use of it.
    if (const auto grid = grid_.lock()) grid->cameraDidFinishWithImage(image, {});
  }

 private:
  // Weak because the grid owns this object through cropDelegate_.
  std::weak_ptr<KRAssetsViewController> grid_;
};

}  // namespace

void KRAssetsViewController::openCamera() {
  // Counted on every accepted tap, even when the device turns out to have no camera.
  KRHttpHooks::event(QStringLiteral("4_imagePicker_take_photo"), QString());
  const auto p = picker();
  if (!p || !fnd::Device::isCameraAvailable()) return;
  // Assigning the member also releases the delegate of an earlier camera session.
  cameraDelegate_ = std::make_shared<CameraToPicker>(p);
  auto nav =
      KRBaseNavController::withRootViewController(KRCameraContainerViewController::initWithDelegate(cameraDelegate_));
  nav->setNavigationBarHidden(true);
  if (const auto top = p->topViewController()) top->presentViewController(nav, true);
}

// Opens the crop only if the full-screen picture can be had; without a representation or an image
// the tap has no effect.
void KRAssetsViewController::openCrop(const std::shared_ptr<ui::Asset>& asset) {
  const auto representation = asset->defaultRepresentation();
  if (!representation) return;
  const auto image = representation->fullScreenImage();
  if (!image) return;
  // The closure adapts the camera's follow-up screen to picking: the retake button reads "返回" and
  // the crop is held to a square.
  const auto crop = KRCameraSegueViewController::initWithImage(
      image, asset->aspectRatioThumbnail(), [](KRCameraSegueViewController& screen) {
        screen.retakeButton()->setTitle(QStringLiteral("返回"), ui::ControlStateNormal);
        screen.setForceQuadCrop(true);
        screen.enableGestures(true);
      });
  cropDelegate_ = std::make_shared<CropToGrid>(std::static_pointer_cast<KRAssetsViewController>(sharedController()));
  crop->setDelegate(cropDelegate_);
  auto nav = KRBaseNavController::withRootViewController(crop);
  nav->setNavigationBarHidden(true);
  presentViewController(nav, true);
}

// Closes the crop screen first, brings back the status bar, then closes the picker. The delegate
// gets the picture only in the completion of that closing, unlike the single mode, where it is
// told beforehand.
void KRAssetsViewController::cameraDidFinishWithImage(const ui::Image::Ptr& image, const QVariantMap&) {
  const auto p = picker();
  if (!p) return;
  p->dismissPresentedScreen();
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
  // The completion holds the picker weakly, so waiting for the closing does not prolong its life;
  // if it is gone by then, no call is made.
  const std::weak_ptr<KRAssetsPickerController> weakPicker = p;
  p->finishAnimated([weakPicker, image] {
    const auto strongPicker = weakPicker.lock();
    if (!strongPicker) return;
    if (const auto d = strongPicker->pickerDelegate()) {
      d->assetsPickerControllerDidFinishPickerCropImage(*strongPicker, image);
    }
  });
}

void KRAssetsViewController::cancel() {
  KRHttpHooks::event(QStringLiteral("4_imagePicker_cancel"), QString());
  const auto p = picker();
  if (!p) return;
  // The delegate hears of the cancel before the picker starts to close.
  if (const auto d = p->pickerDelegate()) d->assetsPickerControllerDidCancel(*p);
  p->finishAnimated();
}

void KRAssetsViewController::openAlbums() {
  KRHttpHooks::event(QStringLiteral("4_imagePicker_enter_album"), QString());
  // Stays empty when the grid has no strip, so the album list is told the difference between no
  // strip and a strip with nothing in it.
  std::optional<KRAssetList> assets;
  if (strip_) assets = strip_->assets();
  auto list = std::make_shared<KRAssetsGroupViewController>(assets);
  if (const auto nav = navigationController()) nav->pushViewController(list, true);
}
