#pragma once

#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraPreviewLayer.h"
#include "Libraries/KRCamera/KRCaptureSession.h"

#include "Platform/Foundation/Timer.h"
#include "Platform/UI/Views/ImageView.h"

#include <QImage>
#include <QString>

#include <memory>

class KRFocusView;

// The scanner's mask: everything outside the scan window darkened, the window outlined.
class KRQRMaskView final : public ui::View {
 public:
  using ui::View::View;
  [[nodiscard]] const ui::Rect& rect() const { return rect_; }
  void setRect(const ui::Rect& rect) { rect_ = rect; }
  void drawRect(const ui::Rect& dirty) override;

 private:
  ui::Rect rect_;
};

// The QR scanner: the camera's preview under a mask with a moving scan line. While it is shown it reads the
// camera's frames (and a picture chosen from the album) and stops at the first QR code. A scanned text is outside
// input: text that is not a web address is only shown (with an offer to copy it); an address is asked over plain web
// what it holds, and only the answers the service defines open a screen.
class KRQRViewController final : public KRSecondViewController, public KRAssetsPickerControllerDelegate {
 public:
  static constexpr int kRetUnwritten = 40001;
  static constexpr int kRetOthersPrivate = 20110;
  static constexpr double kLineInterval = 0.02;
  // A camera frame is read every this many scan-line steps, away from the main thread, one at a time.
  static constexpr int kStepsPerRead = 10;

  ~KRQRViewController() override;

  [[nodiscard]] bool isRunning() const { return running_; }
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  void startRead();
  void stopRead();
  // One scan-line step; every kStepsPerRead steps the camera's current frame is read (readFrame).
  void anim();
  void focusWith(const ui::Point& point);

  // A camera frame or a picture: the first QR code in it stops reading and is resolved. False when none was read.
  bool readImage(const QImage& image);
  // A camera frame read on the work pool while none is read there yet; a code found is resolved on the main queue,
  // as readImage does, while the scanner still reads.
  void readFrame(const QImage& frame);
  [[nodiscard]] bool isReadingFrame() const { return readingFrame_; }
  // Text the URL parser refuses is shown with "复制"; anything else is looked up as a code's address.
  void handleString(const QString& text);
  // Where a code on that host is asked: the configured service host of that name with its port, else the host.
  [[nodiscard]] static QString lookupDomain(const QString& host);
  // The bar's "相册": one picture from the album, read once the picker has closed.
  void pickPicture();
  // A chosen picture: its code is resolved as a scanned one; without a code the scanner reads on.
  void readPicture(const QImage& image);
  void assetsPickerControllerDidFinishPickingAssets(KRAssetsPickerController& picker,
                                                    const KRAssetList& assets) override;

  // The scan window: a square of 3W/5 centred across, (V - 3W/5) / 2 from the top.
  [[nodiscard]] ui::Rect scanWindow();
  [[nodiscard]] const KRCaptureSession::Ptr& session() const { return session_; }
  [[nodiscard]] const KRCameraPreviewLayer::Ptr& previewLayer() const { return preview_; }
  [[nodiscard]] const std::shared_ptr<KRQRMaskView>& maskView() const { return maskView_; }
  [[nodiscard]] const std::shared_ptr<ui::ImageView>& line() const { return line_; }
  [[nodiscard]] unsigned num() const { return num_; }

 private:
  void placeLine();

  bool running_ = false;
  KRCameraDevice::Ptr device_;
  KRCaptureSession::Ptr session_;
  KRCameraPreviewLayer::Ptr preview_;
  std::shared_ptr<KRQRMaskView> maskView_;
  std::shared_ptr<ui::ImageView> line_;
  std::shared_ptr<KRFocusView> focusBox_;
  std::shared_ptr<fnd::Timer> timer_;
  unsigned num_ = 0;
  bool upOrdown_ = false;
  int steps_ = 0;
  bool readingFrame_ = false;
};
