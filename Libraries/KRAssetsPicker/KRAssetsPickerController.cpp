/*
 * Builds the picker around its grid, closes it after a result, and takes in photos from the
 * camera. create starts reading the camera roll, pushes the grid and styles the bar. A camera
 * photo passes through three steps, each begun by the one before: it is saved, the camera screen
 * is dismissed, and the asset joins the strip of whichever screen is then on top. The callbacks
 * hold the picker or the grid weakly, so a late answer finds nothing and stops.
 */
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsGroupViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Views/StatusBar.h"

#include <mutex>

KRAssetsPickerController::Ptr KRAssetsPickerController::create(const std::optional<KRAssetList>& assets) {
  auto grid = std::make_shared<KRAssetsViewController>(assets);
  auto picker = std::make_shared<KRAssetsPickerController>();
  // The grid is handed the camera roll as the library answers, which is always after this returns.
  const std::weak_ptr<KRAssetsViewController> weakGrid = grid;
  defaultAssetsLibrary()->enumerateGroupsWithTypes(
      ui::AssetsLibrary::kGroupSavedPhotos,
      [weakGrid](const std::shared_ptr<ui::AssetsGroup>& group, bool&) {
        const auto strongGrid = weakGrid.lock();
        // A null group marks the end of the enumeration and carries no album.
        if (!group || !strongGrid) return;
        group->setAssetsFilter(ui::AssetsFilter::AllPhotos);
        strongGrid->setAssetsGroup(group);
        // A grid that is not yet on screen reads its album when it appears; one already showing
        // has to be told to read it now.
        if (strongGrid->isVisible()) strongGrid->setupAssets();
      },
      [](const fnd::Error&) {});
  picker->pushViewController(grid, false);
  const auto& skin = *KRSkinManager::shareInstance();
  const auto& bar = picker->navigationBar();
  KRApplyNavBarSkin(*bar);
  bar->setTintColor(ui::Color::white());
  bar->setTitleTextAttributes(ui::TextAttributes(skin.fontWithKey(QStringLiteral("kNavbarTitleFont")),
                                                 skin.colorWithKey(QStringLiteral("kNavbarTitleColor"))));
  // This copy is separate from the strip's list. Pictures added to or removed from the strip do
  // not alter it; only setSelectedAssets does.
  if (assets) picker->selected_ = *assets;
  return picker;
}

std::shared_ptr<ui::AssetsLibrary> KRAssetsPickerController::defaultAssetsLibrary() {
  static std::once_flag once;
  static std::shared_ptr<ui::AssetsLibrary> library;
  // call_once makes a single library even when two threads ask for the first time together.
  std::call_once(once, [] { library = std::make_shared<ui::AssetsLibrary>(); });
  return library;
}

std::shared_ptr<KRAssetsViewController> KRAssetsPickerController::assetsViewController() const {
  const auto stack = viewControllers();
  return stack.empty() ? nullptr : std::dynamic_pointer_cast<KRAssetsViewController>(stack.front());
}

void KRAssetsPickerController::finishAnimated(std::function<void()> completion) {
  // A delegate may already have dismissed the picker (and presented something else from the same screen):
  // dismissing again would close that instead.
  const auto presenting = presentingViewController();
  // The picker is dismissed only while it is still what the presenting screen shows and is not
  // already on its way out. Otherwise the completion runs at once, so callers get it on this path
  // too.
  if (!presenting || presenting->presentedViewController().get() != this || isBeingDismissed()) {
    if (completion) completion();
    return;
  }
  presenting->dismissViewControllerAnimated(true, std::move(completion));
}

bool KRAssetsPickerController::dismissPresentedScreen(std::function<void()> completion) {
  // A screen presents from the root of its stack, so whatever the top screen presented hangs off either.
  for (const auto& screen : {sharedController(), topViewController()}) {
    if (screen && screen->presentedViewController()) {
      // The completion is moved at most once, because the branch returns. When nothing is
      // presented the result is false and the completion is not run.
      screen->dismissViewControllerAnimated(true, std::move(completion));
      return true;
    }
  }
  return false;
}

void KRAssetsPickerController::cameraDidFinishWithImage(const ui::Image::Ptr& image, const QVariantMap& /*metadata*/) {
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
  const std::weak_ptr<KRAssetsPickerController> weakSelf =
      std::static_pointer_cast<KRAssetsPickerController>(sharedController());
  // The camera stays up until the save has answered. A save that yields no asset still closes it
  // and skips only the strip step.
  KRPhotoRollSaver::saveImageToRoll(image, [weakSelf](const std::shared_ptr<ui::Asset>& asset,
                                                      const std::optional<fnd::Error>&) {
    const auto self = weakSelf.lock();
    if (!self) return;
    // The strip is changed in the dismissal's completion, once the camera is gone. The picker is
    // captured weakly again, so a running dismissal does not keep it alive.
    self->dismissPresentedScreen([weakSelf, asset] {
      const auto picker = weakSelf.lock();
      if (!picker || !asset) return;
      const auto screen = picker->topViewController();
      // The camera may have been opened over the album list or the grid, and each has a strip of
      // its own, which is null when the picker was made without a list.
      if (const auto list = std::dynamic_pointer_cast<KRAssetsGroupViewController>(screen)) {
        if (list->selectedAssetsView()) list->selectedAssetsView()->addAsset(asset);
      } else if (const auto grid = std::dynamic_pointer_cast<KRAssetsViewController>(screen)) {
        if (grid->selectedAssetsView()) grid->selectedAssetsView()->addAsset(asset);
        const auto& group = grid->assetsGroup();
        // The photo is added to the grid's album only if that is the camera roll; any other album
        // is left alone.
        if (group && group->type() == ui::AssetsLibrary::kGroupSavedPhotos) group->addAsset(*asset);
        // The grid read its group when it came back on screen, before the photo joined the strip: read it
        // again so the new photo shows its tick.
        grid->setupAssets();
      }
    });
  });
}

// Closes the camera without a photo: nothing is saved and the strip stays as it is.
void KRAssetsPickerController::dismissCamera() {
  ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
  dismissPresentedScreen();
}
