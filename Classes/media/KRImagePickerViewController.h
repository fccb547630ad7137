#pragma once

#include "Classes/shell/widgets/KRBaseViewController.h"

#include "Platform/Media/CaptureDevice.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Views/ImageView.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

class KRImagePickerViewController;

enum class KRImagePickerSourceType { PhotoLibrary = 0, Camera = 1, SavedPhotosAlbum = 2 };
enum class KRImagePickerQualityType { High = 0, Medium = 1, Low = 2 };

inline const QString kKRMediaTypeImage = QStringLiteral("public.image");
inline const QString kKRMediaTypeMovie = QStringLiteral("public.movie");

// What was picked: the media type, and a movie's file (a copy of the picker's own in tmp/, which the
// receiver owns) or a photo.
struct KRPickedMediaInfo {
  QString mediaType;
  QUrl mediaURL;
  ui::Image::Ptr originalImage;
};

class KRImagePickerViewControllerDelegate {
 public:
  virtual ~KRImagePickerViewControllerDelegate() = default;
  virtual void imagePickerControllerDidFinishPickingMediaWithInfo(KRImagePickerViewController& picker,
                                                                  const KRPickedMediaInfo& info) {}
  virtual void imagePickerControllerDidCancel(KRImagePickerViewController& picker) {}
  // Nothing sends it; kept for adopters that answer it.
  virtual void imagePickerControllerDidFinishCroppingWithCropImage(KRImagePickerViewController& picker,
                                                                   const ui::Image::Ptr& image) {}
};

// The system picker with the program's additions: a mode, high video quality, a light status bar and an alert
// when the camera may not be used. The library source lists the saved photos' items of the asked media types;
// with editing allowed, a movie longer than the maximum is trimmed to its first part. The camera source takes
// one photo from the capture device.
class KRImagePickerViewController : public KRBaseViewController {
 public:
  using Ptr = std::shared_ptr<KRImagePickerViewController>;
  static constexpr double kItemGap = 4;

  // Mode 1.
  [[nodiscard]] static Ptr create();
  ~KRImagePickerViewController() override;

  [[nodiscard]] int mode() const { return mode_; }
  // Modes 2 and 3 switch editing off when the source is the camera at that moment.
  void setMode(int mode);
  [[nodiscard]] KRImagePickerSourceType sourceType() const { return sourceType_; }
  void setSourceType(KRImagePickerSourceType type) { sourceType_ = type; }
  [[nodiscard]] bool allowsEditing() const { return allowsEditing_; }
  void setAllowsEditing(bool on) { allowsEditing_ = on; }
  [[nodiscard]] const QStringList& mediaTypes() const { return mediaTypes_; }
  void setMediaTypes(const QStringList& types) { mediaTypes_ = types; }
  [[nodiscard]] double videoMaximumDuration() const { return videoMaximumDuration_; }
  void setVideoMaximumDuration(double seconds) { videoMaximumDuration_ = seconds; }
  [[nodiscard]] KRImagePickerQualityType videoQuality() const { return videoQuality_; }
  void setVideoQuality(KRImagePickerQualityType quality) { videoQuality_ = quality; }
  [[nodiscard]] std::shared_ptr<KRImagePickerViewControllerDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRImagePickerViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The library's items on screen, newest last, and the camera's controls.
  [[nodiscard]] const std::vector<std::shared_ptr<ui::Button>>& itemButtons() const { return itemButtons_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& cancelButton() const { return cancelButton_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& shutterButton() const { return shutterButton_; }
  [[nodiscard]] bool isBusy() const { return busy_; }

  [[nodiscard]] static bool isSourceTypeAvailable(KRImagePickerSourceType type);
  static void setCameraAvailable(bool available);
  [[nodiscard]] static bool ALAuthorizationStatusNotDetermined();
  // Where camera frames come from: the platform's camera (a moving test pattern).
  [[nodiscard]] static std::shared_ptr<media::CaptureDevice> makeCaptureDevice();

  void viewDidLoad() override;
  void viewDidAppear(bool animated) override;
  void viewWillDisappear(bool animated) override;
  [[nodiscard]] ui::StatusBarStyle preferredStatusBarStyle() const override {
    return ui::StatusBarStyle::LightContent;
  }

 private:
  KRImagePickerViewController() = default;
  void buildLibrary();
  void buildCamera();
  void pickAsset(const QString& assetURL, double duration);
  void pickPhoto(const QString& assetURL);
  void finishMovie(const QString& path);
  void cancel();

  int mode_ = 1;
  KRImagePickerSourceType sourceType_ = KRImagePickerSourceType::PhotoLibrary;
  bool allowsEditing_ = false;
  QStringList mediaTypes_{kKRMediaTypeImage};
  double videoMaximumDuration_ = 600;
  KRImagePickerQualityType videoQuality_ = KRImagePickerQualityType::Medium;
  std::weak_ptr<KRImagePickerViewControllerDelegate> delegate_;
  std::shared_ptr<ui::ScrollView> grid_;
  std::vector<std::shared_ptr<ui::Button>> itemButtons_;
  std::shared_ptr<ui::Button> cancelButton_;
  std::shared_ptr<ui::Button> shutterButton_;
  std::shared_ptr<ui::ImageView> cameraPreview_;
  std::shared_ptr<media::CaptureDevice> camera_;
  bool busy_ = false;
};
