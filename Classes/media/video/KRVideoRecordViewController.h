#pragma once

#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/media/video/KRVideoPlayerController.h"
#include "Classes/media/video/KRVideoProgress.h"
#include "Classes/shell/widgets/ExtendedHitButton.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Libraries/KRCamera/KRFocusView.h"
#include "Libraries/KRCamera/KRInstructionView.h"

#include "Platform/Media/CaptureDevice.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"
#include "Platform/UI/Views/ImageView.h"

#include <QString>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class KRVideoRecordViewController;

inline constexpr double kKRVideoMinRecordSeconds = 3;
inline constexpr double kKRVideoMaxRecordSeconds = 15;

// Both arrive after the recorder has gone.
class KRVideoRecordViewControllerDelegate {
 public:
  virtual ~KRVideoRecordViewControllerDelegate() = default;
  // Closed without a video; the error is always absent.
  virtual void videoRecordViewControllerDismissWithError(KRVideoRecordViewController& recorder,
                                                         const std::optional<fnd::Error>& error) {}
  // A recorded and confirmed, or imported, MPEG-4 file; the caller owns it from now on.
  virtual void videoRecordViewControllerDismissWithVideoPath(KRVideoRecordViewController& recorder,
                                                             const QString& path) {}
};

// The full-screen recorder of short square videos: hold the red button to film, let go to pause; a video of
// more than 3 s can be finished and filming stops by itself at 15 s. The result is confirmed on the player
// screen; an imported video is re-encoded and returned at once. Filming goes through the capture device (on
// this machine a scripted one), which writes H.264 + AAC at 12 fps and 500 kbit/s.
class KRVideoRecordViewController : public KRBaseViewController,
                                    public KRVideoPlayerControllerDelegate,
                                    public KRImagePickerViewControllerDelegate {
 public:
  using Ptr = std::shared_ptr<KRVideoRecordViewController>;
  static inline const QString kEverLoadLocalDataKey = QStringLiteral("everVedioRecordLoadLocalData");
  static inline const QString kAlbumName = QStringLiteral("云笺集");
  static inline const QString kImportedFileName = QStringLiteral("cropedvideo.mp4");

  [[nodiscard]] static Ptr create();
  ~KRVideoRecordViewController() override;

  [[nodiscard]] std::shared_ptr<KRVideoRecordViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRVideoRecordViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // Re-encodes a movie upright at 15 fps, at most its first 15 s, into tmp/cropedvideo.mp4. The callback, on
  // the main thread, gets the file's address, or nothing when the export failed (nothing is left behind then).
  static void compressVideoWithURL(const QUrl& source, std::function<void(const std::optional<QUrl>& output)> complete);

  // The screen's parts, for its callers' tests.
  [[nodiscard]] const ExtendedHitButton::Ptr& exitButton() const { return exitButton_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& doneButton() const { return doneButton_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& localVideoButton() const { return localVideoButton_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& flipButton() const { return flipButton_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& captureButton() const { return captureButton_; }
  [[nodiscard]] const ExtendedHitButton::Ptr& flashlightButton() const { return flashlightButton_; }
  [[nodiscard]] const ui::View::Ptr& previewView() const { return previewView_; }
  [[nodiscard]] const KRFocusView::Ptr& focusView() const { return focusView_; }
  [[nodiscard]] const KRVideoProgress::Ptr& progressBar() const { return progressBar_; }
  [[nodiscard]] const KRInstructionView::Ptr& instructionLabel() const { return instructionLabel_; }
  [[nodiscard]] const KRInstructionView::Ptr& permissionLabel() const { return permissionLabel_; }
  [[nodiscard]] const ui::View::Ptr& guideView() const { return guideView_; }
  [[nodiscard]] bool isRecording() const { return recording_; }
  [[nodiscard]] bool usesFrontCamera() const { return frontCamera_; }
  [[nodiscard]] bool isFlashOn() const { return flashOn_; }
  // The last focus point, in the device's 0..1 coordinates.
  [[nodiscard]] std::optional<ui::Point> focusPointOfInterest() const { return focusPoint_; }
  [[nodiscard]] const std::shared_ptr<media::CaptureDevice>& captureDevice() const { return capture_; }
  [[nodiscard]] const QString& currentVideoPath() const { return currentVideoPath_; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  [[nodiscard]] bool prefersStatusBarHidden() const override { return true; }

  void videoPlayerDismiss(KRVideoPlayerController& player, const QString& videoPath) override;
  void imagePickerControllerDidFinishPickingMediaWithInfo(KRImagePickerViewController& picker,
                                                          const KRPickedMediaInfo& info) override;
  void imagePickerControllerDidCancel(KRImagePickerViewController& picker) override;

 private:
  KRVideoRecordViewController() = default;
  void init();
  ExtendedHitButton::Ptr makeButton(const QString& normal, const QString& other, unsigned otherState);
  void setBanner(const QString& text);

  void handleTouchDown();
  void handlePause();
  void handleDoneButton();
  void handleExitButton();
  void handleFlipButton();
  void handleFlashButton();
  void handleLocalVideoButton();
  void handleFocusTap(const ui::Point& point);

  void startCapture();
  void pauseCapture();
  void resumeCapture();
  void endCapture();
  void resetCapture();
  void exit();
  void becomeActive();

  void frameCaptured();
  void videoFinished(const QString& path, const std::optional<fnd::Error>& error);
  void focusDidStop();
  void saveToPhotoLibrary(const QString& path);

  std::weak_ptr<KRVideoRecordViewControllerDelegate> delegate_;
  ExtendedHitButton::Ptr exitButton_, doneButton_, localVideoButton_, flipButton_, captureButton_, flashlightButton_;
  ui::View::Ptr previewView_;
  std::shared_ptr<ui::ImageView> previewLayer_;
  KRFocusView::Ptr focusView_;
  KRVideoProgress::Ptr progressBar_;
  KRInstructionView::Ptr instructionLabel_;
  KRInstructionView::Ptr permissionLabel_;
  std::shared_ptr<ui::TapGestureRecognizer> tapGestureRecognizer_;
  ui::View::Ptr guideView_;
  std::shared_ptr<media::CaptureDevice> capture_;
  // The capture's events reach the screen only while it listens (it stops on leaving).
  bool listening_ = false;
  bool recording_ = false;
  bool capturing_ = false;  // between start and pause of a piece
  bool frontCamera_ = false;
  bool flashOn_ = false;
  bool leaving_ = false;
  std::optional<ui::Point> focusPoint_;
  quint64 focusRun_ = 0;
  QString recordingPath_;
  QString currentVideoPath_;
  std::weak_ptr<KRImagePickerViewController> picker_;
};
