#include "Platform/Media/MoviePlayerView.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Media/VideoFrameReader.h"
#include "Platform/UI/Drawing/DrawingContext.h"

#include <algorithm>

namespace media {

MoviePlayerView::MoviePlayerView(const ui::Rect& frame) : ui::View(frame) {
  setBackgroundColor(ui::Color::black());
}

MoviePlayerView::~MoviePlayerView() { stopTimer(); }

bool MoviePlayerView::setContentPath(const QString& path, fnd::Error* error) {
  stopTimer();
  path_ = path;
  reader_ = VideoFrameReader::open(path, error);
  info_.reset();
  image_.reset();
  upcomingTime_.reset();
  readerEnded_ = false;
  position_ = 0;
  if (reader_) {
    info_ = reader_->info();
    if (!showFrameAt(0, error)) {
      reader_.reset();
      info_.reset();
    }
  }
  setNeedsDisplay();
  return reader_ != nullptr;
}

double MoviePlayerView::currentTime() const {
  if (!timer_) {
    return position_;
  }
  return std::min(duration(), playOrigin_ + (fnd::Clock::now() - playStartedAt_));
}

void MoviePlayerView::play() {
  if (!reader_ || timer_) {
    return;
  }
  if (position_ >= duration()) {
    seek(0);
  }
  playOrigin_ = position_;
  playStartedAt_ = fnd::Clock::now();
  const double rate = info_->frameRate > 0 ? std::clamp(info_->frameRate, 1.0, 60.0) : 30.0;
  auto self = std::static_pointer_cast<MoviePlayerView>(shared_from_this());
  timer_ = fnd::Timer::scheduledTimer(1.0 / rate, self, true, [raw = self.get()](fnd::Timer&) { raw->tick(); });
}

void MoviePlayerView::pause() {
  if (timer_) {
    position_ = currentTime();
    stopTimer();
  }
}

void MoviePlayerView::seek(double seconds) {
  if (!reader_) {
    return;
  }
  const double target = std::clamp(seconds, 0.0, duration());
  fnd::Error error;
  upcomingTime_.reset();
  readerEnded_ = false;
  image_.reset();
  if (!reader_->seek(target, &error) || !showFrameAt(target, &error)) {
    finish(error);
    return;
  }
  position_ = target;
  playOrigin_ = target;
  playStartedAt_ = fnd::Clock::now();
  if (progress_) {
    progress_(target, duration());
  }
}

bool MoviePlayerView::showFrameAt(double seconds, fnd::Error* error) {
  const double slack = info_->frameRate > 0 ? 0.5 / info_->frameRate : 0.001;
  bool changed = false;
  while (!readerEnded_) {
    if (!upcomingTime_) {
      fnd::Error failure;
      auto frame = reader_->nextFrame(&failure);
      if (!frame) {
        readerEnded_ = true;
        if (!failure.domain.isEmpty()) {
          *error = failure;
          return false;
        }
        break;
      }
      upcomingTime_ = frame->time;
      upcomingImage_ = std::move(frame->image);
    }
    // The first picture stands in for any earlier time.
    if (*upcomingTime_ > seconds + slack && image_) {
      break;
    }
    image_ = ui::Image::make(std::move(upcomingImage_));
    upcomingImage_ = QImage();
    upcomingTime_.reset();
    changed = true;
  }
  if (!image_) {
    *error = videoError(VideoErrorCode::Damaged, QStringLiteral("no picture could be decoded"));
    return false;
  }
  if (changed) {
    setNeedsDisplay();
  }
  return true;
}

void MoviePlayerView::tick() {
  const double now = currentTime();
  fnd::Error error;
  if (!showFrameAt(now, &error)) {
    finish(error);
    return;
  }
  if (progress_) {
    progress_(now, duration());
  }
  if (now >= duration()) {
    finish(std::nullopt);
  }
}

void MoviePlayerView::finish(std::optional<fnd::Error> error) {
  position_ = error ? currentTime() : duration();
  stopTimer();
  if (completion_) {
    completion_(std::move(error));
  }
}

void MoviePlayerView::stopTimer() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
}

void MoviePlayerView::drawRect(const ui::Rect& rect) {
  ui::DrawingContext* context = ui::DrawingContext::current();
  context->setFillColor(ui::Color::black());
  context->fillRect(rect);
  if (!image_) {
    return;
  }
  const ui::Size size = image_->size();
  const ui::Rect area = bounds();
  if (size.width <= 0 || size.height <= 0) {
    return;
  }
  const double scale = std::min(area.size.width / size.width, area.size.height / size.height);
  const double width = size.width * scale;
  const double height = size.height * scale;
  context->drawImage({area.origin.x + (area.size.width - width) / 2, area.origin.y + (area.size.height - height) / 2,
                      width, height},
                     *image_);
}

}  // namespace media
