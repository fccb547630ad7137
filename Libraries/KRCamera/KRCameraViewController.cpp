/*
 * Runs the camera screen: it links the capture manager, the camera view and the grid, and hands
 * finished photos on. Loading sets up the session and then adds the interface; appearing starts
 * the session and the motion updates, and disappearing stops both. Taps in the view arrive here as
 * delegate calls and go to the manager if the hardware supports them. A photo comes back through
 * captureImageDidFinish(), which passes it straight to the delegate or pushes the result screen
 * first. The manager, view and grid are made on first use and need a controller already held by a
 * shared pointer.
 */
#include "Libraries/KRCamera/KRCameraViewController.h"

#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraLibraryManager.h"
#include "Libraries/KRCamera/KRCameraLibraryViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRCameraStrings.h"
#include "Libraries/KRCamera/KRMotionManager.h"

#include "Classes/shell/helpers/UIImage+Crop.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/StatusBar.h"

KRCameraViewController::Ptr KRCameraViewController::initWithDelegate(
    std::weak_ptr<KRCameraViewControllerDelegate> delegate) {
  return create(std::move(delegate));
}

KRCameraViewController::Ptr KRCameraViewController::create(std::weak_ptr<KRCameraViewControllerDelegate> delegate,
                                                           ui::View::Ptr customCamera) {
  Ptr controller(new KRCameraViewController());
  controller->delegate_ = std::move(delegate);
  controller->customCamera_ = std::move(customCamera);
  return controller;
}

KRCameraViewController::~KRCameraViewController() {
  // Matches the observer added in viewDidLoad(), so the notification centre is not left with an
  // entry for a destroyed controller.
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
}

const KRCameraManager::Ptr& KRCameraViewController::cameraManager() {
  if (manager_ == nullptr) {
    manager_ = KRCameraManager::create();
    manager_->setDelegate(std::dynamic_pointer_cast<KRCameraManagerDelegate>(shared_from_this()));
  }
  return manager_;
}

const KRCameraView::Ptr& KRCameraViewController::cameraView() {
  if (cameraView_ == nullptr) {
    cameraView_ = KRCameraView::initWithCaptureSession(cameraManager()->captureSession());
    // Both colours must be set before defaultInterface(), which creates the icons and tints them
    // with whatever colours are set by then.
    cameraView_->setTintColor(tint_);
    cameraView_->setSelectedTintColor(selectedTint_);
    cameraView_->defaultInterface();
    // The view keeps this reference weakly, so controller and view do not hold each other alive.
    cameraView_->setDelegate(std::dynamic_pointer_cast<KRCameraViewDelegate>(shared_from_this()));
  }
  return cameraView_;
}

// A custom view takes the place of the standard one on screen, but cameraView() can still be built
// beside it, as several methods here ask for it directly.
ui::View::Ptr KRCameraViewController::interfaceView() {
  return customCamera_ != nullptr ? customCamera_ : ui::View::Ptr(cameraView());
}

const std::shared_ptr<KRCameraGridView>& KRCameraViewController::cameraGridView() {
  if (grid_ == nullptr) {
    // The frame is read once, when the grid is made, so the grid covers the preview and not the
    // bars.
    const ui::Rect frame = cameraView()->previewLayer() != nullptr ? cameraView()->previewLayer()->frame() : ui::Rect();
    grid_ = std::make_shared<KRCameraGridView>(frame);
    grid_->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
    grid_->setNumberOfColumns(2);
    grid_->setNumberOfRows(2);
    // Starts invisible and is faded in by disPlayGridViewToCameraView(). Touches pass through it,
    // so focus taps still work while it is shown.
    grid_->setAlpha(0);
    grid_->setUserInteractionEnabled(false);
  }
  return grid_;
}

// Replaces the grid on screen. Null takes the old one away and inserts nothing.
void KRCameraViewController::setCameraGridView(const std::shared_ptr<KRCameraGridView>& grid) {
  grid_ = grid;
  const ui::View::Ptr host = interfaceView();
  for (const auto& sub : host->subviews()) {
    if (std::dynamic_pointer_cast<KRCameraGridView>(sub) != nullptr) {
      sub->removeFromSuperview();
      // At most one grid is taken out, and the loop stops right after the list of subviews has
      // changed.
      break;
    }
  }
  if (grid != nullptr) host->insertSubview(grid, 1);
}

void KRCameraViewController::viewDidLoad() {
  view()->setBackgroundColor(ui::Color::black());
  fnd::NotificationCenter::defaultCenter().addObserver(
      sharedController(), fnd::Application::kDidEnterBackgroundNotification,
      [weak = weak_from_this(), this](const fnd::Notification&) {
        // The weak reference is tested before anything in the controller is touched, because the
        // block itself holds only a plain pointer.
        if (!weak.expired()) applicationDidEnterBackground();
      });

  // Denied access does not stop the loading: the interface is still set up behind the alert.
  // Closing the alert brings the status bar back and dismisses the navigation controller, if there
  // is one.
  if (Tools::AVCaptureDeviceAuthorizationStatusDenied()) {
    auto alert = std::make_shared<ui::AlertView>(kNoCameraTitle, kNoCameraMessage, QStringLiteral("确定"));
    UIView_Extension::showWithCompletionHandler(alert, [weak = weak_from_this(), this](int) {
      if (weak.expired()) return;
      ui::StatusBar::shared().setHidden(false, ui::StatusBarAnimation::Slide);
      if (const auto nav = navigationController()) nav->dismissViewControllerAnimated(true);
    });
  }

  fnd::Error error;
  // Comes before the interface is requested, because the view lays out its preview according to
  // whether it is given a session.
  cameraManager()->setupSessionWithPreset(KRCaptureSession::kPresetPhoto, &error);
  const ui::View::Ptr host = interfaceView();
  view()->addSubview(host);
  // In the standard interface index 1 lies just above the focus ring's holder and below the
  // exposure ring and the bars, so the grid does not cover the buttons.
  host->insertSubview(cameraGridView(), 1);
  cameraView()->cameraButton()->setEnabled(cameraManager()->hasMultipleCameras());
}

void KRCameraViewController::viewWillAppear(bool) {
  if (customCamera_ == nullptr) checkForLibraryImage();
}

// The library button makes sense only inside the camera container, so elsewhere it is hidden. Once
// hidden it stays so on later calls, since its own hidden state is tested first.
void KRCameraViewController::checkForLibraryImage() {
  const auto& button = cameraView()->photoLibraryButton();
  const auto parent = parentViewController();
  if (button->isHidden() || std::dynamic_pointer_cast<KRCameraContainerViewController>(parent) == nullptr) {
    button->setHidden(true);
    return;
  }
  // The button stays usable when access is denied; it merely gets no thumbnail, and a tap leads to
  // the explanation in openLibrary().
  if (ui::AssetsLibrary::authorizationStatus() == ui::PhotoAuthorizationStatus::Denied) return;
  // The picture may arrive after the screen has gone, so the block holds the view weakly and does
  // nothing if it no longer exists.
  std::weak_ptr<KRCameraView> weakView = cameraView();
  KRCameraLibraryManager::sharedInstance()->loadLastItemWithBlock([weakView](bool, const ui::Image::Ptr& image) {
    if (const auto view = weakView.lock()) view->photoLibraryButton()->setBackgroundImage(image, ui::ControlStateNormal);
  });
}

void KRCameraViewController::viewDidAppear(bool) {
  const std::weak_ptr<KRCameraManager> weakManager = cameraManager();
  // Posted to the main queue instead of run here, so the appearance call returns before the
  // session starts. The weak reference means a manager destroyed meanwhile is simply skipped.
  fnd::DispatchQueue::mainQueue()->after(0, [weakManager] {
    if (const auto manager = weakManager.lock()) manager->startRunning();
  });
  const auto motion = KRMotionManager::sharedManager();
  // The motion manager is shared and can outlive this controller, hence the weak test in the
  // handler. The handler is set before updates start, so the first rotation is not missed.
  motion->setMotionRotationHandler([weak = weak_from_this(), this](int orientation) {
    if (!weak.expired()) rotationChanged(orientation);
  });
  motion->startMotionHandler();
}

void KRCameraViewController::viewWillDisappear(bool) {
  // Motion updates stop at once, while stopping the session is posted to the main queue, just as
  // its start was.
  KRMotionManager::sharedManager()->stopMotionHandler();
  const std::weak_ptr<KRCameraManager> weakManager = cameraManager();
  fnd::DispatchQueue::mainQueue()->after(0, [weakManager] {
    if (const auto manager = weakManager.lock()) manager->stopRunning();
  });
}

int KRCameraViewController::interfaceOrientationToVideoOrientation(int interfaceOrientation) {
  // Values 2, 3 and 4 pass through unchanged and any other becomes 1, so 3 stays 3 while 0 or 5
  // gives 1.
  return (interfaceOrientation == 2 || interfaceOrientation == 3 || interfaceOrientation == 4) ? interfaceOrientation : 1;
}

void KRCameraViewController::viewDidLayoutSubviews() {
  // Reads the field and not the accessor, so a layout pass does not create the camera view as a
  // side effect.
  if (cameraView_ == nullptr || cameraView_->previewLayer() == nullptr) return;
  // The interface stays portrait.
  const int wanted = interfaceOrientationToVideoOrientation(1);
  const auto& connection = cameraView_->previewLayer()->connection();
  // Written only when it differs, as layout can run many times.
  if (connection && connection->supportsVideoOrientation && connection->videoOrientation != wanted) {
    connection->videoOrientation = wanted;
  }
}

void KRCameraViewController::viewWillTransitionToSize(const ui::Size& size) {
  cameraView()->setFrame({0, 0, size.width, size.height});
  cameraView()->previewLayer()->setFrame({0, 0, size.width, size.height});
}

void KRCameraViewController::captureSessionDidStartRunning() {
  if (cameraView_ == nullptr) return;
  const ui::Point centre = cameraView_->bounds().center();
  // False leaves a running pulse alone, so a session start does not cut short the ring of a tap
  // just made.
  cameraView_->drawFocusBoxAtPointOfInterest(centre, false);
  cameraView_->drawExposeBoxAtPointOfInterest(centre, false);
}

void KRCameraViewController::cameraViewStartRecording() {
  // One photo at a time: further shutter taps are ignored until the finish or the failure callback
  // clears the flag. It is set before the capture begins, so even an immediate callback finds it
  // set and can clear it.
  if (processingPhoto_) return;
  processingPhoto_ = true;
  cameraManager()->captureImageForDeviceOrientation(deviceOrientation_);
}

// Landscape photos get a width of 340 and a height in proportion: 4032 by 3024 gives 340 by 255.
// Others get a fixed 256 by 340. The division is reached only when the width is the larger side,
// so it cannot be zero.
ui::Size KRCameraViewController::previewSizeForPhoto(const ui::Size& photo) {
  if (photo.width > photo.height) return {340, 340 * photo.height / photo.width};
  return {256, 340};
}

void KRCameraViewController::captureImageDidFinish(const ui::Image::Ptr& image, const QVariantMap& attachments) {
  processingPhoto_ = false;
  QVariantMap metadata = attachments;
  // Added to a copy of the attachments, so the caller's map is unchanged; an entry already under
  // this key is replaced.
  metadata.insert(kKRCameraSourceKey, kKRCameraSourceCamera);
  if (!useCameraSegue_) {
    if (const auto d = delegate()) d->camera(*this, image, metadata);
    return;
  }
  // The image must not be null on this path, as it is dereferenced for both its size and the
  // smaller preview.
  const ui::Image::Ptr preview = UIImage_Crop::returnImage(*image, previewSizeForPhoto(image->size()));
  auto result = KRCameraSegueViewController::initWithImage(image, preview);
  result->setTintColor(tint_);
  result->setSelectedTintColor(selectedTint_);
  result->setForceQuadCrop(forceQuadCrop_);
  result->enableGestures(true);
  // The result screen gets the same delegate as this controller, so it can report to it without
  // coming back through here.
  result->setDelegate(delegate_);
  result->setCapturedImageMetadata(metadata);
  result->setCameraSegueConfigureBlock(configure_);
  if (const auto nav = navigationController()) nav->pushViewController(result, true);
}

void KRCameraViewController::captureImageFailedWithError(const fnd::Error& error) {
  // The trigger works again once the alert is up; the session is started again so the next photo can be taken.
  processingPhoto_ = false;
  cameraManager()->startRunning();
  // The text is copied into the block, because the error is only a reference and may be gone when
  // the block runs.
  fnd::DispatchQueue::mainQueue()->async([message = error.localizedDescription()] {
    auto alert = std::make_shared<ui::AlertView>(QStringLiteral("Error"), message, QStringLiteral("Ok"));
    UIView_Extension::showWithCompletionHandler(alert, {});
  });
}

void KRCameraViewController::switchCamera() {
  // With a single camera the request is dropped; viewDidLoad() also disables the button in that
  // case.
  if (cameraManager()->hasMultipleCameras()) cameraManager()->cameraToggle();
}

void KRCameraViewController::triggerFlashForMode(int mode) {
  if (cameraManager()->hasFlash()) cameraManager()->setFlashMode(mode);
}

void KRCameraViewController::cameraViewFocusAtPoint(KRCameraView& view, const ui::Point& point) {
  const auto& device = cameraManager()->videoInput();
  // No input device, or one without focus points, means nothing is set. The view still draws its
  // ring, since it does not wait for a result.
  if (device == nullptr || !device->isFocusPointOfInterestSupported()) return;
  const auto& layer = view.previewLayer();
  // The point already has the top bar's height taken off by the view, so it is relative to the
  // preview and must not be shifted again.
  cameraManager()->focusAtPoint(cameraManager()->convertToPointOfInterestFrom(layer->frame(), point, *layer));
}

void KRCameraViewController::cameraViewExposeAtPoint(KRCameraView& view, const ui::Point& point) {
  const auto& device = cameraManager()->videoInput();
  if (device == nullptr || !device->isExposurePointOfInterestSupported()) return;
  const auto& layer = view.previewLayer();
  cameraManager()->exposureAtPoint(cameraManager()->convertToPointOfInterestFrom(layer->frame(), point, *layer));
}

void KRCameraViewController::openLibrary() {
  // Denied access ends here with an alert, before any animation, so the camera stays on screen.
  if (ui::AssetsLibrary::authorizationStatus() == ui::PhotoAuthorizationStatus::Denied) {
    fnd::DispatchQueue::mainQueue()->async([] {
      auto alert = std::make_shared<ui::AlertView>(KRCameraText(QStringLiteral("general.error.title")),
                                                   KRCameraText(QStringLiteral("pickerimage.nopolicy")),
                                                   QStringLiteral("Ok"));
      UIView_Extension::showWithCompletionHandler(alert, {});
    });
    return;
  }
  ui::ViewAnimation::animateWithDuration(
      0.3,
      [this] {
        view()->setAlpha(0);
        view()->setTransform(ui::AffineTransform::makeScale(0.8, 0.8));
      },
      [weak = weak_from_this(), this](bool) {
        // The switch waits until the camera has faded and shrunk to 80 percent. The controller may
        // be gone by then, so this test must come before any member is read.
        if (weak.expired()) return;
        auto library = KRCameraLibraryViewController::initWithDelegate(container_);
        // The library starts with this screen's colours, crop and result settings, so a picked
        // picture is handled under the same options as a photo taken here.
        library->setTintColor(tint_);
        library->setSelectedTintColor(selectedTint_);
        library->setForceQuadCrop(forceQuadCrop_);
        library->setDelegate(delegate_);
        library->setUseCameraSegue(useCameraSegue_);
        library->setCameraSegueConfigureBlock(configure_);
        library->setLibraryMaxImageSize(libraryMaxImageSize_);
        if (const auto container = containerDelegate()) container->switchFromController(sharedController(), library);
      });
}

void KRCameraViewController::disPlayGridViewToCameraView(bool show) {
  const auto grid = cameraGridView();
  // The block shares ownership of the grid, so the fade keeps a valid view even if the grid is
  // replaced meanwhile.
  ui::ViewAnimation::animateWithDuration(0.3, 0, 0, [grid, show] { grid->setAlpha(show ? 1 : 0); });
}

void KRCameraViewController::dismissCamera() {
  if (const auto d = delegate()) d->dismissCamera(*this);
}

void KRCameraViewController::applicationDidEnterBackground() {
  // Closes the camera only when it was presented by another controller; otherwise going to the
  // background changes nothing here. The dismissal itself is left to the delegate.
  if (presentingViewController() != nullptr) dismissCamera();
}
