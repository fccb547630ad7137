/*
 * Gives each test a clean platform layer and the ways to let time and queued work pass. The state
 * it resets is process-wide, so the reset runs both before and after a test, with the sandbox made
 * after the first and removed after the second. The waiting helpers all turn the main run loop and
 * differ in which clock moves: virtual time alone, real time alone, or virtual time only while
 * nothing is under way.
 */
#include "tests/support/TestCase.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/PendingWork.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SystemSound.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/Media/AudioOutput.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/Media/CaptureDevice.h"
#include "Platform/Media/Microphone.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace korrintest {

// Lines arrive on whichever thread prints them, so each access to the list takes the mutex.
struct TestCase::Captured {
  std::mutex mutex;
  QStringList lines;
};

void resetPlatformState() {
  // Queued work goes first, so that none of it is left to run against the state reset below.
  fnd::RunLoop::main().discardAll();
  fnd::PendingWork::resetForTests();
  fnd::NotificationCenter::defaultCenter().removeAllObservers();
  fnd::Clock::useVirtual(kFixedNow);
  fnd::TimeZone::setCurrent(QString::fromLatin1(kTimeZone));
  fnd::Locale::setCurrent(fnd::Locale(QString::fromLatin1(kLocale)));
  fnd::Application::sharedApplication()->resetForTests();
  fnd::Device::resetForTests();
  fnd::Pasteboard::generalPasteboard()->resetForTests();
  fnd::SystemSound::resetForTests();
  ui::AssetsLibrary::resetForTests();
  media::AudioSession::shared().resetForTests();
  media::Microphone::shared().resetForTests();
  media::CaptureDevice::setAuthorizationStatus(media::CaptureDevice::Authorized);
  media::AudioOutput::setCurrent(nullptr);
  fnd::Console::setCaptureSink({});
}

void TestCase::SetUp() {
  resetPlatformState();
  sandbox_ = std::make_unique<QTemporaryDir>();
  ASSERT_TRUE(sandbox_->isValid());
  fnd::Sandbox::setRoot(sandbox_->path());
}

void TestCase::TearDown() {
  // Work left behind must not run into the next test (its captures may point into this one).
  resetPlatformState();
  // Removed only after the reset, so the discarded work and its captures are gone before the
  // folder is.
  sandbox_.reset();
}

void TestCase::advance(double seconds) { fnd::RunLoop::main().advance(seconds); }

void TestCase::captureConsole() {
  console_ = std::make_shared<Captured>();
  // The sink holds its own reference, so a late line still has a list to land in after the fixture
  // is gone. Capturing again starts a new, empty list.
  fnd::Console::setCaptureSink([captured = console_](const QString& line) {
    std::lock_guard lock(captured->mutex);
    captured->lines << line;
  });
}

QStringList TestCase::consoleLines() const {
  if (!console_) {
    return {};
  }
  std::lock_guard lock(console_->mutex);
  return console_->lines;
}

// Qt events can queue main-loop work and that work can post events, so both take turns until a
// round runs nothing. Runs of 3, 2 and 0 return 5.
int TestCase::drainMainQueue() {
  int total = fnd::RunLoop::main().drain();
  while (true) {
    QCoreApplication::processEvents();
    const int ran = fnd::RunLoop::main().drain();
    if (ran == 0) {
      return total;
    }
    total += ran;
  }
}

bool TestCase::runUntil(const std::function<bool()>& condition, double timeoutSeconds) {
  return fnd::RunLoop::main().runUntil(condition, timeoutSeconds);
}

bool TestCase::waitUntil(const std::function<bool()>& condition, double realSeconds) {
  using Steady = std::chrono::steady_clock;
  // A negative time-out counts as zero, which still allows one full round before giving up.
  const auto deadline = Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                            std::chrono::duration<double>(std::max(0.0, realSeconds)));
  auto& loop = fnd::RunLoop::main();
  while (true) {
    if (condition()) {
      return true;
    }
    auto* dispatcher = QAbstractEventDispatcher::instance();
    const bool handled = dispatcher != nullptr && dispatcher->processEvents(QEventLoop::AllEvents);
    const int ran = loop.drain();
    // Asked again before the deadline is looked at, so work that finished in the last round still
    // counts.
    if (condition()) {
      return true;
    }
    if (Steady::now() >= deadline) {
      return false;
    }
    // Something ran and may have queued more, so the loop turns again before any time passes.
    if (handled || ran > 0) {
      continue;
    }
    // Pending first: work that ends after this read has posted its answer already, and that shows as due.
    const bool pending = fnd::PendingWork::count() > 0;
    const double now = fnd::Clock::now();
    const double next = loop.nextDueTime();
    // An entry fell due after the drain above; the next round runs it without moving the clock.
    if (next <= now) {
      continue;
    }
    // With work pending, virtual time stands still and only real time passes, so no virtual
    // time-out can overtake a slow reply. On the real clock there is nothing to advance.
    if (pending || !fnd::Clock::isVirtual()) {
      QThread::usleep(500);
      continue;
    }
    // A timer 0.12 s ahead is reached in three rounds of 0.05, 0.05 and 0.02, with the condition
    // asked between them.
    loop.advance(std::min(next - now, kIdleStep));
    // At most fifty times real time, for what nothing counts (the chat and push clients' sockets).
    QThread::usleep(1000);
  }
}

}  // namespace korrintest
