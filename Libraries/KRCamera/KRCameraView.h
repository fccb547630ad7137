#pragma once

#include "Libraries/KRCamera/KRCameraPreviewLayer.h"
#include "Libraries/KRCamera/KRCaptureSession.h"

#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Gestures/PanGestureRecognizer.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/View.h"

#include <memory>
#include <optional>

class KRCameraView;

// What the camera view asks of its owner. Points are in the preview's coordinates.
class KRCameraViewDelegate {
 public:
  virtual ~KRCameraViewDelegate() = default;
  virtual void cameraViewFocusAtPoint(KRCameraView& view, const ui::Point& point) {}
  virtual void cameraViewExposeAtPoint(KRCameraView& view, const ui::Point& point) {}
  virtual void cameraViewStartRecording() {}
  virtual void closeCamera() {}
  virtual void switchCamera() {}
  virtual void triggerFlashForMode(int mode) {}
  // The grid button's selected state before it changes.
  virtual void cameraViewShowGridView(KRCameraView& view, bool selected) {}
  virtual void openLibrary() {}
  // No answer (the default) counts as a delegate that does not know.
  [[nodiscard]] virtual std::optional<bool> cameraViewHasFocus() { return std::nullopt; }
  virtual void cameraCaptureScale(double scale) {}
  [[nodiscard]] virtual std::optional<double> cameraMaxScale() { return std::nullopt; }
};

// The camera's full-screen interface: the live preview between a black bar above (switch camera, grid, flash)
// and one below (shutter, close), the focus and exposure boxes that pulse where the user taps, and the focus,
// exposure and zoom gestures. It decides nothing: every control and gesture becomes a request to its delegate.
// The view's own tint colour is the icons' colour (white at first); the selected colour starts red.
class KRCameraView final : public ui::View, public ui::GestureRecognizerDelegate {
 public:
  using Ptr = std::shared_ptr<KRCameraView>;
  static constexpr double kTopBarHeight = 65;
  static constexpr double kBottomBarHeight = 73;
  static constexpr double kMinScale = 1.0;
  static constexpr double kMaxScale = 3.0;

  [[nodiscard]] static Ptr create(const ui::Rect& frame, const KRCaptureSession::Ptr& session = {});
  // The size of the main screen.
  [[nodiscard]] static Ptr initWithCaptureSession(const KRCaptureSession::Ptr& session);
  KRCameraView(const ui::Rect& frame, const KRCaptureSession::Ptr& session);

  void defaultInterface();
  void createGesture();

  [[nodiscard]] std::shared_ptr<KRCameraViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRCameraViewDelegate> delegate) { delegate_ = std::move(delegate); }
  [[nodiscard]] const ui::Color& selectedTintColor() const { return selectedTint_; }
  void setSelectedTintColor(const ui::Color& color) { selectedTint_ = color; }

  [[nodiscard]] const std::shared_ptr<ui::Button>& photoLibraryButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& triggerButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& closeButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& gridButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& cameraButton();
  [[nodiscard]] const std::shared_ptr<ui::Button>& flashButton();
  [[nodiscard]] const ui::View::Ptr& topContainerBar();
  [[nodiscard]] const ui::View::Ptr& bottomContainerBar();
  [[nodiscard]] const ui::Layer::Ptr& focusBox();
  [[nodiscard]] const ui::Layer::Ptr& exposeBox();
  [[nodiscard]] const KRCameraPreviewLayer::Ptr& previewLayer() const { return preview_; }
  [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& singleTap() const { return singleTap_; }
  [[nodiscard]] const std::shared_ptr<ui::TapGestureRecognizer>& doubleTap() const { return doubleTap_; }
  [[nodiscard]] const std::shared_ptr<ui::PanGestureRecognizer>& panGestureRecognizer() const { return pan_; }
  [[nodiscard]] const std::shared_ptr<ui::PinchGestureRecognizer>& pinch() const { return pinch_; }

  [[nodiscard]] double preScaleNum() const { return preScaleNum_; }
  [[nodiscard]] double scaleNum() const { return scaleNum_; }

  // A pulse of the box at the point (in the view); a running pulse is restarted only when `remove` is set.
  void draw(const ui::Layer::Ptr& box, const ui::Point& point, bool remove);
  void drawFocusBoxAtPointOfInterest(const ui::Point& point, bool remove) { draw(focusBox(), point, remove); }
  void drawExposeBoxAtPointOfInterest(const ui::Point& point, bool remove) { draw(exposeBox(), point, remove); }

  // Actions.
  void libraryAction();
  void addGridToCameraAction(ui::Button& button);
  void flashTriggerAction(ui::Button& button);
  void changeCamera(ui::Button& button);
  void close();
  void triggerAction();

  // Gestures.
  void tapToFocus(ui::GestureRecognizer& recognizer);
  void tapToExpose(ui::GestureRecognizer& recognizer);
  void hanldePanGestureRecognizer(ui::GestureRecognizer& recognizer);
  void handlePinch(ui::PinchGestureRecognizer& recognizer);
  void doPinch();
  // Zooms the preview without telling the delegate.
  void pinchCameraViewWithScalNum(double scale);

  // A touch on a control belongs to the control, as on the phone, so quick taps on the bar buttons never turn
  // into focus or exposure taps.
  [[nodiscard]] bool shouldReceiveTouch(ui::GestureRecognizer& recognizer, const ui::Touch& touch) override;

 private:
  [[nodiscard]] std::shared_ptr<ui::Button> iconButton(const ui::Rect& frame, const QString& picture, bool selectable);

  std::weak_ptr<KRCameraViewDelegate> delegate_;
  ui::Color selectedTint_ = ui::Color::red();
  KRCameraPreviewLayer::Ptr preview_;
  std::shared_ptr<ui::Button> library_;
  std::shared_ptr<ui::Button> trigger_;
  std::shared_ptr<ui::Button> close_;
  std::shared_ptr<ui::Button> grid_;
  std::shared_ptr<ui::Button> camera_;
  std::shared_ptr<ui::Button> flash_;
  ui::View::Ptr topBar_;
  ui::View::Ptr bottomBar_;
  ui::Layer::Ptr focusBox_;
  ui::Layer::Ptr exposeBox_;
  std::shared_ptr<ui::TapGestureRecognizer> singleTap_;
  std::shared_ptr<ui::TapGestureRecognizer> doubleTap_;
  std::shared_ptr<ui::PanGestureRecognizer> pan_;
  std::shared_ptr<ui::PinchGestureRecognizer> pinch_;
  double preScaleNum_ = 1.0;
  double scaleNum_ = 1.0;
};
