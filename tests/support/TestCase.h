#pragma once

// The base fixture of every test that touches the platform layer.
//
// Each test gets:
// - a fresh temporary sandbox (fnd::Sandbox::setRoot), removed afterwards;
// - the virtual clock frozen at kFixedNow (2023-11-14 22:13:20 UTC): nothing time-based happens until the
//   test calls advance();
// - the time zone Asia/Shanghai and the locale zh_CN (set others inside the test when it matters);
// - an empty main run loop and notification centre, and reset recorders (application, device, pasteboard,
//   system sounds, console capture).
//
// Helpers:
// - advance(s) moves virtual time and runs what falls due, in due order;
// - drainMainQueue() runs main-queue work due now and handles pending Qt events, until neither is left; it
//   returns how many pieces of work it ran itself (a serial queue is drained by queue->sync([] {}));
// - runUntil(cond, timeout) turns the main loop (Qt events included) until cond holds or the time-out (real
//   seconds) runs out, for work that comes back from other threads; virtual time stays put;
// - waitUntil(cond, realSeconds) does the same but lets virtual time pass while nothing is under way, for waits
//   on replies (loopback services, background queues) mixed with work on the clock (animations, retries);
// - captureConsole() sends console lines (without their prefix) to consoleLines() instead of stderr.

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class QGuiApplication;

namespace korrintest {

inline constexpr double kFixedNow = 1700000000.0;
inline constexpr const char* kTimeZone = "Asia/Shanghai";
inline constexpr const char* kLocale = "zh_CN";

// A program whose tests show web pages defines this to prepare the engine and make a widget application;
// the others get a plain GUI application.
std::unique_ptr<QGuiApplication> makeApplication(int& argc, char** argv) __attribute__((weak));

// Puts the platform layer's process-wide state back to its start: run loop, observers, recorders, clock,
// time zone and locale.
void resetPlatformState();

// What the tests leave behind goes before the leak check at the program's end, as the program's own end lets it
// go: queued work and its captures, requests still on their way (answered as cancelled), network replies whose
// deferred deletion has not come round yet (late under load), and the network managers with their threads.
// Whatever is still reported after this is a real leak. One-way: no request starts after it.
void releaseLeftovers();

class TestCase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  static void advance(double seconds);
  static int drainMainQueue();
  static bool runUntil(const std::function<bool()>& condition, double timeoutSeconds = 5.0);
  // A fixed virtual step per real round lets a reply that is slow in real time (a loaded machine) meet its own
  // time-out early. So time moves only when the run loop has nothing due now and no job or request is pending
  // (fnd::PendingWork): to the next due entry, at most kIdleStep at once, then the loop turns again.
  static bool waitUntil(const std::function<bool()>& condition, double realSeconds = 30.0);
  static constexpr double kIdleStep = 0.05;

  void captureConsole();
  [[nodiscard]] QStringList consoleLines() const;

  [[nodiscard]] QString sandboxRoot() const { return sandbox_ ? sandbox_->path() : QString(); }

 private:
  std::unique_ptr<QTemporaryDir> sandbox_;
  // Shared with the console sink, which may outlive a test by a line printed from a late thread.
  struct Captured;
  std::shared_ptr<Captured> console_;
};

}  // namespace korrintest
