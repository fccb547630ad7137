// From the application delegate's launch to the first frame of the main tab bar, for a signed-in couple whose
// store holds 10,000 notes: goals a median under 400 ms and a resident memory under 150 MB at that frame.
// Each iteration launches a fresh delegate on the shared application (account restore, chat, push, analytics,
// sticker packages, defaults, window, the tab interface) and renders the window offscreen; the interface is
// torn down again between iterations as a sign-out would. Reported: the launch-to-frame time per iteration
// (median over the repetitions) and the resident set size at the frame ("rss_MB", the largest seen).
// BM_ProcessStartToMainTabFrame measures the same from the start of a new process: the `korrin` program of this
// build through its own main() on the couple's folder, with KORRIN_FIRST_FRAME set so it reports its first frame
// and leaves (app/FirstFrame.h). Loading, Qt's start-up, the first fonts and all the program wires before its
// first frame are included, one launch per process; goals a median under 200 ms and under 100 MB at the frame,
// and shown beside the same run's floor (a bare Qt GUI program to its first offscreen frame) as "x_floor", since
// absolute times move with the machine. Most of a process's start is the dynamic loader binding the libraries it
// links, so the web engine (Chromium with Qt Quick), the media codecs (FFmpeg and the AMR encoder, over a hundred
// libraries) and Qt Network (with Kerberos and libproxy, ten) are modules opened on first use, and in a window the
// GL driver is loaded by the first page, not at start. "libs" and "floor_libs" count the shared objects each child
// has mapped at its frame.

#include "app/FirstFrame.h"
#include "bench/BenchEnvironment.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}


using first_frame::residentMegabytes;
using first_frame::steadyNanoseconds;

// A signed-in couple archived in a temporary sandbox, its store filled with 10,000 notes.
struct Couple {
  QTemporaryDir dir;
  Couple() {
    fnd::Sandbox::setRoot(dir.path());
    const auto info = KRUserInfo::shareInfo();
    info->setAccess_token(QStringLiteral("token"));
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), 1001}, {QStringLiteral("gender"), 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{QStringLiteral("id"), 1002}, {QStringLiteral("gender"), 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{QStringLiteral("id"), 77}}));
    info->archiveToDisk();
    const auto engine = KRStoreEngine::shareInstance();
    const qint64 now = static_cast<qint64>(fnd::Clock::now());
    KRStoreRows rows;
    for (int i = 0; i < 10000; ++i) {
      auto note = std::make_shared<KRNote>();
      note->setId(i + 1);
      note->setEvent_happen_datetime(now - i * 600);
      note->setLast_update_timestamp(now - i * 600);
      note->setType(10);
      note->setResource_type(1);
      note->setStatus(10);
      note->setOwner_user_id(i % 2 ? 1001 : 1002);
      note->setContent(QStringLiteral("第 %1 条：今天我们一起去看海，风很大，但是很开心。").arg(i));
      note->setResource(QStringLiteral("[{\"content\":\"第 %1 条\"}]").arg(i));
      note->setMood(i % 6);
      rows.push_back(note);
    }
    engine->insertModels(rows);
    engine->closeDB();
    fnd::UserDefaults::standardUserDefaults()->setObject(true, QStringLiteral("everShowIntroPage"));
    fnd::UserDefaults::standardUserDefaults()->synchronize();
  }
};

void BM_LaunchToMainTabFrame(benchmark::State& state) {
  (void)app();
  static Couple couple;
  double rss = 0;
  for (auto _ : state) {
    const auto application = fnd::Application::sharedApplication();
    application->resetForTests();
    auto delegate = std::make_shared<KRAppDelegate>();
    auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
    delegate->setWindow(window);

    const auto start = Steady::now();
    application->launch(delegate);
    window->layoutIfNeeded();
    const QImage frame = window->renderImage();
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    state.SetIterationTime(seconds);
    rss = std::max(rss, residentMegabytes());
    if (!std::dynamic_pointer_cast<KRTabBarController>(window->rootViewController()) || frame.isNull()) {
      state.SkipWithError("the main tab bar is not the first frame");
      break;
    }

    // Down again, as a sign-out leaves it, so the next launch builds everything anew.
    window->setRootViewController(nullptr);
    KRDrawerManager::shareManager()->reset();
    KRStartManager::shareManager()->reset();
    if (const auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    KRChatManager::resetSharedInstanceForTests();
    application->resetForTests();
    fnd::RunLoop::main().runUntil([] { return false; }, 0.05);
  }
  state.counters["rss_MB"] = rss;
}

// One child process on the couple's sandbox: its time from spawn to its first frame, and its resident size then.
struct ChildFrame {
  bool ok = false;
  double ms = 0;
  double rssMB = 0;
  int libraries = 0;
};

ChildFrame runFrameChild(const QString& program, const QStringList& args) {
  QProcess child;
  auto env = QProcessEnvironment::systemEnvironment();
  env.insert(QString::fromLatin1(first_frame::kVariable), QString::number(steadyNanoseconds()));
  child.setProcessEnvironment(env);
  // Its log lines go nowhere, as a run's go to a file.
  child.setStandardErrorFile(QProcess::nullDevice());
  child.start(program, args);
  if (!child.waitForFinished(60000) || child.exitStatus() != QProcess::NormalExit || child.exitCode() != 0) return {};
  const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
  if (fields.size() != 4 || fields[0] != "frame") return {};
  return {true, fields[1].toDouble(), fields[2].toDouble(), fields[3].toInt()};
}

double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

// Each iteration also starts the floor (a bare Qt GUI program of this build drawing its first offscreen frame)
// right before the launch, so both see the same machine: "x_floor" is the launch's median over the floor's, the
// figure to compare across machines; "floor_ms" and "floor_rss_MB" are the floor's own.
void BM_ProcessStartToMainTabFrame(benchmark::State& state) {
  (void)app();
  static Couple couple;
  const QStringList onCouple{QStringLiteral("--data"), couple.dir.path()};
  const QString floor = QCoreApplication::applicationDirPath() + QStringLiteral("/korrin_bench_floor_qtfirstframe");
  double rss = 0;
  double floorRss = 0;
  int libraries = 0;
  int floorLibraries = 0;
  std::vector<double> launches;
  std::vector<double> floors;
  for (auto _ : state) {
    const ChildFrame bare = runFrameChild(floor, {});
    if (!bare.ok) {
      state.SkipWithError("the floor program did not draw its frame");
      break;
    }
    const ChildFrame launch = runFrameChild(QStringLiteral(KORRIN_APP_PATH), onCouple);
    if (!launch.ok) {
      state.SkipWithError("the main tab bar is not korrin's first frame");
      break;
    }
    state.SetIterationTime(launch.ms / 1000.0);
    launches.push_back(launch.ms);
    floors.push_back(bare.ms);
    rss = std::max(rss, launch.rssMB);
    floorRss = std::max(floorRss, bare.rssMB);
    libraries = std::max(libraries, launch.libraries);
    floorLibraries = std::max(floorLibraries, bare.libraries);
  }
  state.counters["rss_MB"] = rss;
  state.counters["floor_rss_MB"] = floorRss;
  state.counters["floor_ms"] = median(floors);
  state.counters["libs"] = libraries;
  state.counters["floor_libs"] = floorLibraries;
  if (median(floors) > 0) state.counters["x_floor"] = median(launches) / median(floors);
}

// Fifteen pairs a figure: one start on a virtual machine moves by a fifth from the next, and the floor with it.
BENCHMARK(BM_ProcessStartToMainTabFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(15)
    ->Repetitions(3)
    ->ReportAggregatesOnly(true);

BENCHMARK(BM_LaunchToMainTabFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
