#include "Classes/notes/KRQRResultViewController.h"

#include "Classes/media/audio/KRAudioPlayView.h"
#include "Classes/media/widgets/KRVideoPlayerView.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Views/Screen.h"

#include <QUrl>

KRQRResultViewController::~KRQRResultViewController() { stopAudio(); }

void KRQRResultViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
  if (!model_) return;
  const double w = ui::Screen::mainScreen().bounds().width();
  const double v = view()->bounds().height();
  const QJsonValue href = model_->href();
  const QUrl url(href.isString() ? href.toString() : QString());
  if (model_->res_type() == kVideo) {
    videoView_ = KRVideoPlayerView::create(ui::Rect(20, (v - (w - 40)) / 2, w - 40, w - 40));
    view()->addSubview(videoView_);
    videoView_->setUrl(url);
  } else if (model_->res_type() == kVoice) {
    audioView_ = KRAudioPlayView::init();
    audioView_->setFrame(ui::Rect(20, (v - 100) / 2, w - 40, 100));
    view()->addSubview(audioView_);
    audioView_->setUrl(url);
  }
}

void KRQRResultViewController::viewWillDisappear(bool animated) {
  KRSecondViewController::viewWillDisappear(animated);
  stopAudio();
}

void KRQRResultViewController::stopAudio() {
  if (!audioView_ || audioView_->state() != KRAudioPlayViewStatePlaying) return;
  audioView_->stop();
  audioView_->setState(KRAudioPlayViewStateReady);
}
