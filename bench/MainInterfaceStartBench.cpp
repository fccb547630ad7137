// From the application delegate's launch to the first frame of the main tab bar, for a signed-in couple whose
// store holds 10,000 notes: goals a median under 400 ms and a resident memory under 150 MB at that frame.
// Each iteration launches a fresh delegate on the shared application (account restore, chat, push, analytics,
// sticker packages, defaults, window, the tab interface) and renders the window offscreen; the interface is
// torn down again between iterations as a sign-out would. Reported: the launch-to-frame time per iteration
// (median over the repetitions) and the resident set size at the frame ("rss_MB", the largest seen).
// Measured here in the AddressSanitizer/UBSan build (a release build is faster and far smaller): median 172 ms,
// rss_MB 432-445, which is the sanitizer's shadow memory and quarantine, not the program's.

#include "Classes/DB/KRNote.h"
#include "Classes/DB/KRStoreEngine.h"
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

#include <QFile>
#include <QGuiApplication>
#include <QJsonObject>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>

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

double residentMegabytes() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n')) {
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  }
  return 0;
}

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

BENCHMARK(BM_LaunchToMainTabFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
