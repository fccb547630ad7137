/*
 * Joins the capture manager to the camera view. Requests from the view arrive through
 * KRCameraViewDelegate, and the ones answered inline go on to the manager, to dismissCamera() or
 * to the grid switch; finished images, failures and the session's start come back through
 * KRCameraManagerDelegate. The settings interfaces are backed by plain fields, and their setters
 * just store a value. The opener and the container are held weakly, so each use has to lock the
 * pointer and cope with null.
 */
#pragma once

#include "Libraries/KRCamera/KRCameraGridView.h"
#include "Libraries/KRCamera/KRCameraManager.h"
#include "Libraries/KRCamera/KRCameraProtocols.h"
#include "Libraries/KRCamera/KRCameraView.h"

#include "Platform/Foundation/Notification.h"
#include "Platform/UI/Controllers/ViewController.h"

#include <memory>

// The camera: it checks the permission, owns the capture session and the camera view, follows how the phone is
// held, takes one photo at a time and pushes the photo result screen, which hands the finished photo to the
// opener.
class KRCameraViewController : public ui::ViewController,
                               public KRCameraManagerDelegate,
                               public KRCameraViewDelegate,
                               public KRCameraSegueSettings,
                               public KRCameraViewControllerSettings {
 public:
  using Ptr = std::shared_ptr<KRCameraViewController>;
  // Static inline members can be defined in the header and still exist once in the program,
  // however many sources include it.
  static inline const QString kNoCameraTitle = QStringLiteral("阿笺没有权限访问您的相机T_T");
  static inline const QString kNoCameraMessage = QStringLiteral("您可以在系统的[设置]-[隐私]-[相机]中开放权限");

  [[nodiscard]] static Ptr initWithDelegate(std::weak_ptr<KRCameraViewControllerDelegate> delegate);
  // Both arguments may be left out. With no delegate the stored weak pointer is empty and
  // delegate() returns null.
  [[nodiscard]] static Ptr create(std::weak_ptr<KRCameraViewControllerDelegate> delegate = {},
                                  ui::View::Ptr customCamera = {});
  ~KRCameraViewController() override;

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void viewDidLayoutSubviews() override;
  void viewWillTransitionToSize(const ui::Size& size);
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

  [[nodiscard]] const KRCameraView::Ptr& cameraView();
  // Swaps the stored pointer and nothing else: the old view is not taken off the screen and the
  // new one is not added here.
  void setCameraView(const KRCameraView::Ptr& view) { cameraView_ = view; }
  [[nodiscard]] const KRCameraManager::Ptr& cameraManager();
  [[nodiscard]] const std::shared_ptr<KRCameraGridView>& cameraGridView();
  void setCameraGridView(const std::shared_ptr<KRCameraGridView>& grid);

  // Records the orientation without turning any view or connection. Code that needs it reads
  // deviceOrientation_ later, so a change between two reads is picked up at the second.
  void rotationChanged(int orientation) { deviceOrientation_ = orientation; }
  [[nodiscard]] static int interfaceOrientationToVideoOrientation(int interfaceOrientation);
  void checkForLibraryImage();
  void disPlayGridViewToCameraView(bool show);
  void dismissCamera();
  void applicationDidEnterBackground();

  // The capture manager's reports.
  void captureImageDidFinish(const ui::Image::Ptr& image, const QVariantMap& metadata) override;
  void captureImageFailedWithError(const fnd::Error& error) override;
  void captureSessionDidStartRunning() override;

  // The camera view's requests.
  void cameraViewStartRecording() override;
  // Closing from the camera view takes the same path as a direct dismissCamera() call, so closing
  // work belongs there and not here.
  void closeCamera() override { dismissCamera(); }
  void switchCamera() override;
  void triggerFlashForMode(int mode) override;
  // The flag is inverted: selected is the state before the switch, so true asks for the grid to be
  // hidden and false for it to be shown. Passing the wanted visibility would do the opposite.
  void cameraViewShowGridView(KRCameraView& view, bool selected) override { disPlayGridViewToCameraView(!selected); }
  void openLibrary() override;
  void cameraViewFocusAtPoint(KRCameraView& view, const ui::Point& point) override;
  void cameraViewExposeAtPoint(KRCameraView& view, const ui::Point& point) override;
  // The optional lets the camera view tell "no answer" from false; this controller fills it with
  // whatever the manager reports.
  [[nodiscard]] std::optional<bool> cameraViewHasFocus() override { return cameraManager()->hasFocus(); }
  [[nodiscard]] std::optional<double> cameraMaxScale() override { return cameraManager()->cameraMaxScale(); }
  // The scale is passed on as it comes; no limit against cameraMaxScale() is applied at this
  // point.
  void cameraCaptureScale(double scale) override { cameraManager()->setCameraMaxScale(scale); }

  // Settings.
  [[nodiscard]] bool forceQuadCrop() const override { return forceQuadCrop_; }
  void setForceQuadCrop(bool on) override { forceQuadCrop_ = on; }
  [[nodiscard]] bool useCameraSegue() const override { return useCameraSegue_; }
  void setUseCameraSegue(bool on) override { useCameraSegue_ = on; }
  // Returns a reference into the controller: it must not outlive the controller, and setting a new
  // block changes what it refers to.
  [[nodiscard]] const KRCameraSegueConfigureBlock& cameraSegueConfigureBlock() const override { return configure_; }
  void setCameraSegueConfigureBlock(KRCameraSegueConfigureBlock block) override { configure_ = std::move(block); }
  [[nodiscard]] ui::Color tintColor() const override { return tint_; }
  // Stores the colour only. Views that have already taken their tint are not recoloured from here.
  void setTintColor(const ui::Color& color) override { tint_ = color; }
  [[nodiscard]] ui::Color selectedTintColor() const override { return selectedTint_; }
  void setSelectedTintColor(const ui::Color& color) override { selectedTint_ = color; }

  // There is a getter but no public setter, so outside code can watch the flag but not release or
  // block the next photo.
  [[nodiscard]] bool processingPhoto() const { return processingPhoto_; }
  [[nodiscard]] int deviceOrientation() const { return deviceOrientation_; }
  [[nodiscard]] bool isContained() const { return isContained_; }
  void setIsContained(bool on) { isContained_ = on; }
  // Null when no delegate was set or it has been destroyed. The returned shared pointer keeps the
  // delegate alive while the caller uses it, so lock once and test that copy.
  [[nodiscard]] std::shared_ptr<KRCameraViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCameraViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] std::shared_ptr<KRCameraContainerDelegate> containerDelegate() const { return container_.lock(); }
  void setContainerDelegate(std::weak_ptr<KRCameraContainerDelegate> container) { container_ = std::move(container); }
  [[nodiscard]] unsigned libraryMaxImageSize() const { return libraryMaxImageSize_; }
  void setLibraryMaxImageSize(unsigned size) { libraryMaxImageSize_ = size; }
  [[nodiscard]] const ui::View::Ptr& customCamera() const { return customCamera_; }
  void setCustomCamera(ui::View::Ptr view) { customCamera_ = std::move(view); }

  // The size of the preview picture handed to the result screen for a photo of that size.
  [[nodiscard]] static ui::Size previewSizeForPhoto(const ui::Size& photo);

 protected:
  // Protected so that outside code goes through the static creators and gets a shared pointer,
  // while subclasses can still be built.
  KRCameraViewController() = default;

 private:
  [[nodiscard]] ui::View::Ptr interfaceView();

  bool processingPhoto_ = false;
  // Holds 1 until the first rotationChanged() call.
  int deviceOrientation_ = 1;
  bool forceQuadCrop_ = false;
  bool useCameraSegue_ = true;
  bool isContained_ = false;
  std::shared_ptr<KRCameraGridView> grid_;
  ui::Color tint_ = ui::Color::white();
  ui::Color selectedTint_ = ui::Color(0, 1, 1, 1);
  KRCameraSegueConfigureBlock configure_;
  KRCameraManager::Ptr manager_;
  // Weak because an opener may own this controller; a strong pointer back would keep both alive
  // for good.
  std::weak_ptr<KRCameraViewControllerDelegate> delegate_;
  std::weak_ptr<KRCameraContainerDelegate> container_;
  KRCameraView::Ptr cameraView_;
  unsigned libraryMaxImageSize_ = 0;
  ui::View::Ptr customCamera_;
};
