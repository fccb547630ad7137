// A phone's desktop window on the feed after its first frames: left alone for 10 s (frames drawn and the process's
// CPU), the same with a field's caret blinking, then flung (frames a second while the list decelerates) and with a view
// sliding across it for a second (frames a second while the animation runs). Real time on the real loop, as in a
// window; run it on a display (DISPLAY set) for the desktop's own painting, or offscreen. The phone is offline: nothing
// waits for a service.
#include "bench/BenchEnvironment.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonObject>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace {

// Counts what the desktop window paints.
class PaintCounter final : public QObject {
 public:
  int frames = 0;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++frames;
    return QObject::eventFilter(watched, event);
  }
};

double cpuSeconds() {
  rusage use{};
  ::getrusage(RUSAGE_SELF, &use);
  return double(use.ru_utime.tv_sec + use.ru_stime.tv_sec) + double(use.ru_utime.tv_usec + use.ru_stime.tv_usec) / 1e6;
}

// Turns the program's loop as the application's does (Qt's, sleeping until something is due) until `done` holds,
// looked at every 10 ms, or `seconds` pass.
void turnWhile(double seconds, const std::function<bool()>& going) {
  QEventLoop loop;
  QTimer deadline;
  deadline.setSingleShot(true);
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  deadline.start(int(seconds * 1000));
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    if (!going()) loop.quit();
  });
  if (going) look.start(10);
  loop.exec();
}

void turn(double seconds) { turnWhile(seconds, {}); }

QJsonArray activities() {
  QJsonArray list;
  const qint64 start = 1700000000;
  for (int i = 0; i < 200; ++i) {
    const qint64 when = start - qint64(i) * 5 * 3600;
    const QJsonObject content{{"id", i + 1},
                              {"last_update_timestamp", when},
                              {"event_happen_datetime", when},
                              {"resource_type", 1},
                              {"emotion", i % 6},
                              {"resource", QJsonObject{{"content", "今天一起去看了电影，散场的时候下起了小雨。"}}}};
    list.append(QJsonObject{{"id", i + 1},
                            {"content_id", i + 1},
                            {"content_type", 1},
                            {"operation", 1},
                            {"last_update_timestamp", when},
                            {"content", content}});
  }
  return list;
}

// The feed in a shown desktop window, its first frames drawn.
struct Phone {
  QTemporaryDir sandbox;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<KRFeedViewController> feed;
  std::unique_ptr<ui::DesktopRunner> runner;
  PaintCounter paints;

  Phone() {
    fnd::Sandbox::setRoot(sandbox.path());
    net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
    ui::Screen::mainScreen().reset();
    KRUserInfo::shareInfo()->setQuoteEnable(false);
    (void)KRCacheManager::shareManager()->writeToCache(activities(), KRCacheManager::KRCacheTypeFeed,
                                                       QJsonObject{{"id", QJsonValue()}});
    window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    feed = std::make_shared<KRFeedViewController>();
    window->setRootViewController(feed);
    window->makeKeyAndVisible();
    (void)feed->readFeedCache();
    runner = std::make_unique<ui::DesktopRunner>(window);
    runner->widget()->installEventFilter(&paints);
    runner->show(QStringLiteral("Korrin (bench)"));
    turn(2);
  }
};

// Kept until the last benchmark has run: its views outlive each benchmark's teardown.
std::unique_ptr<Phone> thePhone;

Phone& phone() {
  if (!thePhone) thePhone = std::make_unique<Phone>();
  return *thePhone;
}

// Frames and CPU over a span of the real loop while `moving` holds (when given), `longest` seconds at most.
struct Span {
  int frames = 0;
  double seconds = 0;
  double cpu = 0;
};

Span measure(Phone& p, double longest, const std::function<bool()>& moving) {
  const int frames = p.paints.frames;
  const double cpu = cpuSeconds();
  const double start = fnd::Clock::now();
  turnWhile(longest, moving);
  return {p.paints.frames - frames, fnd::Clock::now() - start, cpuSeconds() - cpu};
}

void BM_IdleFeedTenSeconds(benchmark::State& state) {
  Phone& p = phone();
  Span span;
  for (auto _ : state) span = measure(p, 10, {});
  state.counters["frames"] = span.frames;
  state.counters["cpu_percent"] = 100 * span.cpu / span.seconds;
}
BENCHMARK(BM_IdleFeedTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The same window with a text field being edited over the feed: only the caret blinks, twice a second.
void BM_IdleCaretTenSeconds(benchmark::State& state) {
  Phone& p = phone();
  auto field = std::make_shared<ui::TextField>(ui::Rect(15, 80, 345, 36));
  field->setText(QStringLiteral("散场的时候下起了小雨"));
  field->setBorderStyle(ui::TextBorderStyle::RoundedRect);
  p.window->addSubview(field);
  (void)field->becomeFirstResponder();
  turn(1);
  Span span;
  for (auto _ : state) span = measure(p, 10, {});
  (void)field->resignFirstResponder();
  field->removeFromSuperview();
  state.counters["frames"] = span.frames;
  state.counters["cpu_percent"] = 100 * span.cpu / span.seconds;
}
BENCHMARK(BM_IdleCaretTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

// The floor for the caret: Qt's own line edit blinking in a bare window of the phone's size, measured the same way
// in the same run. What a blink costs below this is Qt's loop and backing store, not our drawing.
void BM_QtLineEditCaretTenSeconds(benchmark::State& state) {
  QWidget bare;
  bare.resize(phone().runner->widget()->size());
  QLineEdit edit(&bare);
  edit.setGeometry(30, 160, bare.width() - 60, 72);
  edit.setText(QStringLiteral("散场的时候下起了小雨"));
  PaintCounter paints;
  bare.installEventFilter(&paints);
  bare.show();
  // A display without a window manager gives no window the focus by itself, and an inactive field does not blink.
  QApplication::setActiveWindow(&bare);
  edit.setFocus();
  turn(1);
  int frames = 0;
  double cpu = 0;
  for (auto _ : state) {
    const int before = paints.frames;
    const double used = cpuSeconds();
    turn(10);
    frames = paints.frames - before;
    cpu = cpuSeconds() - used;
  }
  state.counters["frames"] = frames;
  state.counters["cpu_percent"] = 100 * cpu / 10;
}
BENCHMARK(BM_QtLineEditCaretTenSeconds)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_FlingFramesPerSecond(benchmark::State& state) {
  Phone& p = phone();
  const auto table = p.feed->tableView();
  auto& touches = ui::TouchDelivery::forWindow(p.window);
  Span span;
  for (auto _ : state) {
    state.PauseTiming();
    table->setContentOffset({0, 0});
    turn(0.2);
    // A quick upward stroke of 300 points over 80 ms, then the list coasts.
    double y = 550;
    touches.touchBegan(0, {187, y}, fnd::Clock::now());
    for (int i = 0; i < 5; ++i) {
      turn(0.016);
      y -= 60;
      touches.touchMoved(0, {187, y}, fnd::Clock::now());
    }
    touches.touchEnded(0, {187, y}, fnd::Clock::now());
    state.ResumeTiming();
    span = measure(p, 5, [&] { return table->isDecelerating(); });
  }
  state.counters["frames_per_s"] = span.frames / span.seconds;
  state.counters["coast_s"] = span.seconds;
}
BENCHMARK(BM_FlingFramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

void BM_SlideFramesPerSecond(benchmark::State& state) {
  Phone& p = phone();
  auto box = std::make_shared<ui::View>(ui::Rect(0, 300, 40, 40));
  box->setBackgroundColor(ui::Color::red());
  p.window->addSubview(box);
  turn(0.2);
  Span span;
  for (auto _ : state) {
    bool running = true;
    ui::ViewAnimation::animateWithDuration(
        1.0, [&] { box->setCenter({box->center().x < 100 ? 335.0 : 20.0, 320}); }, [&](bool) { running = false; });
    span = measure(p, 3, [&] { return running; });
  }
  box->removeFromSuperview();
  state.counters["frames_per_s"] = span.frames / span.seconds;
}
BENCHMARK(BM_SlideFramesPerSecond)->Unit(benchmark::kMillisecond)->Iterations(1)->Repetitions(3);

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("DISPLAY") == nullptr) ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  return bench::runThenEnd(argc, argv, [] { thePhone.reset(); });
}
