// The chat screen on one real chat server (prosody, loopback), run in the release preset:
// - a text the partner's phone sends is a row of the open chat screen: goal a median under 50 ms;
// - opening a conversation of 10,000 stored messages to its first drawn frame: goal under 150 ms;
// - scrolling that conversation (its first 400 messages paged in) one screen per frame on a 375 x 667 screen at
//   scale 2: goal under 4 ms.

#include "bench/BenchEnvironment.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"
#include "bench/ScrollFrames.h"
#include "standin/chat/ProsodyServer.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-pass");
const QString kMe = QStringLiteral("5001");
const QString kHer = QStringLiteral("5002");
constexpr int kStored = 10000;

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n == 0 ? 0 : (n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2);
}

// Turns the main loop until the condition holds; false after `seconds`.
bool spinUntil(const std::function<bool()>& condition, double seconds = 10) {
  const auto start = Steady::now();
  while (!condition()) {
    if (secondsSince(start) > seconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    fnd::RunLoop::main().drain();
  }
  return true;
}

std::shared_ptr<clients::IMMessage> text(const QString& to, const QString& body) {
  return std::make_shared<clients::IMMessage>(
      to, clients::IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(body)});
}

struct World {
  QTemporaryDir sandbox;
  QTemporaryDir serverFolder;
  std::unique_ptr<standin::ProsodyServer> server;
  std::shared_ptr<clients::IMClient> partner;
  std::shared_ptr<ui::Window> window;

  World() {
    fnd::Sandbox::setRoot(sandbox.path());
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 5001}, {"gender", 1}, {"email", "bench@korrin.test"}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 5002}, {"gender", 2}}));
    server = std::make_unique<standin::ProsodyServer>(serverFolder.path());
    for (const auto& user : {kMe, kHer}) {
      if (!server->registerAccount(user, kPassword)) std::abort();
    }
    if (!server->start()) std::abort();
    clients::IMServer s;
    s.port = server->port();
    s.domain = server->domain();
    s.requireTls = false;
    clients::IMClient::sharedClient()->setServer(s);
    partner = clients::IMClient::create(s);
    login(*clients::IMClient::sharedClient(), kMe);
    login(*partner, kHer);
    KRChatManager::shareInstance()->run();
    ui::Screen::mainScreen().configure({375, 667}, 2);
    window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
  }

  static void login(clients::IMClient& client, const QString& user) {
    bool done = false;
    bool ok = false;
    client.login(user, kPassword, [&](const std::optional<fnd::Error>& e) {
      ok = !e;
      done = true;
    });
    if (!spinUntil([&] { return done; }) || !ok) std::abort();
    // The offline hand-over ends before anything is timed.
    const auto start = Steady::now();
    spinUntil([&] { return secondsSince(start) > 0.2; });
  }

  // A chat screen in the window, its first page drawn.
  std::shared_ptr<KRChatViewController> open() {
    auto chat = KRChatViewController::initWithChatter(kHer, false);
    window->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(chat));
    window->layoutIfNeeded();
    if (!spinUntil([&] { return !chat->dataSource().empty(); })) std::abort();
    window->layoutIfNeeded();
    (void)window->renderImage();
    return chat;
  }

  void fillStore() {
    const auto store = clients::IMClient::sharedClient()->messageStore();
    const qint64 first = static_cast<qint64>(fnd::Clock::now() * 1000) - qint64(kStored) * 30'000 - 60'000;
    for (int i = 0; i < kStored; ++i) {
      auto m = text(kHer, QStringLiteral("第 %1 条: 今天下班早点回来吃饭吧, 顺便买点水果").arg(i));
      m->setMessageId(QStringLiteral("%1_%2").arg(first + i * 30'000LL).arg(i));
      m->setConversationChatter(kHer);
      m->setFrom(i % 2 == 0 ? kMe : kHer);
      m->setTo(i % 2 == 0 ? kHer : kMe);
      m->setTimestamp(first + i * 30'000LL);
      m->setIsRead(true);
      m->setDeliveryState(clients::IMDeliveryState::Delivered);
      if (!store->insert(*m)) std::abort();
    }
  }
};

std::unique_ptr<World> theWorld;

World& world() {
  if (!theWorld) theWorld = std::make_unique<World>();
  return *theWorld;
}

// The world with the 10,000 stored messages, written once whichever benchmark runs first.
World& storedWorld() {
  auto& w = world();
  static const bool filled = [&] {
    w.fillStore();
    return true;
  }();
  (void)filled;
  return w;
}

void BM_PartnersMessageShownOnScreen(benchmark::State& state) {
  auto& w = world();
  const auto chat = w.open();
  std::vector<double> samples;
  int i = 0;
  for (auto _ : state) {
    auto m = text(kMe, QStringLiteral("到了吗 %1").arg(++i));
    const auto start = Steady::now();
    w.partner->asyncSendMessage(m);
    const QString id = m->messageId();
    // The newest model row: a time row may follow it (one after every 20 rows).
    const bool ok = spinUntil([&] {
      const auto& rows = chat->dataSource();
      for (auto row = rows.rbegin(); row != rows.rend(); ++row) {
        if (const auto* model = std::get_if<KRChatViewController::Model>(&*row)) return (*model)->messageId() == id;
      }
      return false;
    }, 5);
    const double took = secondsSince(start);
    state.SetIterationTime(took);
    samples.push_back(took * 1000.0);
    if (!ok) {
      state.SkipWithError("a message was not shown");
      break;
    }
  }
  state.counters["median_ms"] = median(samples);
}
BENCHMARK(BM_PartnersMessageShownOnScreen)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(200);

void BM_OpenTenThousandToFirstFrame(benchmark::State& state) {
  auto& w = storedWorld();
  std::vector<double> samples;
  for (auto _ : state) {
    const auto start = Steady::now();
    const auto chat = w.open();
    const double took = secondsSince(start);
    state.SetIterationTime(took);
    samples.push_back(took * 1000.0);
    benchmark::DoNotOptimize(chat.get());
  }
  state.counters["median_ms"] = median(samples);
}
BENCHMARK(BM_OpenTenThousandToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

void BM_ScrollOneScreenPerFrame(benchmark::State& state) {
  auto& w = storedWorld();
  const auto chat = w.open();
  for (int page = 0; page < 39; ++page) {
    const auto before = chat->dataSource().size();
    chat->loadMoreMessages();
    if (!spinUntil([&] { return chat->dataSource().size() > before; })) std::abort();
  }
  // The opening's moves (the bar, the scroll to the newest row) end first: a frame shows an animation in flight,
  // so one still running would show its own offset instead of the one set below.
  if (!spinUntil([] { return !ui::Animator::shared().hasRunningAnimations(); })) std::abort();
  const auto& table = chat->tableView();
  w.window->layoutIfNeeded();
  bench_scroll::scrollOneScreenPerFrame(state, *w.window, *table, table->frame().size.height);
  state.counters["rows"] = static_cast<double>(chat->dataSource().size());
}
BENCHMARK(BM_ScrollOneScreenPerFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  world();
  return bench::runThenEnd(argc, argv, [] { theWorld.reset(); });
}
