#include "app/Tour.h"

#include "app/tour/TourSteps.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Views/FrameDamage.h"
#include "Platform/UI/Views/FrameScheduler.h"
#include "Platform/UI/Views/TextFit.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <limits>

namespace {

constexpr double kStep = 0.05;
constexpr double kFrameInterval = 1.0 / 60;
// Longer than the slowest thing that moves by design between its steps (the groves page's banner turns every 3 s).
constexpr double kRest = 4;
constexpr int kIdleFramesLetPass = 2;
// A movement may pass under something that covers it (the new-activity strip slides in from under the navigation
// bar): its frames show nothing new for a while, as long as it is covered. One unseen for longer is drawing at rest.
constexpr double kUnseenMovementLetPass = 1.0;

double realNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

Tour::Tour(std::shared_ptr<KRAppDelegate> delegate, QString folder, bool withPartner)
    : delegate_(std::move(delegate)), folder_(std::move(folder)), withPartner_(withPartner) {}

std::vector<Tour::Stop> Tour::stops() {
  // Each stop starts from the screen the one before it left, so the order is kept here across the tabs; a new
  // stop goes in its tab's file and its name here, after the stop whose screen it starts from.
  static const char* const kOrder[] = {"intro",
                                       "welcome",
                                       "register",
                                       "sign-up-agreement",
                                       "sign-up-agreement-back",
                                       "sign-up-details",
                                       "sign-up-avatar-picker",
                                       "sign-up-avatar",
                                       "invite",
                                       "settings-account",
                                       "signed-out",
                                       "login",
                                       "main",
                                       "tab-feed",
                                       "tab-community",
                                       "tab-discover",
                                       "tab-settings",
                                       "couple-chat",
                                       "couple-note",
                                       "couple-note-push",
                                       "couple-note-feed",
                                       "chat",
                                       "composer",
                                       "album-picker",
                                       "drafts",
                                       "composer-pictures",
                                       "emoticons",
                                       "album-picker-clip",
                                       "composer-video",
                                       "composer-video-playing",
                                       "back",
                                       "note-detail",
                                       "chat-record",
                                       "feed-pictures",
                                       "feed-video",
                                       "community-groves",
                                       "community-grove",
                                       "community-search",
                                       "community-rank",
                                       "settings-personalisation",
                                       "settings-profile",
                                       "settings-feedback",
                                       "settings-about",
                                       "settings-help",
                                       "showoff",
                                       "mall",
                                       "lock",
                                       "qr-note",
                                       "memories",
                                       "calendar-date-panel",
                                       "memories-folded",
                                       "anniversaries",
                                       "memory-search",
                                       "album",
                                       "qr-result",
                                       "poi",
                                       "date-list",
                                       "date-detail",
                                       "date-detail-pictures",
                                       "community-notifications",
                                       "community-bud",
                                       "community-profile",
                                       "community-plant",
                                       "community-back",
                                       "community-tree",
                                       "community-reply",
                                       "link-grove",
                                       "link-tree",
                                       "link-web",
                                       "message-centre",
                                       "discover-companion",
                                       "chat-conversation",
                                       "notice",
                                       "notice-page"};
  std::vector<Stop> byTab;
  for (auto tab : {tour::startStops(), tour::coupleStops(), tour::feedStops(), tour::chatStops(), tour::memoryStops(),
                   tour::communityStops(), tour::discoverStops(), tour::settingsStops()}) {
    std::move(tab.begin(), tab.end(), std::back_inserter(byTab));
  }
  std::vector<Stop> ordered;
  for (const char* name : kOrder) {
    const auto it =
        std::find_if(byTab.begin(), byTab.end(), [&](const Stop& stop) { return stop.name == QLatin1String(name); });
    if (it == byTab.end()) qFatal("the tour has no stop %s", name);
    ordered.push_back(std::move(*it));
    byTab.erase(it);
  }
  if (!byTab.empty()) qFatal("the tour's stop %s has no place in its order", qPrintable(byTab.front().name));
  return ordered;
}

int Tour::run() {
  QDir().mkpath(folder_);
  QTextStream out(stdout);
  QTextStream err(stderr);
  startedAt_ = QDateTime::currentSecsSinceEpoch();
  lastTurn_ = realNow();
  // Every frame the tour draws in part is drawn whole too and compared with it.
  ui::FrameDamage::setChecking(true);
  settle();
  int number = 0;
  for (const Stop& stop : stops()) {
    failure_.clear();
    const Outcome outcome = stop.go(*this);
    if (outcome == Outcome::Failed) {
      err << "tour: stop \"" << stop.name << "\" failed: " << failure_ << Qt::endl;
      return 1;
    }
    if (outcome == Outcome::Skipped) {
      out << "tour: " << stop.name << " skipped" << Qt::endl;
      continue;
    }
    // Left alone, the screen draws only what moves on it. An answer of the services landing during the rest may set
    // off a frame or two that change nothing; more is a screen drawing at rest.
    if (const Rest rested = rest(kRest); rested.idle > kIdleFramesLetPass) {
      err << "tour: stop \"" << stop.name << "\" drew " << rested.idle << " frames showing nothing new in " << kRest
          << " s at rest (" << rested.frames << " frames in all)" << Qt::endl;
      return 1;
    }
    if (const QString& mismatch = ui::FrameDamage::firstMismatch(); !mismatch.isEmpty()) {
      err << "tour: stop \"" << stop.name << "\": " << mismatch << Qt::endl;
      return 1;
    }
    // The screen as it settled shows all its text whole.
    if (const auto cuts = ui::TextFit::check(*window()); !cuts.empty()) {
      err << "tour: stop \"" << stop.name << "\" shows text cut:\n" << ui::TextFit::describe(cuts) << Qt::endl;
      return 1;
    }
    const QString path =
        QDir(folder_).filePath(QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0')).arg(stop.name));
    if (!window()->renderImage().save(path, "PNG")) {
      err << "tour: cannot write " << path << Qt::endl;
      return 1;
    }
    out << "tour: " << stop.name << " " << path << Qt::endl;
  }
  out << "tour: done" << Qt::endl;
  return 0;
}

Tour::Outcome Tour::fail(const QString& why) {
  failure_ = why;
  return Outcome::Failed;
}

void Tour::settle(double seconds) {
  auto& loop = fnd::RunLoop::main();
  for (double spent = 0; spent < seconds; spent += kStep) {
    QCoreApplication::processEvents();
    loop.drain();
    // While a request or a background job is under way, virtual time keeps to real time's pace: a reply that a
    // loaded machine brings late never meets a time-out that fired early. The steps are the same either way, so
    // the frames are too.
    while (fnd::PendingWork::count() > 0 && realNow() - lastTurn_ < kStep) {
      QThread::usleep(500);
      QCoreApplication::processEvents();
      loop.drain();
    }
    loop.advance(kStep);
    lastTurn_ = realNow();
  }
  QCoreApplication::processEvents();
  loop.drain();
  lastTurn_ = realNow();
}

bool Tour::waitFor(const std::function<bool()>& condition, double realSeconds) {
  auto& loop = fnd::RunLoop::main();
  const double deadline = realNow() + realSeconds;
  for (;;) {
    QCoreApplication::processEvents();
    loop.drain();
    if (condition()) return true;
    const double now = realNow();
    if (now > deadline) return false;
    // Virtual time keeps pace with real time while the tour waits, so the services' time-outs mean what
    // they say.
    loop.advance(std::min(now - lastTurn_, kStep));
    lastTurn_ = now;
    QThread::usleep(500);
  }
}

Tour::Rest Tour::rest(double seconds) {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  // Timed asks (the next step of something that moves by itself) reach only the listeners.
  double asked = kNever;
  const int listener = ui::FrameScheduler::addListener([&](double notBefore) { asked = std::min(asked, notBefore); });
  auto& loop = fnd::RunLoop::main();
  Rest rest;
  QImage last = window()->renderImage().copy();
  asked = kNever;
  double lastChange = fnd::Clock::now();
  const double end = lastChange + seconds;
  for (;;) {
    QCoreApplication::processEvents();
    loop.drain();
    const double now = fnd::Clock::now();
    if (now >= end) break;
    const bool moving = ui::Animator::shared().needsFrames();
    if (ui::FrameScheduler::needsFrame() || moving || asked <= now) {
      asked = kNever;
      const QImage& frame = window()->renderImage();
      ++rest.frames;
      if (frame == last) {
        const double unchangedFor = now - lastChange;
        rest.idle += unchangedFor > (moving ? kUnseenMovementLetPass : kFrameInterval * 1.5) ? 1 : 0;
      } else {
        last = frame.copy();
        lastChange = now;
      }
    }
    loop.advance(kFrameInterval);
  }
  ui::FrameScheduler::removeListener(listener);
  lastTurn_ = realNow();
  return rest;
}

void Tour::tapAt(const ui::Point& p) {
  auto& delivery = ui::TouchDelivery::forWindow(window());
  delivery.touchBegan(0, p);
  settle(kStep);
  delivery.touchEnded(0, p);
  settle(kStep);
}

void Tour::tap(const ui::View::Ptr& view) {
  if (!view) return;
  window()->layoutIfNeeded();
  tapAt(view->convertPointToView(view->bounds().center(), nullptr));
}

void Tour::swipe(const ui::Point& from, const ui::Point& to) {
  auto& delivery = ui::TouchDelivery::forWindow(window());
  constexpr int kMoves = 4;
  delivery.touchBegan(0, from);
  for (int i = 1; i <= kMoves; ++i) {
    fnd::RunLoop::main().advance(0.1 / kMoves);
    const double f = double(i) / kMoves;
    delivery.touchMoved(0, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  delivery.touchEnded(0, to);
  settle(0.5);
}

bool Tour::type(const QString& text) {
  auto* input = dynamic_cast<ui::TextInput*>(window()->firstResponder().get());
  if (!input) return false;
  for (const QChar c : text) {
    if (auto* current = dynamic_cast<ui::TextInput*>(window()->firstResponder().get())) current->insertText(QString(c));
  }
  settle(0.2);
  return true;
}
