#pragma once

#include "tests/support/UIDriver.h"

#include "Platform/UI/Views/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QVariant>

#include <memory>

namespace korrintest {

// A script's answer that may come after its waiter gave up: the callback holds the answer, not the waiter.
struct PageAnswer {
  bool done = false;
  QVariant value;
};

inline std::shared_ptr<PageAnswer> askPage(const ui::WebView::Ptr& web, const QString& script) {
  auto answer = std::make_shared<PageAnswer>();
  web->evaluateJavaScript(script, [answer](const QVariant& value) {
    answer->value = value;
    answer->done = true;
  });
  return answer;
}

// Turns the main loop until the answer came or the clock passed `deadlineMs`.
inline bool awaitAnswer(const PageAnswer& answer, const QElapsedTimer& clock, qint64 deadlineMs) {
  while (!answer.done && clock.elapsed() < deadlineMs) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  return answer.done;
}

// A page that has loaded, and even drawn, may not take touches yet: the engine drops input that reaches a new
// page before its first paint is shown, and on a busy machine that comes late. Taps the page at a point the
// caller knows to be harmless until one tap reaches the page, then lets the page have its touches again. Probe
// taps go no further than the window, so nothing on the page acts on them.
inline bool waitUntilPageTakesTouches(UIDriver& driver, const ui::WebView::Ptr& web, const ui::Point& harmless,
                                      double seconds = 60) {
  QElapsedTimer clock;
  clock.start();
  const qint64 deadline = static_cast<qint64>(seconds * 1000);
  const auto installed = askPage(web, QStringLiteral(
                                          "(function () {"
                                          "  var probe = window.__korrinProbe = { taps: 0, kinds: ['pointerdown',"
                                          "    'mousedown', 'pointerup', 'mouseup', 'click'] };"
                                          "  probe.stop = function (e) {"
                                          "    e.stopImmediatePropagation(); e.preventDefault();"
                                          "    if (e.type === 'click') ++probe.taps; };"
                                          "  probe.kinds.forEach(function (k) { window.addEventListener(k, probe.stop, true); });"
                                          "  return 1; })()"));
  if (!awaitAnswer(*installed, clock, deadline) || installed->value.toInt() != 1) return false;
  bool taken = false;
  while (!taken && clock.elapsed() < deadline) {
    driver.tapAt(harmless);
    // A tap that is taken shows in the page's count soon; another tap follows only after a while without it.
    const qint64 tapped = clock.elapsed();
    while (!taken && clock.elapsed() - tapped < 2000 && clock.elapsed() < deadline) {
      const auto count = askPage(web, QStringLiteral("window.__korrinProbe.taps"));
      taken = awaitAnswer(*count, clock, deadline) && count->value.toInt() > 0;
    }
  }
  const auto removed = askPage(web, QStringLiteral(
                                        "(function () { var probe = window.__korrinProbe;"
                                        "  probe.kinds.forEach(function (k) { window.removeEventListener(k, probe.stop, true); });"
                                        "  return 1; })()"));
  return awaitAnswer(*removed, clock, deadline + 10000) && taken;
}

}  // namespace korrintest
