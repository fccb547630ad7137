/*
 * Draws the recording overlay and switches it between two looks as the finger moves in and out of
 * the button. Touching down starts a repeating timer that picks a level picture; either kind of
 * touch up stops it. The view neither records nor hides itself, so its owner does both.
 */
#include "Libraries/input-bar/KRRecordView.h"

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMDeviceManager.h"

KRRecordView::Ptr KRRecordView::create(const ui::Rect& frame) {
  Ptr view(new KRRecordView());
  view->setFrame(frame);
  // Runs after the frame is set, because the children are placed from the bounds.
  view->build();
  return view;
}

void KRRecordView::build() {
  const double w = bounds().width();
  const double h = bounds().height();
  // The translucency sits on a view of its own, so the pictures and text above it stay opaque.
  auto background = std::make_shared<ui::View>(bounds());
  background->setBackgroundColor(ui::Color::darkGray());
  background->setAlpha(0.8);
  background->layer()->setCornerRadius(5);
  background->setClipsToBounds(true);
  addSubview(background);
  microphoneView_ = std::make_shared<ui::ImageView>(ui::Rect{20, 20, 51, 75});
  microphoneView_->setImage(ui::Image::named(QStringLiteral("chat_bubble_voice")));
  addSubview(microphoneView_);
  levelView_ = std::make_shared<ui::ImageView>(ui::Rect{90, 50, 27, 45});
  levelView_->setImage(ui::Image::named(QStringLiteral("chat_bubble_volume_1")));
  addSubview(levelView_);
  cancelView_ = std::make_shared<ui::ImageView>(ui::Rect{(w - 45) / 2, 20, 45, 75});
  cancelView_->setImage(ui::Image::named(QStringLiteral("chat_bubble_voice_cancel")));
  cancelView_->setHidden(true);
  addSubview(cancelView_);
  textLabel_ = std::make_shared<ui::Label>(ui::Rect{5, h - 30, w - 10, 25});
  textLabel_->setTextAlignment(ui::TextAlignment::Center);
  textLabel_->setFont(ui::Font::systemFontOfSize(13));
  textLabel_->setTextColor(ui::Color::white());
  textLabel_->setBackgroundColor(ui::Color::clear());
  textLabel_->layer()->setCornerRadius(5);
  textLabel_->setClipsToBounds(true);
  textLabel_->setText(kInsideHint);
  addSubview(textLabel_);
}

// Restores the inside look first, since an earlier touch may have ended outside with the red hint
// still set. The old timer is stopped so that a repeated touch down never leaves two running.
void KRRecordView::recordButtonTouchDown() {
  recordButtonDragInside();
  stopMeter();
  timer_ = fnd::Timer::scheduledTimer(kMeterInterval, std::static_pointer_cast<KRRecordView>(sharedView()), true,
                                      [this](fnd::Timer&) { setVoiceImage(); });
}

void KRRecordView::recordButtonDragInside() {
  textLabel_->setText(kInsideHint);
  textLabel_->setBackgroundColor(ui::Color::clear());
  microphoneView_->setHidden(false);
  levelView_->setHidden(false);
  cancelView_->setHidden(true);
}

// Changes only the look: the timer runs on, so the level is current when the finger comes back.
void KRRecordView::recordButtonDragOutside() {
  textLabel_->setText(kOutsideHint);
  textLabel_->setBackgroundColor(ui::Color::red());
  microphoneView_->setHidden(true);
  levelView_->setHidden(true);
  cancelView_->setHidden(false);
}

void KRRecordView::recordButtonTouchUpInside() { stopMeter(); }

void KRRecordView::recordButtonTouchUpOutside() { stopMeter(); }

void KRRecordView::stopMeter() {
  if (timer_) timer_->invalidate();
  // isMetering() tests this pointer, so it has to be dropped as well as invalidated.
  timer_.reset();
}

// Each bound belongs to the lower step: 0.2 gives picture 2, 0.21 gives 3, and 0.6 still gives 4.
// Zero or less gives 1.
QString KRRecordView::levelImageName(double m) {
  int step = 1;
  if (m > 0.6) {
    step = 5;
  } else if (m > 0.4) {
    step = 4;
  } else if (m > 0.2) {
    step = 3;
  } else if (m > 0) {
    step = 2;
  }
  return QStringLiteral("chat_bubble_volume_%1").arg(step);
}

// A meter that has been set takes precedence over the chat client. With no client or device
// manager the level is 0, which shows picture 1.
void KRRecordView::setVoiceImage() {
  double level = 0;
  if (meter_) {
    level = meter_();
  } else if (const auto client = clients::IMClient::sharedClient()) {
    level = client->deviceManager() ? client->deviceManager()->peekRecorderVoiceMeter() : 0;
  }
  levelView_->setImage(ui::Image::named(levelImageName(level)));
}
