// Typing into a composer that already holds 10,000 characters with emoticon tokens (goal under 2 ms a
// keystroke: the text change, its layout and the redraw of the window), and reading a QR code from a 1080 x 1920
// camera frame (goal: a median under 30 ms).
#include "bench/BenchEnvironment.h"

#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_composerbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

// What a keystroke costs: the text change alone (0), with the window's layout pass (1), and with the redraw (2);
// typed at the end of the text (0) or in its middle (1).
void KeystrokeInto10000Characters(benchmark::State& state) {
  const int depth = static_cast<int>(state.range(0));
  const bool middle = state.range(1) != 0;
  (void)app();
  QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
  auto window = std::make_shared<ui::Window>();
  window->makeKeyAndVisible();
  auto composer = std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText));
  window->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(composer));
  QString text;
  while (text.size() < 10000 - 40) text += QStringLiteral("今天一起去看海[/微笑]，晚上吃了火锅 and walked home. ");
  text.truncate(10000 - 1);
  const auto view = composer->textView();
  view->setText(text);
  view->becomeFirstResponder();
  if (middle) view->setSelectedRange({text.size() / 2, 0});
  (void)window->renderImage();
  bool add = true;
  for (auto _ : state) {
    // One key, then its backspace, so the text stays at 10,000 characters.
    if (add) {
      view->insertText(QStringLiteral("好"));
    } else {
      view->deleteBackward();
    }
    add = !add;
    if (depth >= 1) window->layoutIfNeeded();
    if (depth >= 2) benchmark::DoNotOptimize(window->renderImage());
  }
  window->setRootViewController(nullptr);
}
BENCHMARK(KeystrokeInto10000Characters)
    ->ArgsProduct({{0, 1, 2}, {0, 1}})
    ->ArgNames({"depth", "middle"})
    ->Unit(benchmark::kMillisecond)
    ->MinTime(2.0);

void QRCodeFromACameraFrame(benchmark::State& state) {
  (void)app();
  const QImage code = KRQRCode::imageWithText(QStringLiteral("http://qr.korrin.test/q/8F3A2C/"), 300);
  QImage frame(1080, 1920, QImage::Format_RGB32);
  frame.fill(QColor(120, 118, 110));
  {
    QPainter p(&frame);
    for (int y = 0; y < frame.height(); y += 40) p.fillRect(0, y, frame.width(), 20, QColor(135, 130, 125));
    p.drawImage(QRectF(290, 700, 500, 500), code);
  }
  for (auto _ : state) {
    const auto text = KRQRCode::textInImage(frame);
    if (!text) state.SkipWithError("the code was not read");
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(QRCodeFromACameraFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
