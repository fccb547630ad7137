#pragma once

#include "tests/support/UIDriver.h"

#include "Platform/UI/Views/WebView.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QVariant>

namespace korrintest {

// A page that has loaded, and even drawn, may not take touches yet: the engine drops input that reaches a new
// page before its first paint is shown, and on a busy machine that comes late. Taps the page at a point the
// caller knows to be harmless until one tap reaches the page, then lets the page have its touches again. Probe
// taps go no further than the window, so nothing on the page acts on them.
inline bool waitUntilPageTakesTouches(UIDriver& driver, const ui::WebView::Ptr& web, const ui::Point& harmless,
                                      double seconds = 60) {
  const auto evaluate = [&](const QString& script) {
    QVariant result;
    bool done = false;
    web->evaluateJavaScript(script, [&](const QVariant& value) {
      result = value;
      done = true;
    });
    QElapsedTimer waited;
    waited.start();
    while (!done && waited.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return result;
  };
  if (evaluate(QStringLiteral(
                   "(function () {"
                   "  var probe = window.__korrinProbe = { taps: 0, kinds: ['pointerdown', 'mousedown', 'pointerup',"
                   "    'mouseup', 'click'] };"
                   "  probe.stop = function (e) {"
                   "    e.stopImmediatePropagation(); e.preventDefault(); if (e.type === 'click') ++probe.taps; };"
                   "  probe.kinds.forEach(function (k) { window.addEventListener(k, probe.stop, true); });"
                   "  return 1; })()"))
          .toInt() != 1) {
    return false;
  }
  bool taken = false;
  QElapsedTimer clock;
  clock.start();
  while (!taken && clock.elapsed() < seconds * 1000) {
    driver.tapAt(harmless);
    // A tap that is taken reaches the page within a few round trips to it.
    for (int check = 0; check < 5 && !taken; ++check) {
      taken = evaluate(QStringLiteral("window.__korrinProbe.taps")).toInt() > 0;
    }
  }
  evaluate(QStringLiteral(
      "(function () { var probe = window.__korrinProbe;"
      "  probe.kinds.forEach(function (k) { window.removeEventListener(k, probe.stop, true); }); return 1; })()"));
  return taken;
}

}  // namespace korrintest
