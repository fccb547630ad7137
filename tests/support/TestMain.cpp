#include "tests/support/TestCase.h"

#include "Platform/Net/HttpOperation.h"
#include "Platform/Net/SocketExchange.h"

#include <gtest/gtest.h>

#include <QAbstractEventDispatcher>
#include <QDeadlineTimer>
#include <QDir>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <optional>

// The sanitizers read these before main; options set in the environment still win. Built in, so a test program
// run by hand checks what it checks under ctest.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
// A program that loads a library known to break one of these rules (Chromium inside the web engine frees
// with mismatched sizes) supplies its own options instead.
extern "C" const char* korrin_test_asan_options() __attribute__((weak));
extern "C" const char* __asan_default_options() {
  return korrin_test_asan_options != nullptr
             ? korrin_test_asan_options()
             : "detect_leaks=1:abort_on_error=0:strict_string_checks=1:intercept_tls_get_addr=0";
}
extern "C" const char* korrin_test_lsan_options() __attribute__((weak));
extern "C" const char* __lsan_default_options() {
  return korrin_test_lsan_options != nullptr ? korrin_test_lsan_options()
                                             : "suppressions=" KORRIN_TESTS_DIR "/lsan.supp";
}
extern "C" const char* __ubsan_default_options() { return "print_stacktrace=1:halt_on_error=1"; }
#endif
#if __has_feature(thread_sanitizer)
// Qt and the system libraries are not instrumented: accesses made inside them are not checked (their locks are
// invisible), and tsan.supp names the few hand-overs of Qt that still show.
extern "C" const char* __tsan_default_options() {
  return "suppressions=" KORRIN_TESTS_DIR "/tsan.supp:ignore_noninstrumented_modules=1:second_deadlock_stack=1";
}
#endif
#endif

namespace {

// Runs posted events and deferred deletions until a few turns in a row find nothing to do, or the time is up.
void settleEventLoop(int timeoutMs) {
  auto* dispatcher = QAbstractEventDispatcher::instance();
  QDeadlineTimer deadline(timeoutMs);
  int idleTurns = 0;
  while (idleTurns < 3 && !deadline.hasExpired()) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const bool worked = dispatcher != nullptr && dispatcher->processEvents(QEventLoop::AllEvents);
    idleTurns = worked ? 0 : idleTurns + 1;
  }
}

}  // namespace

void korrintest::releaseLeftovers() {
  korrintest::resetPlatformState();
  settleEventLoop(2000);
  // As the program ends its run: a request still on its way (a slow look-up of a host, a reply late under load) is
  // answered as cancelled, so its operation lets go of itself and of the callbacks that name its screens; a
  // manager deleted first would drop the reply without a word. What the answers queue, or start, goes too.
  net::HttpOperation::shutDown();
  net::SocketExchange::abortAll();  // answers the transfers on connections of their own
  for (auto* manager : QCoreApplication::instance()->findChildren<QNetworkAccessManager*>()) {
    delete manager;  // deletes its replies, all answered by now
  }
  korrintest::resetPlatformState();
  settleEventLoop(2000);
}

int main(int argc, char** argv) {
  // Headless by default; a private runtime dir keeps Qt from touching the user's session.
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Made only when needed: a death test's child inherits the variable, and as it ends by exit() it would leave
  // its own folder behind.
  std::optional<QTemporaryDir> runtimeDir;
  if (std::getenv("XDG_RUNTIME_DIR") == nullptr) {
    runtimeDir.emplace();
    QFile::setPermissions(runtimeDir->path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    ::setenv("XDG_RUNTIME_DIR", runtimeDir->path().toLocal8Bit().constData(), 1);
  }
  const std::unique_ptr<QGuiApplication> app =
      korrintest::makeApplication ? korrintest::makeApplication(argc, argv) : std::make_unique<QGuiApplication>(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  const int result = RUN_ALL_TESTS();
  korrintest::releaseLeftovers();
  return result;
}
