#include "Classes/media/widgets/KRMoviePlayerViewController.h"

#include "Classes/Http/Download/KRDownloader.h"

#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Text/Font.h"
#include "Platform/UI/Views/Window.h"

#include "Platform/Foundation/DispatchQueue.h"

#include <QFileInfo>

namespace {

// Takes every touch that lands on it and passes none on.
class TouchShield final : public ui::View {
 public:
  using ui::View::View;
  void touchesBegan(const ui::TouchSet&, const ui::Event*) override {}
  void touchesMoved(const ui::TouchSet&, const ui::Event*) override {}
  void touchesEnded(const ui::TouchSet&, const ui::Event*) override {}
  void touchesCancelled(const ui::TouchSet&, const ui::Event*) override {}
};

}  // namespace

KRMoviePlayerViewController::Ptr KRMoviePlayerViewController::initWithContentURL(const QUrl& url) {
  Ptr controller(new KRMoviePlayerViewController());
  controller->url_ = url;
  (void)controller->view();
  return controller;
}

KRMoviePlayerViewController::~KRMoviePlayerViewController() {
  if (download_) download_->cancel();
  if (movie_) movie_->setCompletionHandler({});
}

void KRMoviePlayerViewController::setContentURL(const QUrl& url) {
  if (url == url_) return;
  stop();
  url_ = url;
  playingPath_.clear();
}

void KRMoviePlayerViewController::loadView() {
  ui::ViewController::loadView();
  view()->setBackgroundColor(ui::Color::black());
  movie_ = std::make_shared<media::MoviePlayerView>(view()->bounds());
  movie_->setUserInteractionEnabled(false);
  const std::weak_ptr<KRMoviePlayerViewController> weak =
      std::static_pointer_cast<KRMoviePlayerViewController>(sharedController());
  movie_->setCompletionHandler([weak](const std::optional<fnd::Error>&) {
    if (auto self = weak.lock()) self->exitFullscreen(Exit::ByItself);
  });
  view()->addSubview(movie_);
  doneButton_ = std::make_shared<ui::Button>(ui::Rect(10, 10, 60, 32));
  doneButton_->setTitle(QStringLiteral("完成"), ui::ControlStateNormal);
  doneButton_->setTitleColor(ui::Color::white(), ui::ControlStateNormal);
  doneButton_->titleLabel()->setFont(ui::Font::systemFontOfSize(16));
  doneButton_->setBackgroundColor(ui::Color::colorWithWhite(0.2, 0.7));
  doneButton_->addTarget(weak, [weak](ui::Control&) {
    if (auto self = weak.lock()) self->exitFullscreen(Exit::Done);
  }, ui::ControlEventTouchUpInside);
  view()->addSubview(doneButton_);
}

void KRMoviePlayerViewController::presentFullscreen(bool animated) {
  auto window = ui::Window::keyWindow();
  if (!window || !window->rootViewController() || presentingViewController()) return;
  ui::ViewController::Ptr top = window->rootViewController();
  while (auto presented = top->presentedViewController()) top = presented;
  exiting_ = false;
  if (willEnter_) willEnter_();
  top->presentViewController(sharedController(), animated);
}

void KRMoviePlayerViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  prepareToPlay();
}

void KRMoviePlayerViewController::prepareToPlay() {
  if (url_.isLocalFile()) {
    playFile(url_.toLocalFile());
    return;
  }
  if (url_.scheme() != QStringLiteral("http") && url_.scheme() != QStringLiteral("https")) {
    exitFullscreen(Exit::ByItself);
    return;
  }
  if (download_) download_->cancel();
  download_ = KRDownloader::initWithUrl(url_, KRMediaTypeVideo);
  const std::weak_ptr<KRMoviePlayerViewController> weak =
      std::static_pointer_cast<KRMoviePlayerViewController>(sharedController());
  const QUrl asked = url_;
  download_->setSuccessBlock([weak, asked](int, const KRDownloadedObject&, const QUrl& fileURL) {
    auto self = weak.lock();
    if (!self || self->url_ != asked) return;
    self->download_.reset();
    self->playFile(fileURL.toLocalFile());
  });
  download_->setFailureBlock([weak, asked](const std::optional<fnd::Error>&) {
    auto self = weak.lock();
    if (!self || self->url_ != asked) return;
    self->download_.reset();
    self->exitFullscreen(Exit::ByItself);
  });
  download_->start();
}

void KRMoviePlayerViewController::playFile(const QString& path) {
  fnd::Error error;
  if (!QFileInfo(path).isFile() || !movie_->setContentPath(path, &error)) {
    exitFullscreen(Exit::ByItself);
    return;
  }
  playingPath_ = path;
  movie_->play();
}

void KRMoviePlayerViewController::stop() {
  if (download_) {
    download_->cancel();
    download_.reset();
  }
  movie_->pause();
  movie_->seek(0);
}

void KRMoviePlayerViewController::exitFullscreen(Exit why) {
  if (exiting_) return;
  exiting_ = true;
  if (willExit_) willExit_();
  stop();
  if (!presentingViewController()) return;
  // Done stands where the screens below keep their back button. A touch meant for the player must not act on
  // the screen it uncovers: none passes while the player slides away and, when it left by itself at the end
  // of the movie or on a failure, none in the moment after either, since the finger may be on its way to done.
  const auto window = view()->window();
  std::shared_ptr<TouchShield> shield;
  if (window) {
    shield = std::make_shared<TouchShield>(window->bounds());
    window->addSubview(shield);
  }
  const double linger = why == Exit::ByItself ? kTouchesHeldAfterLeaving : 0;
  dismissViewControllerAnimated(true, [shield, linger] {
    if (!shield) return;
    // A tap made while the player slid away may still wait in the window system when a busy program gets to
    // the slide's end: it meets the shield first.
    ui::TouchDelivery::deliverPendingInput();
    if (linger <= 0) {
      shield->removeFromSuperview();
      return;
    }
    fnd::DispatchQueue::mainQueue()->after(linger, [shield] { shield->removeFromSuperview(); });
  });
}
