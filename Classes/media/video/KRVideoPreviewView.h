#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/View.h"

#include <QString>
#include <QUrl>

#include <memory>
#include <optional>

class KRVideoPreviewView;

// The composer. The error is always absent.
class KRVideoPreviewViewDelegate {
 public:
  virtual ~KRVideoPreviewViewDelegate() = default;
  virtual void videoPreviewDidTouched(KRVideoPreviewView& preview, const std::optional<fnd::Error>& error) = 0;
  virtual void videoPreviewDidDeleteVideo(KRVideoPreviewView& preview, const std::optional<fnd::Error>& error) = 0;
  virtual void videoPreviewWillReShoot(KRVideoPreviewView& preview, const std::optional<fnd::Error>& error) = 0;
};

// The composer's video tile: the first frame of the video just recorded or imported, 160 x 160 in the middle
// with a play mark, and a delete button at the bottom right. Empty (no picture, delete disabled) without a
// video. The length and the natural size are kept for the composer only.
class KRVideoPreviewView : public ui::View {
 public:
  using Ptr = std::shared_ptr<KRVideoPreviewView>;
  static constexpr double kPreviewSide = 160;

  [[nodiscard]] static Ptr create(const ui::Rect& frame);

  [[nodiscard]] std::shared_ptr<KRVideoPreviewViewDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(std::weak_ptr<KRVideoPreviewViewDelegate> delegate) { delegate_ = std::move(delegate); }

  [[nodiscard]] const std::optional<QString>& videoPath() const { return videoPath_; }
  void setVideoPath(const std::optional<QString>& path);
  [[nodiscard]] int length() const { return length_; }
  void setLength(int seconds) { length_ = seconds; }
  [[nodiscard]] int width() const { return width_; }
  void setWidth(int width) { width_ = width; }
  [[nodiscard]] int height() const { return height_; }
  void setHeight(int height) { height_ = height; }

  [[nodiscard]] const std::shared_ptr<ui::ImageView>& preview() const { return preview_; }
  [[nodiscard]] const std::shared_ptr<ui::Button>& clearButton() const { return clearButton_; }

  void clear();
  void deleteVideo();
  void reShoot();
  void previewTouched();

  // The still of a video file at whole seconds (the fraction is dropped); null when it cannot be made.
  [[nodiscard]] static ui::Image::Ptr thumbnailImageForVideo(const QUrl& url, double seconds);

 private:
  KRVideoPreviewView() = default;
  void build();

  std::weak_ptr<KRVideoPreviewViewDelegate> delegate_;
  std::optional<QString> videoPath_;
  int length_ = 0;
  int width_ = 0;
  int height_ = 0;
  std::shared_ptr<ui::ImageView> preview_;
  std::shared_ptr<ui::Button> clearButton_;
};
