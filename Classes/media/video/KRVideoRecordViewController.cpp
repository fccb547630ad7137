#include "Classes/media/video/KRVideoRecordViewController.h"

#include "Classes/media/video/AVAsset+VideoInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Media/VideoExport.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"
#include "Platform/UI/Views/Window.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <cmath>

namespace {

const QString kBannerReady = QStringLiteral("按住红色按钮开始拍摄");
const QString kBannerFilming = QStringLiteral("松开暂停");
const QString kBannerPaused = QStringLiteral("换个场景，按住继续拍摄");
const QString kBannerTooShort = QStringLiteral("至少录制到细线右边");
const QString kBannerCanFinish = QStringLiteral("点击右上角按钮完成拍摄");
constexpr double kFocusSettleSeconds = 0.5;

// A first-use picture over the whole window that any touch takes away.
class GuideOverlay : public ui::View {
 public:
  explicit GuideOverlay(const ui::Rect& frame) : ui::View(frame) { setBackgroundColor(ui::Color::clear()); }
  ui::View::Ptr hitTest(const ui::Point& p, const ui::Event* event) override {
    if (!pointInside(p, event)) return nullptr;
    const auto self = sharedView();
    fnd::DispatchQueue::mainQueue()->async([self] { self->removeFromSuperview(); });
    return self;
  }
};

// The screen on top of the key window: the last presented screen, or the top of its navigation stack.
ui::ViewController::Ptr topController() {
  auto window = ui::Window::keyWindow();
  if (!window || !window->rootViewController()) return nullptr;
  ui::ViewController::Ptr top = window->rootViewController();
  for (;;) {
    if (auto presented = top->presentedViewController()) {
      top = presented;
    } else if (auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top); nav && nav->topViewController()) {
      top = nav->topViewController();
    } else {
      return top;
    }
  }
}

}  // namespace

KRVideoRecordViewController::Ptr KRVideoRecordViewController::create() {
  Ptr recorder(new KRVideoRecordViewController());
  recorder->init();
  return recorder;
}

KRVideoRecordViewController::~KRVideoRecordViewController() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  if (capture_) {
    capture_->setFrameHandler({});
    if (capture_->isRecording()) {
      capture_->cancelRecording();
      QFile::remove(recordingPath_);
    }
    capture_->stopRunning();
  }
  fnd::Application::sharedApplication()->setIdleTimerDisabled(false);
}

void KRVideoRecordViewController::init() {
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  auto self = weak.lock();
  auto& center = fnd::NotificationCenter::defaultCenter();
  center.addObserver(self, fnd::Application::kDidBecomeActiveNotification, [weak](const fnd::Notification&) {
    if (auto s = weak.lock()) s->becomeActive();
  });
  center.addObserver(self, fnd::Application::kWillResignActiveNotification, [](const fnd::Notification&) {});
  capture_ = KRImagePickerViewController::makeCaptureDevice();
  if (capture_) {
    capture_->setFrameHandler([weak](const QImage& frame) {
      auto s = weak.lock();
      if (!s) return;
      if (s->previewLayer_) s->previewLayer_->setImage(ui::Image::make(frame));
      // The frame is written after this call; its length is read once the device is done with it.
      if (s->listening_ && s->capturing_) {
        fnd::DispatchQueue::mainQueue()->async(weak, [weak] {
          if (auto r = weak.lock()) r->frameCaptured();
        });
      }
    });
  }
}

ExtendedHitButton::Ptr KRVideoRecordViewController::makeButton(const QString& normal, const QString& other,
                                                               unsigned otherState) {
  auto button = ExtendedHitButton::extendedHitButton();
  button->setImage(ui::Image::named(normal), ui::ControlStateNormal);
  if (!other.isEmpty()) button->setImage(ui::Image::named(other), otherState);
  return button;
}

void KRVideoRecordViewController::viewDidLoad() {
  KRBaseViewController::viewDidLoad();
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  const double W = view()->bounds().width();
  const double H = view()->bounds().height();
  const double screenWidth = ui::Screen::mainScreen().bounds().width();
  auto on = [weak](void (KRVideoRecordViewController::*method)()) {
    return [weak, method](ui::Control&) {
      if (auto self = weak.lock()) (self.get()->*method)();
    };
  };

  progressBar_ = KRVideoProgress::create(ui::Rect(0, 1, W, 42));
  progressBar_->setTintColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kBoyColor")));
  view()->addSubview(progressBar_);

  doneButton_ = makeButton(QStringLiteral("video_next"), {}, 0);
  doneButton_->setFrame({W - 39, 5, 34, 34});
  doneButton_->addTarget(weak, on(&KRVideoRecordViewController::handleDoneButton), ui::ControlEventTouchUpInside);
  view()->addSubview(doneButton_);
  exitButton_ = makeButton(QStringLiteral("video_cancel"), {}, 0);
  exitButton_->setFrame({5, 5, 34, 34});
  exitButton_->addTarget(weak, on(&KRVideoRecordViewController::handleExitButton), ui::ControlEventTouchUpInside);
  view()->addSubview(exitButton_);

  previewView_ = std::make_shared<ui::View>(ui::Rect(0, 44, W, W));
  previewView_->setBackgroundColor(ui::Color::black());
  previewView_->setClipsToBounds(true);
  previewLayer_ = std::make_shared<ui::ImageView>(previewView_->bounds());
  previewLayer_->setContentMode(ui::ContentMode::ScaleAspectFill);
  previewLayer_->setUserInteractionEnabled(false);
  previewView_->addSubview(previewLayer_);
  view()->addSubview(previewView_);
  focusView_ = KRFocusView::create();
  focusView_->setAlpha(0);
  previewView_->addSubview(focusView_);

  if (Tools::AVCaptureDeviceAuthorizationStatusDenied()) {
    permissionLabel_ = KRInstructionView::create(ui::Rect(10, 20, screenWidth - 20, 50));
    permissionLabel_->label()->setNumberOfLines(2);
    const QString first = QStringLiteral("阿笺没有权限访问您的相机T_T");
    ui::AttributedString text(first + QStringLiteral("\n") + QStringLiteral("您可以在系统的[设置]-[隐私]-[相机]中开放权限"),
                              ui::TextAttributes(ui::Font::systemFontOfSize(12)));
    text.addAttributes(ui::TextAttributes(ui::Font::systemFontOfSize(16)), 0, 15);
    permissionLabel_->setAttributedText(text);
    previewView_->addSubview(permissionLabel_);
  } else if (!fnd::UserDefaults::standardUserDefaults()->boolForKey(KRVideoPlayerController::kEverCompleteVideoRecKey)) {
    instructionLabel_ = KRInstructionView::create(ui::Rect(10, 20, screenWidth - 20, 40));
    previewView_->addSubview(instructionLabel_);
  }

  tapGestureRecognizer_ = std::make_shared<ui::TapGestureRecognizer>();
  tapGestureRecognizer_->setNumberOfTapsRequired(1);
  tapGestureRecognizer_->addTarget(weak, [weak](ui::GestureRecognizer& recognizer) {
    auto self = weak.lock();
    if (!self || recognizer.state() != ui::GestureRecognizerState::Ended) return;
    self->handleFocusTap(recognizer.locationInView(self->previewView_.get()));
  });
  previewView_->addGestureRecognizer(tapGestureRecognizer_);

  flipButton_ = makeButton(QStringLiteral("video_turn_camera"), QStringLiteral("video_turn_camera_on"),
                           ui::ControlStateSelected);
  flipButton_->addTarget(weak, on(&KRVideoRecordViewController::handleFlipButton), ui::ControlEventTouchUpInside);
  captureButton_ = makeButton(QStringLiteral("video_start_normal"), QStringLiteral("video_start_down"),
                              ui::ControlStateHighlighted);
  captureButton_->addTarget(weak, on(&KRVideoRecordViewController::handleTouchDown), ui::ControlEventTouchDown);
  captureButton_->addTarget(weak, on(&KRVideoRecordViewController::handlePause),
                            ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
  flashlightButton_ = makeButton(QStringLiteral("video_flashlight"), QStringLiteral("video_flashlight_on"),
                                 ui::ControlStateSelected);
  flashlightButton_->addTarget(weak, on(&KRVideoRecordViewController::handleFlashButton),
                               ui::ControlEventTouchUpInside);
  localVideoButton_ = makeButton(QStringLiteral("video_local_off"), QStringLiteral("video_local_on"),
                                 ui::ControlStateSelected);
  localVideoButton_->addTarget(weak, on(&KRVideoRecordViewController::handleLocalVideoButton),
                               ui::ControlEventTouchUpInside);
  if (ui::Screen::mainScreen().bounds().height() > 480) {
    localVideoButton_->setFrame({15, H - 80, 40, 40});
    flipButton_->setFrame({(W - 40) / 2, H - 200, 40, 40});
    captureButton_->setFrame({(W - 109) / 2, H - 124, 109, 109});
    flashlightButton_->setFrame({W - 55, H - 80, 40, 40});
  } else {
    localVideoButton_->setFrame({15, W + 80, 40, 40});
    auto strip = std::make_shared<ui::View>(ui::Rect(15, W + 5, 40, 30));
    strip->setBackgroundColor(ui::Color::gray());
    strip->setAlpha(0.5);
    view()->addSubview(strip);
    flipButton_->setFrame({15, W, 40, 40});
    captureButton_->setFrame({(W - 80) / 2, W + 60, 80, 80});
    flashlightButton_->setFrame({W - 55, W + 80, 40, 40});
  }
  for (const auto& button : {flipButton_, captureButton_, flashlightButton_, localVideoButton_}) {
    view()->addSubview(button);
  }

  if (!fnd::UserDefaults::standardUserDefaults()->boolForKey(kEverLoadLocalDataKey)) {
    guideView_ = std::make_shared<GuideOverlay>(ui::Screen::mainScreen().bounds());
    auto picture = std::make_shared<ui::ImageView>(
        ui::Rect(30, localVideoButton_->frame().origin.y - 160, 196, 130));
    picture->setImage(ui::Image::named(QStringLiteral("guide_video_upload")));
    guideView_->addSubview(picture);
  }
}

void KRVideoRecordViewController::viewWillAppear(bool animated) {
  KRBaseViewController::viewWillAppear(animated);
  ui::StatusBar::shared().setHidden(true);
  view()->setBackgroundColor(ui::Color::black());
  view()->setAutoresizingMask(ui::AutoresizingFlexibleWidth | ui::AutoresizingFlexibleHeight);
  resetCapture();
  if (capture_ && !Tools::AVCaptureDeviceAuthorizationStatusDenied()) capture_->startRunning();
}

void KRVideoRecordViewController::viewDidAppear(bool animated) {
  KRBaseViewController::viewDidAppear(animated);
  if (!guideView_ || fnd::UserDefaults::standardUserDefaults()->boolForKey(kEverLoadLocalDataKey)) return;
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  fnd::DispatchQueue::mainQueue()->after(0.2, weak, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto window = self->view()->window()) {
      self->guideView_->setFrame(window->bounds());
      window->addSubview(self->guideView_);
    }
  });
  auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setBool(true, kEverLoadLocalDataKey);
  defaults->synchronize();
}

void KRVideoRecordViewController::viewWillDisappear(bool animated) {
  KRBaseViewController::viewWillDisappear(animated);
  if (capture_) capture_->stopRunning();
  ui::StatusBar::shared().setHidden(false);
}

void KRVideoRecordViewController::setBanner(const QString& text) {
  const std::weak_ptr<KRInstructionView> banner = instructionLabel_;
  ui::ViewAnimation::animateWithDuration(0.2, [banner, text] {
    if (auto view = banner.lock()) view->setText(text);
  });
}

void KRVideoRecordViewController::resetCapture() {
  flashlightButton_->setSelected(false);
  flashOn_ = false;
  progressBar_->setProgress(0, false);
  doneButton_->setEnabled(false);
  setBanner(kBannerReady);
  listening_ = true;
  capturing_ = false;
  recording_ = false;
  if (capture_ && capture_->isRecording()) {
    capture_->cancelRecording();
    QFile::remove(recordingPath_);
  }
  // This machine's camera is both: the back one is used when it exists.
  frontCamera_ = false;
  flipButton_->setSelected(frontCamera_);
  flashlightButton_->setEnabled(!frontCamera_);
}

void KRVideoRecordViewController::handleTouchDown() {
  if (recording_) {
    resumeCapture();
  } else {
    startCapture();
  }
}

void KRVideoRecordViewController::handlePause() { pauseCapture(); }

void KRVideoRecordViewController::startCapture() {
  if (!capture_ || Tools::AVCaptureDeviceAuthorizationStatusDenied()) return;
  fnd::Application::sharedApplication()->setIdleTimerDisabled(true);
  setBanner(kBannerFilming);
  recordingPath_ = QDir(fnd::Sandbox::temporaryPath())
                       .filePath(QStringLiteral("video_%1.mp4").arg(QUuid::createUuid().toString(QUuid::WithoutBraces)));
  fnd::Error error;
  if (!capture_->startRecording(recordingPath_, &error)) {
    KRLOG(1, "video", "encounted an error in video capture (%1)", error.localizedDescription());
    return;
  }
  recording_ = true;
  capturing_ = true;
}

void KRVideoRecordViewController::pauseCapture() {
  if (!recording_) return;
  setBanner(kBannerPaused);
  capture_->pauseRecording();
  capturing_ = false;
}

void KRVideoRecordViewController::resumeCapture() {
  setBanner(progressBar_->progress() < KRVideoProgress::kMarkProgress ? kBannerTooShort : kBannerCanFinish);
  capture_->resumeRecording();
  capturing_ = true;
}

void KRVideoRecordViewController::endCapture() {
  fnd::Application::sharedApplication()->setIdleTimerDisabled(false);
  capturing_ = false;
  if (!capture_ || !capture_->isRecording()) return;
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  const QString path = recordingPath_;
  capture_->stopRecording([weak, path](std::optional<fnd::Error> error) {
    auto self = weak.lock();
    if (!self || !self->listening_) {
      // Nobody takes this video any more.
      QFile::remove(path);
      return;
    }
    self->videoFinished(path, error);
  });
}

void KRVideoRecordViewController::frameCaptured() {
  if (!listening_ || !capturing_) return;
  const double t = capture_->recordedDuration();
  if (std::isnan(t)) return;
  const double fraction = t / kKRVideoMaxRecordSeconds;
  progressBar_->setProgress(static_cast<float>(fraction), true);
  doneButton_->setEnabled(fraction > KRVideoProgress::kMarkProgress);
  if (t >= kKRVideoMaxRecordSeconds) handleDoneButton();
}

void KRVideoRecordViewController::handleDoneButton() { endCapture(); }

void KRVideoRecordViewController::videoFinished(const QString& path, const std::optional<fnd::Error>& error) {
  if (error) {
    KRLOG(1, "video", "encounted an error in video capture (%1)", error->localizedDescription());
    QFile::remove(path);
  } else if (recording_) {
    currentVideoPath_ = path;
    auto player = KRVideoPlayerController::initWithVideoPath(path);
    player->setDelegate(std::static_pointer_cast<KRVideoRecordViewController>(sharedController()));
    if (auto nav = navigationController()) nav->pushViewController(player, false);
    saveToPhotoLibrary(path);
  }
  recording_ = false;
}

void KRVideoRecordViewController::saveToPhotoLibrary(const QString& path) {
  const auto info = AVAsset_VideoInfo::probe(path);
  // What cannot be read back is no video for the library.
  if (!info) return;
  ui::AssetsLibrary().writeVideoAtPathToSavedPhotosAlbum(
      path,
      [](const std::optional<fnd::URL>& assetURL, const std::optional<fnd::Error>& error) {
        if (error || !assetURL) return;
        const fnd::URL url = *assetURL;
        ui::AssetsLibrary().findOrCreateAlbum(
            kAlbumName,
            [url](const std::shared_ptr<ui::AssetsGroup>& album) {
              if (!album) return;
              ui::AssetsLibrary().assetForURL(
                  url,
                  [album](const std::shared_ptr<ui::Asset>& asset) {
                    if (asset) album->addAsset(*asset);
                  },
                  [](const fnd::Error&) {});
            },
            [](const fnd::Error&) {});
      },
      info->duration, info->displaySize());
}

void KRVideoRecordViewController::videoPlayerDismiss(KRVideoPlayerController&, const QString& videoPath) {
  if (videoPath.isEmpty()) return;
  listening_ = false;
  endCapture();
  leaving_ = true;
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  fnd::DispatchQueue::mainQueue()->after(0.1, weak, [weak, videoPath] {
    auto self = weak.lock();
    if (!self) return;
    self->dismissViewControllerAnimated(true, [weak, videoPath] {
      auto recorder = weak.lock();
      ui::StatusBar::shared().setHidden(false);
      if (!recorder) return;
      if (auto d = recorder->delegate()) d->videoRecordViewControllerDismissWithVideoPath(*recorder, videoPath);
    });
  });
}

void KRVideoRecordViewController::handleExitButton() {
  if (progressBar_->progress() < KRVideoProgress::kMarkProgress) {
    exit();
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QString(), QStringLiteral("确定要放弃本视频吗?"), QString(),
                                               QStringList{QStringLiteral("确定"), QStringLiteral("取消")});
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  UIView_Extension::showWithCompletionHandler(alert, [weak](int index) {
    if (index != 0) return;
    if (auto self = weak.lock()) self->exit();
  });
}

void KRVideoRecordViewController::exit() {
  if (leaving_) return;
  leaving_ = true;
  listening_ = false;
  endCapture();
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  dismissViewControllerAnimated(true, [weak] {
    auto self = weak.lock();
    if (!self) return;
    if (auto d = self->delegate()) d->videoRecordViewControllerDismissWithError(*self, std::nullopt);
  });
}

void KRVideoRecordViewController::becomeActive() {
  // Only an open recorder closes itself.
  if (leaving_ || !isViewLoaded() || !view()->window()) return;
  if (auto top = topController()) {
    const ui::ViewController& screen = *top;
    const QString name = KRPageViews::classNameOf(top.get(), typeid(screen));
    if (name.section(QStringLiteral("::"), -1) == QStringLiteral("KRPasscodeViewController")) return;
  }
  exit();
}

void KRVideoRecordViewController::handleFlipButton() {
  flipButton_->setSelected(!flipButton_->isSelected());
  frontCamera_ = flipButton_->isSelected();
  flashlightButton_->setEnabled(!frontCamera_);
  flashlightButton_->setSelected(false);
  flashOn_ = false;
}

void KRVideoRecordViewController::handleFlashButton() {
  flashlightButton_->setSelected(!flashlightButton_->isSelected());
  flashOn_ = flashlightButton_->isSelected();
}

void KRVideoRecordViewController::handleFocusTap(const ui::Point& point) {
  const ui::Size size = focusView_->bounds().size;
  focusView_->setFrame({std::round(point.x - size.width / 2), std::round(point.y - size.height / 2), size.width,
                        size.height});
  focusView_->startAnimation();
  const ui::Rect frame = previewView_->bounds();
  focusPoint_ = ui::Point(point.x / frame.width(), point.y / frame.height());
  // The scripted camera settles a moment later and says so, as a real one would.
  const quint64 run = ++focusRun_;
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  fnd::DispatchQueue::mainQueue()->after(kFocusSettleSeconds, weak, [weak, run] {
    auto self = weak.lock();
    if (self && self->focusRun_ == run) self->focusDidStop();
  });
}

void KRVideoRecordViewController::focusDidStop() {
  if (focusView_->superview()) focusView_->stopAnimation();
}

void KRVideoRecordViewController::handleLocalVideoButton() {
  auto picker = KRImagePickerViewController::create();
  picker->setSourceType(KRImagePickerSourceType::SavedPhotosAlbum);
  picker->setAllowsEditing(true);
  picker->setMediaTypes({kKRMediaTypeMovie});
  picker->setDelegate(std::static_pointer_cast<KRVideoRecordViewController>(sharedController()));
  picker->setVideoMaximumDuration(15.0);
  if (capture_ && capture_->isRecording()) {
    capture_->cancelRecording();
    QFile::remove(recordingPath_);
    recording_ = false;
    capturing_ = false;
  }
  picker_ = picker;
  presentViewController(picker, true);
}

void KRVideoRecordViewController::imagePickerControllerDidCancel(KRImagePickerViewController& picker) {
  const auto style = picker.preferredStatusBarStyle();
  picker.dismissViewControllerAnimated(true, [style] { ui::StatusBar::shared().setStyle(style); });
}

void KRVideoRecordViewController::imagePickerControllerDidFinishPickingMediaWithInfo(
    KRImagePickerViewController& picker, const KRPickedMediaInfo& info) {
  if (info.mediaType != kKRMediaTypeMovie) return;
  KRToast::showStatusWithString(QStringLiteral("处理中..."));
  const std::weak_ptr<KRVideoRecordViewController> weak =
      std::static_pointer_cast<KRVideoRecordViewController>(sharedController());
  const std::weak_ptr<ui::ViewController> weakPicker = picker.sharedController();
  const auto style = picker.preferredStatusBarStyle();
  const QUrl source = info.mediaURL;
  compressVideoWithURL(source, [weak, weakPicker, style, source](const std::optional<QUrl>& output) {
    // The picker's copy was ours.
    if (source.isLocalFile()) QFile::remove(source.toLocalFile());
    auto self = weak.lock();
    if (!self) {
      if (output) QFile::remove(output->toLocalFile());
      return;
    }
    auto finish = [weak, style, output] {
      ui::StatusBar::shared().setStyle(style);
      auto recorder = weak.lock();
      if (!recorder) return;
      if (!output) {
        KRToast::showErrorWithString(QStringLiteral("视频保存出错"));
        return;
      }
      recorder->leaving_ = true;
      recorder->listening_ = false;
      const QString path = output->toLocalFile();
      fnd::DispatchQueue::mainQueue()->after(0.1, weak, [weak, path] {
        auto r = weak.lock();
        if (!r) return;
        r->dismissViewControllerAnimated(false, [weak, path] {
          KRToast::dismiss();
          ui::StatusBar::shared().setHidden(false);
          auto done = weak.lock();
          if (!done) return;
          if (auto d = done->delegate()) d->videoRecordViewControllerDismissWithVideoPath(*done, path);
        });
      });
    };
    if (auto p = weakPicker.lock(); p && p->presentingViewController()) {
      p->dismissViewControllerAnimated(true, finish);
    } else {
      finish();
    }
  });
}

void KRVideoRecordViewController::compressVideoWithURL(const QUrl& source,
                                                       std::function<void(const std::optional<QUrl>& output)> complete) {
  const QString output = QDir(fnd::Sandbox::temporaryPath()).filePath(kImportedFileName);
  QFile::remove(output);
  media::VideoExportSettings settings;
  settings.start = 0;
  settings.maxDuration = kKRVideoMaxRecordSeconds;
  settings.frameRate = 15;
  settings.keyFrameInterval = 15;
  // The turn is applied to the pixels, so a quarter-turned clip comes out with its sides exchanged, upright.
  if (!source.isLocalFile()) {
    fnd::DispatchQueue::mainQueue()->async([complete] { complete(std::nullopt); });
    return;
  }
  media::VideoExport::exportAsynchronously(source.toLocalFile(), output, settings, {},
                                           [complete, output](std::optional<fnd::Error> error) {
                                             if (error) {
                                               QFile::remove(output);
                                               complete(std::nullopt);
                                               return;
                                             }
                                             complete(QUrl::fromLocalFile(output));
                                           });
}
