/*
 * Lets the user slide a local video under a square window and exports the framed part. Loading
 * probes the file, lays out a scroller whose direction depends on the track's turn, and starts
 * playback. The scroller's offset is the only record of the chosen part; it is turned into pixels
 * when the user confirms. The export runs asynchronously with the buttons disabled, and its
 * callback either hands the result to the delegate or shows an error.
 */
#include "Classes/media/video/KRVideoEditorViewController.h"

#include "Classes/media/video/AVAsset+VideoInfo.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/Sandbox.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cmath>

KRVideoScrollerView::KRVideoScrollerView(const ui::Rect& frame) : ui::ScrollView(frame) {
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setDecelerationRate(DecelerationRateFast);
}

KRVideoEditorViewController::Ptr KRVideoEditorViewController::initWithVideoURL(const QUrl& url) {
  Ptr editor(new KRVideoEditorViewController());
  editor->videoURL_ = url;
  return editor;
}

KRVideoEditorViewController::~KRVideoEditorViewController() {
  if (player_) player_->setCompletionHandler({});
}

namespace {
bool quarterTurned(int code) { return code == 2 || code == 3; }
}  // namespace

void KRVideoEditorViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  view()->setBackgroundColor(ui::Color::black());
  const double S = ui::Screen::mainScreen().bounds().height();
  // B is the height kept free at the bottom. On a 568-point screen S - B is 479, which leaves 79.5
  // points above and below the 320-point window; on a 480-point screen it is 426, which leaves 53.
  const double B = S > 480 ? 89 : 54;
  const double side = kWindowSide;
  info_ = videoURL_.isLocalFile() ? AVAsset_VideoInfo::probe(videoURL_.toLocalFile()) : std::nullopt;
  orientation_ = AVAsset_VideoInfo::videoOrientationInfo(info_);
  const QSize natural = AVAsset_VideoInfo::videoSizeInfo(info_);
  // Without a probed size both sides become 1, which avoids a division by zero and gives a square
  // 320 x 320 content.
  const double w = natural.width() > 0 ? natural.width() : 1;
  const double h = natural.height() > 0 ? natural.height() : 1;
  ui::Size content;
  // The natural size is the stored one, so after a quarter turn its width is the upright height. A
  // stored 1920 x 1080 track becomes 320 wide and about 569 high. The scroller fills the whole
  // area above the bar, and the insets let both ends of the picture reach the window's edges; the
  // offset of -inset starts at the top.
  if (quarterTurned(orientation_)) {
    scroller_ = std::make_shared<KRVideoScrollerView>(ui::Rect(0, 0, side, S - B));
    const double inset = (S - B - side) / 2;
    content = {side, w / h * side};
    scroller_->setContentSize(content);
    scroller_->setContentInset({inset, 0, inset, 0});
    scroller_->setContentOffset({0, -inset});
  } else {
    // Here the scroller is exactly the window, so no insets are needed. A 1920 x 1080 picture
    // becomes about 569 wide and 320 high and slides sideways.
    scroller_ = std::make_shared<KRVideoScrollerView>(ui::Rect(0, (S - B - side) / 2, side, side));
    content = {w / h * side, side};
    scroller_->setContentSize(content);
  }
  view()->addSubview(scroller_);
  player_ = std::make_shared<media::MoviePlayerView>(ui::Rect({0, 0}, content));
  // Touches must pass through the player to the scroller, or the picture could not be dragged.
  player_->setUserInteractionEnabled(false);
  scroller_->addSubview(player_);
  const std::weak_ptr<KRVideoEditorViewController> weak =
      std::static_pointer_cast<KRVideoEditorViewController>(sharedController());
  // The player is owned by this controller, so a strong capture would make a cycle and keep both
  // alive.
  player_->setCompletionHandler([weak](const std::optional<fnd::Error>&) {
    if (auto self = weak.lock()) self->playerItemDidReachEnd();
  });
  const double width = view()->bounds().width();
  mask_ = std::make_shared<KRImageClipMaskView>(ui::Rect(0, 0, width, view()->bounds().height() - B), width);
  view()->addSubview(mask_);
  fnd::Error error;
  if (videoURL_.isLocalFile() && player_->setContentPath(videoURL_.toLocalFile(), &error)) player_->play();
  // Comes after the attempt to play, because the bar's closing sync picks the play or pause image
  // from the player's actual state. It also puts the buttons above the mask.
  initBottomBar();
}

void KRVideoEditorViewController::initBottomBar() {
  const std::weak_ptr<KRVideoEditorViewController> weak =
      std::static_pointer_cast<KRVideoEditorViewController>(sharedController());
  const double width = view()->bounds().width();
  const double height = view()->bounds().height();
  auto make = [&](const ui::Rect& frame, const QString& image, void (KRVideoEditorViewController::*method)()) {
    auto button = std::make_shared<ui::Button>(frame);
    button->setImage(ui::Image::named(image), ui::ControlStateNormal);
    // The handler outlives this call, so it copies the weak pointer and the method pointer; the
    // references captured by the outer lambda are used only while the bar is being built.
    button->addTarget(weak, [weak, method](ui::Control&) {
      if (auto self = weak.lock()) (self.get()->*method)();
    }, ui::ControlEventTouchUpInside);
    view()->addSubview(button);
    return button;
  };
  cancelButton_ = make({5, 5, 34, 34}, QStringLiteral("video_cancel"), &KRVideoEditorViewController::onClickBackButton);
  doneButton_ = make({width - 39, 5, 34, 34}, QStringLiteral("video_next"), &KRVideoEditorViewController::onClickDoneButton);
  playButton_ = make({(ui::Screen::mainScreen().bounds().width() - 30) / 2, height - 45, 30, 28},
                     QStringLiteral("pause_button"), &KRVideoEditorViewController::playPauseHandler);
  syncPlayPauseButton();
}

void KRVideoEditorViewController::viewWillDisappear(bool animated) {
  KRBaseViewController::viewWillDisappear(animated);
  ui::StatusBar::shared().setHidden(true);
  if (auto nav = navigationController()) nav->setNavigationBarHidden(true);
}

void KRVideoEditorViewController::playVideo() {
  player_->play();
  syncPlayPauseButton();
}

void KRVideoEditorViewController::pauseVideo() {
  player_->pause();
  syncPlayPauseButton();
}

void KRVideoEditorViewController::syncPlayPauseButton() {
  // The button does not exist until the bar is built.
  if (!playButton_) return;
  playButton_->setImage(ui::Image::named(isPlaying() ? QStringLiteral("pause_button") : QStringLiteral("play_button")),
                        ui::ControlStateNormal);
}

void KRVideoEditorViewController::playPauseHandler() {
  if (isPlaying()) {
    pauseVideo();
  } else {
    playVideo();
  }
}

// Rewinds before pausing, so the next tap on the play button starts from the first frame.
void KRVideoEditorViewController::playerItemDidReachEnd() {
  player_->seek(0);
  pauseVideo();
}

void KRVideoEditorViewController::onClickBackButton() {
  if (auto nav = navigationController()) nav->popViewControllerAnimated(true);
}

QRect KRVideoEditorViewController::cropRect() const {
  if (!info_) return {};
  const QSize upright = info_->displaySize();
  const int shortSide = std::min(upright.width(), upright.height());
  const double pixelsPerPoint = shortSide / kWindowSide;
  const ui::Point offset = scroller_->contentOffset();
  const ui::EdgeInsets inset = scroller_->contentInset();
  const int longSide = std::max(upright.width(), upright.height());
  if (quarterTurned(orientation_)) {
    const int y = static_cast<int>(std::lround((offset.y + inset.top) * pixelsPerPoint));
    // Scrolling can overshoot the ends, so the square is held inside the picture; with 1080 x 1920
    // y stays within 0 to 840.
    return {0, std::clamp(y, 0, std::max(0, longSide - shortSide)), shortSide, shortSide};
  }
  // The scroller's left edge is the window's left edge, so the offset counts by itself: 100 points
  // at 3.375 give 338.
  const int x = static_cast<int>(std::lround(offset.x * pixelsPerPoint));
  return {std::clamp(x, 0, std::max(0, longSide - shortSide)), 0, shortSide, shortSide};
}

void KRVideoEditorViewController::setButtonsEnabled(bool enabled) {
  for (const auto& button : {cancelButton_, doneButton_, playButton_}) button->setEnabled(enabled);
}

void KRVideoEditorViewController::onClickDoneButton() {
  pauseVideo();
  // Without probed info there is no crop to compute, so the export is refused before any file is
  // touched.
  if (!videoURL_.isLocalFile() || !info_) {
    KRToast::showErrorWithString(QStringLiteral("视频保存出错"));
    return;
  }
  // The name is fixed, so each export replaces the previous result. A receiver that wants to keep
  // the video must move or copy it before the next one.
  const QString output = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("cropedvideo.mp4"));
  QFile::remove(output);
  resultUrl_ = QUrl::fromLocalFile(output);
  media::VideoExportSettings settings;
  settings.maxDuration = 15;
  settings.frameRate = 15;
  settings.keyFrameInterval = 15;
  settings.crop = cropRect();
  settings.renderSize = {kRenderSide, kRenderSide};
  // Stays off until the callback, so a second tap cannot start another export into the same file
  // or leave the screen midway.
  setButtonsEnabled(false);
  const std::weak_ptr<KRVideoEditorViewController> weak =
      std::static_pointer_cast<KRVideoEditorViewController>(sharedController());
  media::VideoExport::exportAsynchronously(videoURL_.toLocalFile(), output, settings, {},
                                           [weak, output](std::optional<fnd::Error> error) {
                                             // The editor may be gone by now, and then nobody is
                                             // told. The strong pointer keeps it alive through the
                                             // delegate call.
                                             auto self = weak.lock();
                                             if (!self) return;
                                             // Comes before the error check, so the user can try
                                             // again or leave after a failure.
                                             self->setButtonsEnabled(true);
                                             if (error) {
                                               QFile::remove(output);
                                               KRToast::showErrorWithString(QStringLiteral("视频保存出错"));
                                               return;
                                             }
                                             if (auto d = self->delegate()) {
                                               d->videoEditorViewControllerFinished(*self, self->resultUrl_);
                                             }
                                           });
}

