// Synchronisation against the couple stand-in on loopback: a full synchronisation of 50,000 changes next to
// only fetching and parsing the same pages through the service road (the floor), the service alone answering
// them to a bare client (the stand-in's share), and a delta of 100 changes. The full synchronisation shows its
// time against the floor (x_fetch_parse) and the client's share of it (what is left once the stand-in's serving
// time is taken off). The client logs at the level the program starts with.

#include "bench/BenchSession.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRInfo.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRRestSyncState.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "standin/couple/SyncRoutes.h"
#include "tests/standin/StandinTestSupport.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace {

constexpr int kChanges = 50000;

class Waiter final : public KRDataSyncDelegate {
 public:
  void dataSyncDidEndWithError(const std::optional<fnd::Error>& error) override {
    failed = failed || error.has_value();
    ++ends;
  }
  int ends = 0;
  bool failed = false;
};

struct World {
  QTemporaryDir sandbox;
  standin::CoupleService* service = nullptr;
  standin::CoupleService::Couple couple;
  std::shared_ptr<KRDataSyncManager> manager = KRDataSyncManager::make();
  std::shared_ptr<Waiter> waiter = std::make_shared<Waiter>();
  qint64 notes = 0;
  // Mean wall times of the benchmarks that ran before, for the full synchronisation's ratios.
  double fetchParseMs = 0;
  double serveMs = 0;

  World() {
    fnd::Sandbox::setRoot(sandbox.path());
    service = &standin_test::coupleStandin();
    couple = service->seedCouple(QStringLiteral("bench@korrin.test"), standin_test::md5("pw"));
    KRUserInfo::shareInfo()->setAccess_token(service->issueTokens(couple.maleId).accessToken);
    bench::signInCouple();
    manager->setDelegate(waiter);
    addNotes(kChanges);
    warmPages();
  }

  void addNotes(int count) {
    standin_test::insertTextNotes(*service, couple, count, &notes, QStringLiteral("note %1 with some text"));
  }

  bool sync() {
    const int before = waiter->ends;
    manager->syncData();
    fnd::RunLoop::main().runUntil([&] { return waiter->ends > before; }, 600);
    return waiter->ends > before && !waiter->failed;
  }

  // Asks every page once, so that every benchmark finds them built.
  void warmPages() const {
    const qint64 last = end();
    const std::string token = KRUserInfo::shareInfo()->access_token().toStdString();
    httplib::Client client("127.0.0.1", service->service().port());
    for (qint64 first = 1; first <= last; first += 1000) {
      client.Get("/api/v3/sync/full/?access_token=" + token + "&start_update_count=" + std::to_string(first) +
                 "&end_update_count=" + std::to_string(std::min(first + 999, last)));
    }
  }

  [[nodiscard]] qint64 end() const {
    return standin::SyncRoutes::currentUpdateCount(service->database(), couple.loversId);
  }

  static void removeStore() {
    if (auto engine = KRStoreEngine::shareInstance()) {
      const QString path = engine->filePath();
      engine->closeDB();
      for (const char* suffix : {"", "-wal", "-shm"}) {
        QFile::remove(path + QLatin1String(suffix));
      }
    }
  }
};

World& world() {
  static World w;
  return w;
}

// The same pages as a full synchronisation from 0, five in flight, fetched and parsed, nothing stored.
void BM_FetchAndParsePages(benchmark::State& state) {
  World& w = world();
  const qint64 end = w.end();
  const int pages = static_cast<int>((end + 999) / 1000);
  double totalMs = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    std::atomic<int> chunks{0};
    for (int block = 0; block < pages; block += 5) {
      std::atomic<int> answered{0};
      const int inBlock = std::min(5, pages - block);
      for (int p = block; p < block + inBlock; ++p) {
        const qint64 first = static_cast<qint64>(p) * 1000 + 1;
        const qint64 last = p == pages - 1 ? end : first + 999;
        KRHttpApi::apiSyncWithData(
            QJsonObject{{"start_update_count", QString::number(first)}, {"end_update_count", QString::number(last)}},
            KRSyncTypeFull)
            ->requestWithSuccess(
                [&](const QJsonValue& data) {
                  chunks += static_cast<int>(data.toObject().value(QStringLiteral("chunks")).toArray().size());
                  ++answered;
                },
                [&](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { ++answered; });
      }
      fnd::RunLoop::main().runUntil([&] { return answered.load() == inBlock; }, 600);
    }
    if (chunks.load() < kChanges) {
      state.SkipWithError("pages incomplete");
    }
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ++runs;
  }
  w.fetchParseMs = runs > 0 ? totalMs / runs : 0;
}
BENCHMARK(BM_FetchAndParsePages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

// The same pages answered to a bare HTTP client, one at a time, nothing parsed: what the stand-in and the
// loopback cost. The stand-in answers one page at a time anyway (one database connection behind a lock).
void BM_ServePages(benchmark::State& state) {
  World& w = world();
  const qint64 end = w.end();
  const int pages = static_cast<int>((end + 999) / 1000);
  const std::string token = KRUserInfo::shareInfo()->access_token().toStdString();
  httplib::Client client("127.0.0.1", w.service->service().port());
  double totalMs = 0;
  int runs = 0;
  for (auto _ : state) {
    const auto started = std::chrono::steady_clock::now();
    std::size_t bytes = 0;
    for (int p = 0; p < pages; ++p) {
      const qint64 first = static_cast<qint64>(p) * 1000 + 1;
      const qint64 last = p == pages - 1 ? end : first + 999;
      const auto reply =
          client.Get("/api/v3/sync/full/?access_token=" + token + "&start_update_count=" + std::to_string(first) +
                     "&end_update_count=" + std::to_string(last));
      if (!reply || reply->status != 200) {
        state.SkipWithError("page refused");
        break;
      }
      bytes += reply->body.size();
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    totalMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
    ++runs;
  }
  w.serveMs = runs > 0 ? totalMs / runs : 0;
}
BENCHMARK(BM_ServePages)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

void BM_FullSync(benchmark::State& state) {
  World& w = world();
  // Closing the previous store copies what is left of its write-ahead log into the file: work of the previous
  // synchronisation that falls outside its timing, shown beside it.
  double closeMs = 0;
  int closes = 0;
  double syncMs = 0;
  for (auto _ : state) {
    state.PauseTiming();
    const auto closing = std::chrono::steady_clock::now();
    World::removeStore();
    if (closes++ > 0) {
      closeMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - closing).count();
    }
    state.ResumeTiming();
    const auto started = std::chrono::steady_clock::now();
    if (!w.sync()) {
      state.SkipWithError("sync failed");
    }
    syncMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
  }
  syncMs /= std::max(closes, 1);
  // Against the floor run before it; the client's share is what is left once the stand-in has answered.
  if (w.fetchParseMs > 0) {
    state.counters["x_fetch_parse"] = syncMs / w.fetchParseMs;
  }
  if (w.serveMs > 0) {
    state.counters["client_share"] = 1.0 - w.serveMs / syncMs;
  }
  if (KRStoreEngine::shareInstance()->selectCountModel<KRNote>() < kChanges) {
    state.SkipWithError("notes missing");
  }
  if (closes > 1) {
    state.counters["close_ms"] = closeMs / (closes - 1);
  }
}
BENCHMARK(BM_FullSync)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(3);

void BM_Delta100(benchmark::State& state) {
  World& w = world();
  w.sync();  // level first
  for (auto _ : state) {
    state.PauseTiming();
    w.addNotes(100);
    state.ResumeTiming();
    if (!w.sync()) {
      state.SkipWithError("sync failed");
    }
  }
}
BENCHMARK(BM_Delta100)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime()->Iterations(10);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  KRLogger::instance()->setLevel(6);  // as the program's start-up sets it
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
