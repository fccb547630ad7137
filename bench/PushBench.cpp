// A push payload published to an alias on a real broker (mosquitto, loopback) until the push client's handler
// has it: the publisher waits for the broker's PUBACK, then the main run loop turns until the client hands the
// payload over. Goal: median under 20 ms (measured here: 0.07-0.09 ms, p90 0.1 ms). The broker's start-up (fork to
// accepting) is reported beside it (measured here: 14-16 ms).

#include "Platform/Clients/Push/PushClient.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/push/MosquittoBroker.h"
#include "standin/push/PushPublisher.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

const QString kAppId = QStringLiteral("benchapp");
const QString kAlias = QStringLiteral("1201");

struct Handler final : clients::PushClientDelegate {
  int registered = 0;
  int received = 0;
  void pushClientDidRegister(const QString&) override { ++registered; }
  void pushClientDidReceivePayload(const QString&, const QString&) override { ++received; }
};

struct World {
  QTemporaryDir sandbox;
  QTemporaryDir brokerFolder;
  std::unique_ptr<standin::MosquittoBroker> broker;
  std::unique_ptr<standin::PushPublisher> publisher;
  std::shared_ptr<Handler> handler = std::make_shared<Handler>();
  std::shared_ptr<clients::PushClient> client;

  World() {
    fnd::Sandbox::setRoot(sandbox.path());
    broker = std::make_unique<standin::MosquittoBroker>(brokerFolder.path());
    if (!broker->start()) {
      std::abort();
    }
    publisher = std::make_unique<standin::PushPublisher>(standin::MosquittoBroker::host(), broker->port(), kAppId);
    clients::PushSettings s;
    s.host = standin::MosquittoBroker::host();
    s.port = broker->port();
    s.appId = kAppId;
    s.appKey = QStringLiteral("benchkey");
    s.appSecret = QStringLiteral("benchsecret");
    client = clients::PushClient::create(s, handler);
    if (!client || !fnd::RunLoop::main().runUntil([&] { return handler->registered > 0; }, 10) ||
        !client->bindAlias(kAlias) || !fnd::RunLoop::main().runUntil([&] { return !client->hasPendingChanges(); }, 10)) {
      std::abort();
    }
  }
};

void BM_PayloadToHandler(benchmark::State& state) {
  World w;
  std::vector<double> took;
  const QByteArray payload = R"({"t":1,"id":12345})";
  for (auto _ : state) {
    const int before = w.handler->received;
    const auto start = Steady::now();
    const bool published = w.publisher->publishToAlias(kAlias, payload);
    const bool arrived = published && fnd::RunLoop::main().runUntil([&] { return w.handler->received > before; }, 5);
    const double seconds = std::chrono::duration<double>(Steady::now() - start).count();
    state.SetIterationTime(seconds);
    took.push_back(seconds * 1000.0);
    if (!arrived) {
      state.SkipWithError("the payload did not arrive");
      break;
    }
  }
  std::sort(took.begin(), took.end());
  if (!took.empty()) {
    state.counters["median_ms"] = took[took.size() / 2];
    state.counters["p90_ms"] = took[took.size() * 9 / 10];
  }
  state.counters["broker_start_ms"] = w.broker->lastStartMs();
}
BENCHMARK(BM_PayloadToHandler)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(500);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
