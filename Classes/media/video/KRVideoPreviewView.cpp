#include "Classes/media/video/KRVideoPreviewView.h"

#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Media/VideoThumbnail.h"
#include "Platform/UI/Gestures/TapGestureRecognizer.h"

#include <cmath>

KRVideoPreviewView::Ptr KRVideoPreviewView::create(const ui::Rect& frame) {
  Ptr tile(new KRVideoPreviewView());
  tile->setFrame(frame);
  tile->build();
  return tile;
}

void KRVideoPreviewView::build() {
  const auto skin = KRSkinManager::shareInstance();
  setBackgroundColor(skin->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  const std::weak_ptr<KRVideoPreviewView> weak = std::static_pointer_cast<KRVideoPreviewView>(sharedView());

  const ui::Rect frame = this->frame();
  preview_ = std::make_shared<ui::ImageView>(ui::Rect((frame.width() - kPreviewSide) / 2,
                                                      (frame.height() - kPreviewSide) / 2, kPreviewSide,
                                                      kPreviewSide));
  preview_->setBackgroundColor(ui::Color::black());
  preview_->setUserInteractionEnabled(true);
  auto tap = std::make_shared<ui::TapGestureRecognizer>();
  tap->addTarget(weak, [weak](ui::GestureRecognizer&) {
    if (auto self = weak.lock()) self->previewTouched();
  });
  preview_->addGestureRecognizer(tap);
  preview_->setHidden(true);
  auto playMark = std::make_shared<ui::ImageView>(ui::Rect(40, 40, 80, 80));
  playMark->setImage(ui::Image::named(QStringLiteral("video_play_button")));
  preview_->addSubview(playMark);
  addSubview(preview_);

  clearButton_ = std::make_shared<ui::Button>(ui::ButtonType::Custom);
  clearButton_->setFrame({frame.width() - 25 - 27, frame.height() - 14 - 27, 27, 27});
  clearButton_->setImage(skin->imageWithKey(QStringLiteral("kCreateAudioDelIcon")), ui::ControlStateNormal);
  const auto selected = skin->imageWithKey(QStringLiteral("kCreateAudioDelSelectedIcon"));
  clearButton_->setImage(selected, ui::ControlStateHighlighted);
  clearButton_->setImage(selected, ui::ControlStateSelected);
  clearButton_->setImage(skin->imageWithKey(QStringLiteral("kCreateAudioDelDisabledIcon")), ui::ControlStateDisabled);
  clearButton_->addTarget(weak, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->deleteVideo();
  }, ui::ControlEventTouchUpInside);
  clearButton_->setEnabled(false);
  addSubview(clearButton_);
}

void KRVideoPreviewView::setVideoPath(const std::optional<QString>& path) {
  videoPath_ = path;
  if (path) {
    clearButton_->setEnabled(true);
    preview_->setHidden(false);
    preview_->setImage(thumbnailImageForVideo(QUrl::fromLocalFile(*path), 0));
  } else {
    clearButton_->setEnabled(false);
    preview_->setHidden(true);
  }
}

void KRVideoPreviewView::clear() {
  setVideoPath(std::nullopt);
  length_ = 0;
}

void KRVideoPreviewView::deleteVideo() {
  clear();
  if (auto d = delegate()) d->videoPreviewDidDeleteVideo(*this, std::nullopt);
}

void KRVideoPreviewView::reShoot() {
  clear();
  if (auto d = delegate()) d->videoPreviewWillReShoot(*this, std::nullopt);
}

void KRVideoPreviewView::previewTouched() {
  if (auto d = delegate()) d->videoPreviewDidTouched(*this, std::nullopt);
}

ui::Image::Ptr KRVideoPreviewView::thumbnailImageForVideo(const QUrl& url, double seconds) {
  if (!url.isLocalFile()) return nullptr;
  fnd::Error error;
  return media::VideoThumbnail::imageAtTime(url.toLocalFile(), std::trunc(seconds), &error);
}
