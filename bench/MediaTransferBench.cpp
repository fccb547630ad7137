// Media transfer on loopback: a 5 MB upload through KRUploader (multipart form, signed token, the store's
// checks) and a 5 MB download through KRDownloader (streamed to a file, renamed into the cache), each next to
// a plain HTTP transfer of the same bytes by the same client. The media road should keep at least half the
// plain throughput.

#include "Classes/Http/Download/KRDownloader.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/HttpOperation.h"
#include "standin/cloudstore/CloudStore.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonObject>
#include <QTemporaryDir>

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
    plain.addRoute("POST", "/plain", [](const standin::Call&) { return standin::Reply{200, "{}"}; });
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

bool runPlain(net::URLRequest request) {
  bool done = false;
  bool ok = false;
  auto operation = net::HttpOperation::make(std::move(request));
  operation->setCompletionBlock([&](const auto&, const QByteArray&) { done = ok = true; },
                                [&](const auto&, const fnd::Error&) { done = true; });
  operation->start();
  fnd::RunLoop::main().runUntil([&] { return done; }, 60);
  return ok;
}

void BM_PlainUpload(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) {
    net::URLRequest request(w.plainURL("/plain"));
    request.setHTTPMethod("POST");
    request.setValueForHTTPHeaderField("application/octet-stream", "Content-Type");
    request.setHTTPBody(w.payload);
    if (!runPlain(request)) {
      state.SkipWithError("plain upload failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_PlainUpload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_Upload(benchmark::State& state) {
  auto& w = world();
  int n = 0;
  for (auto _ : state) {
    bool done = false;
    bool ok = false;
    auto uploader = KRUploader::uplaodData(w.payload, QStringLiteral("video_%1.mp4").arg(++n), KRMediaTypeVideo);
    uploader->startWithProgress(
        {}, [&](const QString&) { done = ok = true; },
        [&](const fnd::Error&, bool* handled) {
          *handled = true;
          done = true;
        });
    fnd::RunLoop::main().runUntil([&] { return done; }, 60);
    if (!ok) {
      state.SkipWithError("upload failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Upload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_PlainDownload(benchmark::State& state) {
  auto& w = world();
  for (auto _ : state) {
    if (!runPlain(net::URLRequest(w.plainURL("/plain.mp4")))) {
      state.SkipWithError("plain download failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_PlainDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

void BM_Download(benchmark::State& state) {
  auto& w = world();
  const QUrl url(QStringLiteral("http://") + w.store->downloadHost("yunjianji") + QStringLiteral("/big.mp4"));
  for (auto _ : state) {
    state.PauseTiming();
    QFile::remove(KRDownloader::cachePathWithURL(url));
    state.ResumeTiming();
    bool done = false;
    bool ok = false;
    auto downloader = KRDownloader::initWithUrl(url, KRMediaTypeVideo);
    downloader->setSuccessBlock([&](int, const KRDownloadedObject&, const QUrl&) { done = ok = true; });
    downloader->setFailureBlock([&](const std::optional<fnd::Error>&) { done = true; });
    downloader->start();
    fnd::RunLoop::main().runUntil([&] { return done; }, 60);
    if (!ok) {
      state.SkipWithError("download failed");
    }
  }
  state.SetBytesProcessed(state.iterations() * kBytes);
}
BENCHMARK(BM_Download)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(30);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
