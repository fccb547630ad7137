// Media transfer on loopback. A 5 MB upload through KRUploader (multipart form, signed token, the store's
// checks) next to the same request bytes written to the same store over a plain socket; a 5 MB download through
// KRDownloader (streamed to a temporary file, renamed into the cache) next to a plain in-memory transfer of the
// same bytes by the same client. Goals: the upload at least 200 MiB/s and 0.8x its socket floor, the download
// at least 0.7x its plain transfer. Both wait in a Qt event loop, as the program does.
// A 200 MiB video through KRDownloader from a server in a process of its own, next to a bare socket read of the
// same reply. Goals: the transfer (start to the last byte's progress report) at least 0.5x the socket read's
// throughput, and the process grows by less than 32 MiB while the body comes ("growth_MiB", the largest seen at a
// progress report). "delivered/floor" counts the read-back of the cache file for success too.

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

#include <sys/prctl.h>
#include <sys/wait.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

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

// Whether a download through KRDownloader handed over `bytes` bytes.
bool cacheDownload(const QUrl& url, qint64 bytes = kBytes, KRDownloader::ProgressBlock progress = {}) {
  bool ok = false;
  QEventLoop loop;
  auto downloader = KRDownloader::initWithUrl(url, KRMediaTypeVideo);
  downloader->setProgressBlock(std::move(progress));
  downloader->setSuccessBlock([&](int, const KRDownloadedObject& object, const QUrl&) {
    ok = object.data && object.data->size() == bytes;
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

constexpr qint64 kLargeBytes = 200LL * 1024 * 1024;

// The large video's server: a child process, so the benchmark process's memory is the client's alone. It answers
// every request with the video, one connection at a time, and closes each after the reply.
struct LargeServer {
  pid_t pid = -1;
  int port = 0;
};
LargeServer largeServer;

void serveLarge(int listener) {
  std::vector<char> body(static_cast<size_t>(kLargeBytes));
  for (size_t i = 0; i < body.size(); ++i) {
    body[i] = static_cast<char>((i * 2654435761U) >> 24);
  }
  const QByteArray head =
      "HTTP/1.1 200 OK\r\nContent-Type: video/mp4\r\nContent-Length: " + QByteArray::number(kLargeBytes) +
      "\r\nConnection: close\r\n\r\n";
  for (;;) {
    const int fd = ::accept(listener, nullptr, nullptr);
    if (fd < 0) {
      continue;
    }
    char request[8192];
    size_t got = 0;
    for (ssize_t n = 0; got < sizeof(request) && (n = ::read(fd, request + got, sizeof(request) - got)) > 0;) {
      got += static_cast<size_t>(n);
      if (memmem(request, got, "\r\n\r\n", 4) != nullptr) {
        break;
      }
    }
    bool ok = ::write(fd, head.constData(), static_cast<size_t>(head.size())) == head.size();
    for (size_t at = 0; ok && at < body.size();) {
      const ssize_t n = ::write(fd, body.data() + at, body.size() - at);
      ok = n > 0;
      at += ok ? static_cast<size_t>(n) : 0;
    }
    ::close(fd);
  }
}

// Before any thread starts: the child is a plain fork.
void startLargeServer() {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof(address);
  if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
      ::listen(listener, 8) != 0 || ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    std::abort();
  }
  largeServer.port = ntohs(address.sin_port);
  largeServer.pid = ::fork();
  if (largeServer.pid == 0) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    serveLarge(listener);
    std::_Exit(0);
  }
  ::close(listener);
}

void stopLargeServer() {
  if (largeServer.pid > 0) {
    ::kill(largeServer.pid, SIGKILL);
    ::waitpid(largeServer.pid, nullptr, 0);
  }
}

double residentMiB() {
  QFile statm(QStringLiteral("/proc/self/statm"));
  if (!statm.open(QIODevice::ReadOnly)) {
    return 0;
  }
  return statm.readAll().split(' ').value(1).toDouble() * static_cast<double>(::sysconf(_SC_PAGESIZE)) /
         (1024.0 * 1024.0);
}

// One download through KRDownloader into an empty cache. `transfer` is the seconds from start to the progress
// report of the last byte, `delivered` those to success (the cache file read back for the object, as the program
// hands it over); `growth` takes the largest growth of the process seen at a progress report.
struct LargeTurn {
  double transfer = 0;
  double delivered = 0;
};
std::optional<LargeTurn> largeDownload(const QUrl& url, double* growth) {
  QFile::remove(KRDownloader::cachePathWithURL(url));
  LargeTurn turn;
  const double before = residentMiB();
  qint64 sampledAt = 0;
  const auto start = Steady::now();
  const bool ok = cacheDownload(url, kLargeBytes, [&](qint64 read, qint64) {
    if (read == kLargeBytes) {
      turn.transfer = secondsSince(start);
    }
    if (read - sampledAt >= 4 * 1024 * 1024 || read == kLargeBytes) {
      sampledAt = read;
      *growth = std::max(*growth, residentMiB() - before);
    }
  });
  turn.delivered = secondsSince(start);
  return ok && turn.transfer > 0 ? std::optional<LargeTurn>(turn) : std::nullopt;
}

// The time shown is start to success; the goals hold the transfer ("road"), the counters give both.
void BM_LargeDownload(benchmark::State& state) {
  world();  // the sandbox
  const QUrl url(QStringLiteral("http://127.0.0.1:%1/large.mp4").arg(largeServer.port));
  double transfer = 0;
  double delivered = 0;
  double floor = 0;
  double growth = 0;
  // The first transfer also starts the network manager's thread: not counted.
  double warmUp = 0;
  if (!largeDownload(url, &warmUp)) {
    state.SkipWithError("large download failed");
    return;
  }
  for (auto _ : state) {
    const auto start = Steady::now();
    const bool floorOk = bench_floor::socketRead(largeServer.port, "/large.mp4") > kLargeBytes;
    floor += secondsSince(start);
    const auto turn = largeDownload(url, &growth);
    if (!floorOk || !turn) {
      state.SkipWithError("large download failed");
      break;
    }
    transfer += turn->transfer;
    delivered += turn->delivered;
    state.SetIterationTime(turn->delivered);
  }
  const double mebibytes =
      static_cast<double>(state.iterations()) * static_cast<double>(kLargeBytes) / (1024.0 * 1024.0);
  state.counters["road_MiB/s"] = mebibytes / transfer;
  state.counters["floor_MiB/s"] = mebibytes / floor;
  state.counters["road/floor"] = floor / transfer;
  state.counters["delivered/floor"] = floor / delivered;
  state.counters["growth_MiB"] = growth;
}
BENCHMARK(BM_LargeDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace

int main(int argc, char** argv) {
  startLargeServer();
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  stopLargeServer();
  return 0;
}
