#pragma once

#include "Classes/layout/KRLayoutInfo.h"

#include "Platform/UI/Drawing/Image.h"

#include <QString>
#include <QUrl>
#include <QVariantList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// One item of the photo browser: an image in memory, an image file or an address loaded through the image
// downloader. Loading ends with KRBrowserPhoto_LOADING_DID_END_NOTIFICATION (the item as object) on the main
// thread, with or without an image.
class KRBrowserPhoto final : public std::enable_shared_from_this<KRBrowserPhoto> {
 public:
  using Ptr = std::shared_ptr<KRBrowserPhoto>;
  static inline const QString kLoadingDidEndNotification = QStringLiteral("KRBrowserPhoto_LOADING_DID_END_NOTIFICATION");

  [[nodiscard]] static Ptr photoWithImage(const ui::Image::Ptr& image);
  [[nodiscard]] static Ptr photoWithFilePath(const QString& path);
  [[nodiscard]] static Ptr photoWithURL(const QUrl& url);
  // Elements of the wrong kind are skipped: images; path texts; URLs and address texts.
  [[nodiscard]] static std::vector<Ptr> photosWithImages(const std::vector<ui::Image::Ptr>& images);
  [[nodiscard]] static std::vector<Ptr> photosWithFilePaths(const QVariantList& paths);
  [[nodiscard]] static std::vector<Ptr> photosWithURLs(const QVariantList& urls);
  // Drawn once into a new premultiplied bitmap; null when none can be made.
  [[nodiscard]] static ui::Image::Ptr decodedImageWithImage(const ui::Image::Ptr& image);

  [[nodiscard]] const std::optional<QUrl>& photoURL() const { return url_; }
  [[nodiscard]] const std::optional<QString>& photoPath() const { return path_; }
  [[nodiscard]] ui::Image::Ptr underlyingImage() const;
  void setUnderlyingImage(ui::Image::Ptr image);
  void loadUnderlyingImageAndNotify();
  // Only items from a file or an address drop their image.
  void unloadUnderlyingImage();

  std::optional<QString> caption;
  std::shared_ptr<KRLayoutInfo> info;
  int tag = 0;
  // 0 a photo, 1 a video.
  int type = 0;
  std::function<void(float progress)> progressUpdateBlock;

 private:
  void imageLoadingComplete();

  std::optional<QString> path_;
  std::optional<QUrl> url_;
  ui::Image::Ptr image_;
  bool loading_ = false;
};
