/*
 * Keeps a run of expanding rings going behind a host view. Starting puts this view inside the
 * host, makes a first ring at once and leaves a repeating timer to make the rest; stopping ends
 * the timer and leaves the host.
 */
#include "Classes/media/audio/KRWaveAnimationView.h"

#include "Platform/Foundation/Timer.h"

KRWaveAnimationView::KRWaveAnimationView() {
  setBackgroundColor(ui::Color::clear());
  // The rings lie over the button they surround; its touches must still reach it.
  setUserInteractionEnabled(false);
}

KRWaveAnimationView::~KRWaveAnimationView() {
  if (timer_) {
    timer_->invalidate();
  }
  for (const auto& ring : rings_) {
    ring->setParentView({});
  }
}

void KRWaveAnimationView::waveAnimationBelowView(const ui::View::Ptr& view) {
  if (!view) {
    return;
  }
  const ui::Rect area = view->bounds();
  setFrame({area.origin.x, area.origin.y, area.size.width, area.size.height});
  view->insertSubview(sharedView(), 0);
  spawnRing();
  // A start while already running replaces the timer, so rings keep coming one per interval rather
  // than from two timers.
  if (timer_) {
    timer_->invalidate();
  }
  timer_ = fnd::Timer::scheduledTimer(kInterval, std::static_pointer_cast<KRWaveAnimationView>(shared_from_this()),
                                      true, [this](fnd::Timer&) { spawnRing(); });
}

void KRWaveAnimationView::waveAnimationStop() {
  if (timer_) {
    timer_->invalidate();
    timer_.reset();
  }
  removeFromSuperview();
}

void KRWaveAnimationView::spawnRing() {
  auto ring = KRWaveLayer::layer();
  // Centring matters because a ring, 141 points wide, may be larger than the view that holds it.
  ring->setPosition({bounds().midX(), bounds().midY()});
  ring->setParentView(std::static_pointer_cast<KRWaveAnimationView>(shared_from_this()));
  layer()->addSublayer(ring);
  rings_.push_back(ring);
  ring->startAnimation();
}
