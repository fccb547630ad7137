// Many clients on the couple stand-in's shared notes for a while: requests per second and the latency of
// one request (median and 99th percentile), with any answer the service does not define counted as a fault.
#include "standin/couple/CoupleService.h"
#include "tests/standin/couple/SharedNotesLoad.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace shared_notes_load;
using Clock = std::chrono::steady_clock;

constexpr int kSeedNotes = 64;

double percentile(std::vector<double>& sorted, double p) {
  if (sorted.empty()) {
    return 0;
  }
  const auto at = static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1));
  return sorted[at];
}

// Arguments: clients, seconds.
void BM_SharedNotesLoad(benchmark::State& state) {
  const int clients = static_cast<int>(state.range(0));
  const auto duration = std::chrono::seconds(state.range(1));
  std::vector<double> latencies;
  std::atomic<long> faults{0};
  double elapsed = 0;
  for (auto _ : state) {
    standin::CoupleService::Options options;
    options.clientId = QStringLiteral("bench");
    options.clientSecret = QStringLiteral("bench");
    standin::CoupleService service(options);
    if (!service.start()) {
      state.SkipWithError("the stand-in cannot listen");
      return;
    }
    const auto couple = service.seedCouple(QStringLiteral("load@korrin.test"), QStringLiteral("x"));
    const auto his = service.issueTokens(couple.maleId);
    const auto hers = service.issueTokens(couple.femaleId);
    SharedIds ids;
    {
      LoadClient seeder(service.service().port(), his.accessToken, couple.maleId);
      for (int i = 0; i < kSeedNotes; ++i) {
        const auto made = seeder.send("POST", QStringLiteral("/api/v2/user/%1/note/").arg(couple.maleId),
                                      {{"content", QStringLiteral("seed-%1").arg(i)}});
        if (!made || made->status != 200) {
          state.SkipWithError("seeding failed");
          return;
        }
        ids.add(QJsonDocument::fromJson(QByteArray::fromStdString(made->body))["data"]["id"].toInteger());
      }
    }

    std::vector<std::vector<double>> perClient(static_cast<std::size_t>(clients));
    const Clock::time_point start = Clock::now();
    const Clock::time_point end = start + duration;
    {
      std::vector<std::jthread> threads;
      for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
          const bool him = c % 2 == 0;
          LoadClient client(service.service().port(), him ? his.accessToken : hers.accessToken,
                            him ? couple.maleId : couple.femaleId);
          std::mt19937 random(static_cast<std::mt19937::result_type>(c) + 1);
          auto& mine = perClient[static_cast<std::size_t>(c)];
          for (long i = 0; Clock::now() < end; ++i) {
            const Clock::time_point sent = Clock::now();
            const Step step = mixedStep(client, ids, couple.loversId, random, QStringLiteral("%1-%2").arg(c).arg(i));
            mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
            if (!step.answeredAsDefined()) {
              ++faults;
            }
          }
        });
      }
    }
    elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    for (const auto& mine : perClient) {
      latencies.insert(latencies.end(), mine.begin(), mine.end());
    }
  }
  std::sort(latencies.begin(), latencies.end());
  state.counters["requests"] = static_cast<double>(latencies.size());
  state.counters["requests_per_s"] = elapsed > 0 ? static_cast<double>(latencies.size()) / elapsed : 0;
  state.counters["p50_ms"] = percentile(latencies, 0.50);
  state.counters["p99_ms"] = percentile(latencies, 0.99);
  state.counters["faults"] = static_cast<double>(faults.load());
}

BENCHMARK(BM_SharedNotesLoad)->Args({200, 30})->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
