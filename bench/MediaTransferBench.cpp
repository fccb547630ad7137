// Media transfer on loopback. A 5 MB upload through KRUploader (multipart form, signed token, the store's
// checks) next to the same request bytes written to the same store over a plain socket; a 5 MB download through
// KRDownloader (streamed to a temporary file, renamed into the cache) next to a plain in-memory transfer of the
// same bytes by the same client. Goals: the upload at least 200 MiB/s and 0.8x its socket floor, the download
// at least 0.7x its plain transfer. Both wait in a Qt event loop, as the program does.

#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/HttpOperation.h"
#include "bench/SocketFloor.h"
#include "standin/cloudstore/CloudStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>


#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kBytes = 5 * 1024 * 1024;

struct World {
  QTemporaryDir sandbox;
  std::unique_ptr<standin::CloudStore> store;
  standin::Service plain{"plain"};
  QByteArray payload;

  World() {
    fnd::Sandbox::setRoot(sandbox.path());
    payload.resize(kBytes);
    for (int i = 0; i < kBytes; ++i) {
      payload[i] = static_cast<char>((i * 2654435761U) >> 24);
    }
    standin::CloudStore::Options options;
    options.accessKey = KRAppConfiguration::string("cloud_store", "access_key");
    options.secretKey = KRAppConfiguration::string("cloud_store", "secret_key");
    store = std::make_unique<standin::CloudStore>(options);
    plain.addRoute("GET", "/plain.mp4", [this](const standin::Call&) {
      return standin::Reply{200, payload, "video/mp4"};
    });
    if (!store->start() || !plain.start()) {
      std::abort();
    }
    KRAppConfiguration::overrideSection("couple_service", QJsonObject{{"upload_host", store->uploadHost()}});
    store->putObject("yunjianji", "big.mp4", payload, "video/mp4");
  }

  [[nodiscard]] QUrl plainURL(const QString& path) const {
    return QUrl(QStringLiteral("http://") + plain.hostAndPort() + path);
  }
};

World& world() {
  static World w;
  return w;
}

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

// Road and floor run in turns, so both see the same machine load. The time shown is the road's; the counters
// give both throughputs and the road's share of the floor's.
struct Turns {
  double road = 0;
  double floor = 0;

  void report(benchmark::State& state) const {
    const double bytes = static_cast<double>(state.iterations()) * kBytes / (1024.0 * 1024.0);
    state.counters["road_MiB/s"] = bytes / road;
    state.counters["floor_MiB/s"] = bytes / floor;
    state.counters["road/floor"] = floor / road;
  }
};

bool upload(const QByteArray& payload, const QString& key) {
  bool ok = false;
  QEventLoop loop;
  auto uploader = KRUploader::uplaodData(payload, key, KRMediaTypeVideo);
  uploader->startWithProgress(
      {},
      [&](const QString&) {
        ok = true;
        loop.quit();
      },
      [&](const fnd::Error&, bool* handled) {
        *handled = true;
        loop.quit();
      });
  loop.exec();
  return ok;
}

// The floor: the very request bytes the uploader sends, written to the same store over a plain socket.
void BM_Upload(benchmark::State& state) {
  auto& w = world();
  const net::URLRequest request =
      KRUploader::uplaodData(w.payload, QStringLiteral("video_socket.mp4"), KRMediaTypeVideo)->configueRequest();
  const QByteArray bytes = bench_floor::wireBytes(request);
  Turns turns;
  int n = 0;
  for (auto _ : state) {
    w.store->uploadService().clearCalls();  // the store records every form it took, for tests
    auto start = Steady::now();
    const bool floorOk = bench_floor::socketExchange(request.url().port(), bytes).startsWith("HTTP/1.1 200");
    turns.floor += secondsSince(start);
    w.store->uploadService().clearCalls();
    start = Steady::now();
    const bool roadOk = upload(w.payload, QStringLiteral("video_%1.mp4").arg(++n));
    const double road = secondsSince(start);
    turns.road += road;
    state.SetIterationTime(road);
    if (!floorOk || !roadOk) {
      state.SkipWithError("upload failed");
      break;
    }
  }
  turns.report(state);
}
BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

bool plainDownload(const QUrl& url) {
  bool ok = false;
  QEventLoop loop;
  auto operation = net::HttpOperation::make(net::URLRequest(url));
  operation->setCompletionBlock(
      [&](const auto&, const QByteArray& body) {
        ok = body.size() == kBytes;
        loop.quit();
      },
      [&](const auto&, const fnd::Error&) { loop.quit(); });
  operation->start();
  loop.exec();
  return ok;
}

bool cacheDownload(const QUrl& url) {
  bool ok = false;
  QEventLoop loop;
  auto downloader = KRDownloader::initWithUrl(url, KRMediaTypeVideo);
  downloader->setSuccessBlock([&](int, const KRDownloadedObject& object, const QUrl&) {
    ok = object.data && object.data->size() == kBytes;
    loop.quit();
  });
  downloader->setFailureBlock([&](const std::optional<fnd::Error>&) { loop.quit(); });
  downloader->start();
  loop.exec();
  return ok;
}

// The floor: the same bytes by the same client into memory.
void BM_Download(benchmark::State& state) {
  auto& w = world();
  const QUrl url(QStringLiteral("http://") + w.store->downloadHost("yunjianji") + QStringLiteral("/big.mp4"));
  Turns turns;
  for (auto _ : state) {
    QFile::remove(KRDownloader::cachePathWithURL(url));
    auto start = Steady::now();
    const bool floorOk = plainDownload(w.plainURL(QStringLiteral("/plain.mp4")));
    turns.floor += secondsSince(start);
    start = Steady::now();
    const bool roadOk = cacheDownload(url);
    const double road = secondsSince(start);
    turns.road += road;
    state.SetIterationTime(road);
    if (!floorOk || !roadOk) {
      state.SkipWithError("download failed");
      break;
    }
  }
  turns.report(state);
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
