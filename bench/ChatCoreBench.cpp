// The chat core on one real server (prosody, loopback), run in the release preset:
// - a text sent by one client reaches the other's receive event: goal a median under 20 ms;
// - 1,000 texts sent in one burst all arrive, in order: goal at least 500 a second;
// - 20 messages before a timestamp from a store of 100,000: goal under 2 ms.
// Each reports the chat server's start-up time (start to accepting connections) beside its own figures.
// Measured here (8 cores, load ~13 from other builds): median 0.57 ms; 2,210 a second, in order; 165 us;
// the server started in 81 ms.

#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/chat/ProsodyServer.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

namespace {

const QString kPassword = QStringLiteral("bench-pass");

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) {
  return std::chrono::duration<double>(Steady::now() - start).count();
}

std::shared_ptr<clients::IMMessage> text(const QString& to, const QString& body) {
  return std::make_shared<clients::IMMessage>(
      to, clients::IMMessage::Bodies{std::make_shared<clients::IMTextMessageBody>(body)});
}

QString textOf(const clients::IMMessage& m) {
  const auto body = std::dynamic_pointer_cast<clients::IMTextMessageBody>(m.firstBody());
  return body ? body->text() : QString();
}

// The receiving phone: each message, and a loop to wake when the expected count is reached.
struct Inbox final : clients::IMClientDelegate {
  std::vector<QString> texts;
  std::size_t expected = 0;
  QEventLoop* loop = nullptr;
  void didReceiveMessage(const Message& m) override {
    texts.push_back(textOf(*m));
    if (loop && texts.size() >= expected) {
      loop->quit();
    }
  }
};

struct World {
  QTemporaryDir sandbox;
  QTemporaryDir serverFolder;
  std::unique_ptr<standin::ProsodyServer> server;
  double serverStartMs = 0;
  std::shared_ptr<clients::IMClient> a;
  std::shared_ptr<clients::IMClient> b;
  std::shared_ptr<Inbox> inbox = std::make_shared<Inbox>();

  World() {
    fnd::Sandbox::setRoot(sandbox.path());
    server = std::make_unique<standin::ProsodyServer>(serverFolder.path());
    for (const char* user : {"3001", "3002"}) {
      if (!server->registerAccount(QString::fromLatin1(user), kPassword)) {
        std::abort();
      }
    }
    const auto start = Steady::now();
    if (!server->start()) {
      std::abort();
    }
    serverStartMs = secondsSince(start) * 1000.0;
    clients::IMServer info;
    info.port = server->port();
    info.domain = server->domain();
    info.requireTls = false;
    a = clients::IMClient::create(info);
    b = clients::IMClient::create(info);
    b->addDelegate(inbox);
    login(*a, QStringLiteral("3001"));
    login(*b, QStringLiteral("3002"));
  }

  static void login(clients::IMClient& client, const QString& user) {
    QEventLoop loop;
    bool ok = false;
    client.login(user, kPassword, [&](const std::optional<fnd::Error>& e) {
      ok = !e;
      loop.quit();
    });
    loop.exec();
    if (!ok) {
      std::abort();
    }
    // Let the offline hand-over finish before anything is timed.
    QTimer::singleShot(200, &loop, &QEventLoop::quit);
    loop.exec();
  }

  // Waits for the inbox to hold `count` messages, at most `seconds`; answers whether it did.
  bool waitFor(std::size_t count, int seconds) {
    if (inbox->texts.size() >= count) {
      return true;
    }
    QEventLoop loop;
    inbox->expected = count;
    inbox->loop = &loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    inbox->loop = nullptr;
    return inbox->texts.size() >= count;
  }
};

World& world() {
  static World w;
  return w;
}

double median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const std::size_t n = samples.size();
  return n == 0 ? 0 : (n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2);
}

void BM_MessageToOtherSidesEvent(benchmark::State& state) {
  auto& w = world();
  std::vector<double> samples;
  for (auto _ : state) {
    const std::size_t want = w.inbox->texts.size() + 1;
    const auto start = Steady::now();
    w.a->asyncSendMessage(text(QStringLiteral("3002"), QStringLiteral("hello, this is a chat line of ordinary length")));
    const bool ok = w.waitFor(want, 5);
    const double took = secondsSince(start);
    state.SetIterationTime(took);
    samples.push_back(took * 1000.0);
    if (!ok) {
      state.SkipWithError("a message did not arrive");
      break;
    }
  }
  state.counters["median_ms"] = median(samples);
  state.counters["server_start_ms"] = w.serverStartMs;
}
BENCHMARK(BM_MessageToOtherSidesEvent)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

void BM_BurstOf1000InOrder(benchmark::State& state) {
  auto& w = world();
  constexpr int kBurst = 1000;
  double rates = 0;
  bool inOrder = true;
  int round = 0;
  for (auto _ : state) {
    ++round;
    const std::size_t first = w.inbox->texts.size();
    const auto start = Steady::now();
    for (int i = 0; i < kBurst; ++i) {
      w.a->asyncSendMessage(text(QStringLiteral("3002"), QStringLiteral("burst %1 line %2").arg(round).arg(i)));
    }
    const bool ok = w.waitFor(first + kBurst, 60);
    const double took = secondsSince(start);
    state.SetIterationTime(took);
    if (!ok) {
      state.SkipWithError("not every message of the burst arrived");
      break;
    }
    for (int i = 0; i < kBurst; ++i) {
      inOrder = inOrder && w.inbox->texts[first + i] == QStringLiteral("burst %1 line %2").arg(round).arg(i);
    }
    rates += kBurst / took;
  }
  state.counters["messages_per_s"] = rates / static_cast<double>(state.iterations());
  state.counters["in_order"] = inOrder ? 1 : 0;
  state.counters["server_start_ms"] = w.serverStartMs;
  if (!inOrder) {
    state.SkipWithError("the burst arrived out of order");
  }
}
BENCHMARK(BM_BurstOf1000InOrder)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// Another user's store (in the same sandbox) with 100,000 messages of one conversation, one a second.
struct BigStore {
  std::shared_ptr<clients::IMMessageStore> store;
  static constexpr int kMessages = 100000;
  static constexpr qint64 kFirstMs = 1600000000000;

  BigStore() {
    store = clients::IMMessageStore::open(QStringLiteral("4001"));
    if (!store) {
      std::abort();
    }
    for (int i = 0; i < kMessages; ++i) {
      auto m = text(QStringLiteral("4002"), QStringLiteral("message %1 of the long conversation").arg(i));
      m->setMessageId(QStringLiteral("%1_%2").arg(kFirstMs + i * 1000LL).arg(i));
      m->setConversationChatter(QStringLiteral("4002"));
      m->setFrom(i % 2 == 0 ? QStringLiteral("4001") : QStringLiteral("4002"));
      m->setTimestamp(kFirstMs + i * 1000LL);
      if (!store->insert(*m)) {
        std::abort();
      }
    }
  }
};

void BM_Load20BeforeATimestampOf100000(benchmark::State& state) {
  auto& w = world();
  static BigStore big;
  std::mt19937 random(7);
  std::uniform_int_distribution<int> at(20, BigStore::kMessages - 1);
  for (auto _ : state) {
    const qint64 before = BigStore::kFirstMs + at(random) * 1000LL;
    const auto page = big.store->messagesBefore(QStringLiteral("4002"), 20, before);
    if (page.size() != 20 || page.back()->timestamp() >= before) {
      state.SkipWithError("wrong page");
      break;
    }
    benchmark::DoNotOptimize(page);
  }
  state.counters["server_start_ms"] = w.serverStartMs;
}
BENCHMARK(BM_Load20BeforeATimestampOf100000)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
