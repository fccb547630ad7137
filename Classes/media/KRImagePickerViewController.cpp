#include "Classes/media/KRImagePickerViewController.h"

#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Media/MediaSupport.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/Media/VideoThumbnail.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Text/Font.h"

#include <QFile>
#include <QFileInfo>

#include <cmath>

namespace {

bool gCameraAvailable = true;

constexpr double kBarHeight = 44;

// A movie asset's bytes, read through the library (it never hands out its own paths).
QByteArray assetBytes(const ui::AssetRepresentation& representation) {
  const long long size = representation.size();
  if (size <= 0) return {};
  QByteArray bytes(static_cast<qsizetype>(size), Qt::Uninitialized);
  fnd::Error error;
  const long long read = representation.getBytes(bytes.data(), 0, size, &error);
  if (read != size) return {};
  return bytes;
}

}  // namespace

KRImagePickerViewController::Ptr KRImagePickerViewController::create() {
  Ptr picker(new KRImagePickerViewController());
  picker->setMode(1);
  return picker;
}

KRImagePickerViewController::~KRImagePickerViewController() {
  if (camera_) {
    camera_->setFrameHandler({});
    camera_->stopRunning();
  }
}

void KRImagePickerViewController::setMode(int mode) {
  mode_ = mode;
  if ((mode == 2 || mode == 3) && sourceType_ == KRImagePickerSourceType::Camera) allowsEditing_ = false;
}

bool KRImagePickerViewController::isSourceTypeAvailable(KRImagePickerSourceType type) {
  return type != KRImagePickerSourceType::Camera || gCameraAvailable;
}

void KRImagePickerViewController::setCameraAvailable(bool available) { gCameraAvailable = available; }

bool KRImagePickerViewController::ALAuthorizationStatusNotDetermined() {
  return ui::AssetsLibrary::authorizationStatus() == ui::PhotoAuthorizationStatus::NotDetermined;
}

std::shared_ptr<media::CaptureDevice> KRImagePickerViewController::makeCaptureDevice() {
  return media::CaptureDevice::testPatternDevice();
}

void KRImagePickerViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  videoQuality_ = KRImagePickerQualityType::High;
  view()->setBackgroundColor(ui::Color::black());
  const double width = view()->bounds().width();
  auto bar = std::make_shared<ui::View>(ui::Rect(0, 0, width, kBarHeight));
  bar->setBackgroundColor(ui::Color::colorWithWhite(0.12));
  view()->addSubview(bar);
  const std::weak_ptr<KRImagePickerViewController> weak =
      std::static_pointer_cast<KRImagePickerViewController>(sharedController());
  cancelButton_ = std::make_shared<ui::Button>(ui::Rect(width - 64, 6, 56, 32));
  cancelButton_->setTitle(QStringLiteral("取消"), ui::ControlStateNormal);
  cancelButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  cancelButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(16));
  cancelButton_->addTarget(weak, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->cancel();
  }, ui::ControlEventTouchUpInside);
  bar->addSubview(cancelButton_);
  if (sourceType_ == KRImagePickerSourceType::Camera) {
    buildCamera();
  } else {
    buildLibrary();
  }
}

void KRImagePickerViewController::buildLibrary() {
  const ui::Rect bounds = view()->bounds();
  grid_ = std::make_shared<ui::ScrollView>(ui::Rect(0, kBarHeight, bounds.width(), bounds.height() - kBarHeight));
  view()->addSubview(grid_);
  const bool movies = mediaTypes_.contains(kKRMediaTypeMovie);
  const bool images = mediaTypes_.contains(kKRMediaTypeImage);
  const auto filter = movies && images ? ui::AssetsFilter::AllAssets
                      : movies         ? ui::AssetsFilter::AllVideos
                                       : ui::AssetsFilter::AllPhotos;
  const std::weak_ptr<KRImagePickerViewController> weak =
      std::static_pointer_cast<KRImagePickerViewController>(sharedController());
  ui::AssetsLibrary().enumerateGroupsWithTypes(
      ui::AssetsLibrary::kGroupSavedPhotos,
      [weak, filter](const std::shared_ptr<ui::AssetsGroup>& group, bool& stop) {
        auto self = weak.lock();
        if (!self || !group) return;
        stop = true;
        group->setAssetsFilter(filter);
        const double side = std::floor((self->grid_->bounds().width() - 5 * kItemGap) / 4);
        int index = 0;
        std::vector<std::shared_ptr<ui::Asset>> assets;
        group->enumerateAssetsUsingBlock([&assets](const std::shared_ptr<ui::Asset>& asset, int, bool&) {
          if (asset) assets.push_back(asset);
        });
        for (const auto& asset : assets) {
          auto button = std::make_shared<ui::Button>(ui::Rect(kItemGap + (index % 4) * (side + kItemGap),
                                                              kItemGap + (index / 4) * (side + kItemGap), side, side));
          ui::Image::Ptr still;
          if (asset->type() == ui::AssetType::Video) {
            fnd::Error error;
            const QImage frame = media::VideoThumbnail::bitmapAtTime(
                assetBytes(*asset->defaultRepresentation()), 0, &error);
            if (!frame.isNull()) still = ui::Image::make(frame);
          } else {
            still = asset->thumbnail();
          }
          button->setBackgroundColor(ui::Color::colorWithWhite(0.25));
          button->setBackgroundImage(still, ui::ControlStateNormal);
          const QString url = asset->assetURL().absoluteString();
          const double duration = asset->duration();
          const bool isVideo = asset->type() == ui::AssetType::Video;
          button->addTarget(weak, [weak, url, duration, isVideo](ui::Control&) {
            auto picker = weak.lock();
            if (!picker || picker->busy_) return;
            if (isVideo) {
              picker->pickAsset(url, duration);
            } else {
              picker->pickPhoto(url);
            }
          }, ui::ControlEventTouchUpInside);
          self->grid_->addSubview(button);
          self->itemButtons_.push_back(button);
          ++index;
        }
        self->grid_->setContentSize({self->grid_->bounds().width(), kItemGap + std::ceil(index / 4.0) * (side + kItemGap)});
      },
      [](const fnd::Error&) {});
}

void KRImagePickerViewController::pickAsset(const QString& assetURL, double duration) {
  const auto url = fnd::URL::URLWithString(assetURL);
  if (!url) return;
  busy_ = true;
  const std::weak_ptr<KRImagePickerViewController> weak =
      std::static_pointer_cast<KRImagePickerViewController>(sharedController());
  ui::AssetsLibrary().assetForURL(
      *url,
      [weak, duration](const std::shared_ptr<ui::Asset>& asset) {
        auto self = weak.lock();
        if (!self) return;
        const QByteArray bytes = asset ? assetBytes(*asset->defaultRepresentation()) : QByteArray();
        const QString suffix = asset ? QFileInfo(asset->defaultRepresentation()->filename()).suffix() : QString();
        const QString copy = media::uniqueTemporaryPath(QStringLiteral("picked"),
                                                        QStringLiteral(".") + (suffix.isEmpty() ? "mov" : suffix));
        QFile file(copy);
        if (bytes.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
          file.remove();
          self->busy_ = false;
          return;
        }
        file.close();
        if (!self->allowsEditing_ || duration <= self->videoMaximumDuration_) {
          self->finishMovie(copy);
          return;
        }
        // The trim keeps the movie's first allowed stretch.
        const QString trimmed = media::uniqueTemporaryPath(QStringLiteral("trimmed"), QStringLiteral(".mp4"));
        media::VideoExportSettings settings;
        settings.maxDuration = self->videoMaximumDuration_;
        media::VideoExport::exportAsynchronously(
            copy, trimmed, settings, {}, [weak, copy, trimmed](std::optional<fnd::Error> error) {
              QFile::remove(copy);
              auto picker = weak.lock();
              if (!picker) {
                QFile::remove(trimmed);
                return;
              }
              if (error) {
                picker->busy_ = false;
                return;
              }
              picker->finishMovie(trimmed);
            });
      },
      [weak](const fnd::Error&) {
        if (auto self = weak.lock()) self->busy_ = false;
      });
}

void KRImagePickerViewController::pickPhoto(const QString& assetURL) {
  const auto url = fnd::URL::URLWithString(assetURL);
  if (!url) return;
  const std::weak_ptr<KRImagePickerViewController> weak =
      std::static_pointer_cast<KRImagePickerViewController>(sharedController());
  ui::AssetsLibrary().assetForURL(
      *url,
      [weak](const std::shared_ptr<ui::Asset>& asset) {
        auto self = weak.lock();
        if (!self || !asset) return;
        const auto photo = asset->defaultRepresentation()->fullScreenImage();
        if (auto d = self->delegate(); d && photo) {
          d->imagePickerControllerDidFinishPickingMediaWithInfo(*self, {kKRMediaTypeImage, {}, photo});
        }
      },
      [](const fnd::Error&) {});
}

void KRImagePickerViewController::finishMovie(const QString& path) {
  busy_ = false;
  auto d = delegate();
  if (!d) {
    QFile::remove(path);
    return;
  }
  d->imagePickerControllerDidFinishPickingMediaWithInfo(*this, {kKRMediaTypeMovie, QUrl::fromLocalFile(path), {}});
}

void KRImagePickerViewController::buildCamera() {
  const ui::Rect bounds = view()->bounds();
  cameraPreview_ = std::make_shared<ui::ImageView>(ui::Rect(0, kBarHeight, bounds.width(), bounds.width()));
  cameraPreview_->setContentMode(ui::ContentMode::ScaleAspectFill);
  cameraPreview_->setClipsToBounds(true);
  view()->addSubview(cameraPreview_);
  shutterButton_ = std::make_shared<ui::Button>(ui::Rect((bounds.width() - 72) / 2, bounds.height() - 96, 72, 72));
  shutterButton_->setBackgroundColor(ui::Color::white());
  shutterButton_->layer()->setCornerRadius(36);
  const std::weak_ptr<KRImagePickerViewController> weak =
      std::static_pointer_cast<KRImagePickerViewController>(sharedController());
  shutterButton_->addTarget(weak, [weak](ui::Control&) {
    auto self = weak.lock();
    if (!self || !self->camera_ || self->camera_->currentFrame().isNull()) return;
    const auto photo = ui::Image::make(self->camera_->currentFrame());
    if (auto d = self->delegate()) d->imagePickerControllerDidFinishPickingMediaWithInfo(*self, {kKRMediaTypeImage, {}, photo});
  }, ui::ControlEventTouchUpInside);
  view()->addSubview(shutterButton_);
  if (Tools::AVCaptureDeviceAuthorizationStatusDenied() || !gCameraAvailable) return;
  camera_ = makeCaptureDevice();
  if (!camera_) return;
  const std::weak_ptr<ui::ImageView> preview = cameraPreview_;
  camera_->setFrameHandler([preview](const QImage& frame) {
    if (auto view = preview.lock()) view->setImage(ui::Image::make(frame));
  });
  camera_->startRunning();
}

void KRImagePickerViewController::viewDidAppear(bool animated) {
  KRBaseViewController::viewDidAppear(animated);
  if (!Tools::AVCaptureDeviceAuthorizationStatusDenied()) return;
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("阿笺没有权限访问您的相机T_T"),
                                               QStringLiteral("您可以在系统的[设置]-[隐私]-[相机]中开放权限"),
                                               QStringLiteral("确定"));
  alert->show();
}

void KRImagePickerViewController::viewWillDisappear(bool animated) {
  KRBaseViewController::viewWillDisappear(animated);
  if (camera_) camera_->stopRunning();
}

void KRImagePickerViewController::cancel() {
  if (auto d = delegate()) {
    d->imagePickerControllerDidCancel(*this);
  } else {
    dismissViewControllerAnimated(true);
  }
}
