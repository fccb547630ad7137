// The personalisation page's cache: measuring 10,000 files spread over the temporary and resource folders
// (goal under 50 ms) and clearing them while a draft's three files are spared (goal under 200 ms). The files
// are written fresh before every clearing, outside the timed part.
#include "Classes/settings/KRCacheSweeper.h"

#include "Platform/Foundation/Sandbox.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

namespace {

constexpr int kFiles = 10000;
constexpr int kPerFolder = 250;

QTemporaryDir& sandbox() {
  static QTemporaryDir dir;
  static const bool ready = [] {
    fnd::Sandbox::setRoot(dir.path());
    return true;
  }();
  (void)ready;
  return dir;
}

QStringList folders() {
  (void)sandbox();
  const QString resources = fnd::Sandbox::documentsPath() + QStringLiteral("/resource");
  return {fnd::Sandbox::temporaryPath(), resources};
}

// Half the files in each folder, 250 to a subfolder, 1 to 4 KB each.
void writeFiles() {
  const QStringList roots = folders();
  const QByteArray bytes(4096, 'k');
  for (int i = 0; i < kFiles; ++i) {
    const QString folder = QStringLiteral("%1/batch%2").arg(roots[i % 2]).arg(i / 2 / kPerFolder);
    if (i / 2 % kPerFolder == 0) QDir().mkpath(folder);
    QFile file(QStringLiteral("%1/file%2.bin").arg(folder).arg(i));
    if (!file.open(QIODevice::WriteOnly)) std::abort();
    file.write(bytes.constData(), 1024 + (i % 4) * 1024);
  }
}

QSet<QString> spared() {
  const QStringList roots = folders();
  return {QDir::cleanPath(roots[0] + QStringLiteral("/batch3/file1500.bin")),
          QDir::cleanPath(roots[1] + QStringLiteral("/batch7/file3501.bin")),
          QDir::cleanPath(roots[0] + QStringLiteral("/batch19/file9998.bin"))};
}

void BM_MeasureCache(benchmark::State& state) {
  writeFiles();
  const QStringList roots = folders();
  qint64 bytes = 0;
  for (auto _ : state) {
    bytes = KRCacheSweeper::sizeOfFolders(roots);
    benchmark::DoNotOptimize(bytes);
  }
  state.counters["bytes"] = double(bytes);
  KRCacheSweeper::emptyFolder(roots[0], {});
  KRCacheSweeper::emptyFolder(roots[1], {});
}
BENCHMARK(BM_MeasureCache)->Unit(benchmark::kMillisecond);

void BM_ClearCache(benchmark::State& state) {
  const QStringList roots = folders();
  const QSet<QString> keep = spared();
  for (auto _ : state) {
    state.PauseTiming();
    writeFiles();
    state.ResumeTiming();
    KRCacheSweeper::emptyFolder(roots[0], keep);
    KRCacheSweeper::emptyFolder(roots[1], keep);
  }
  for (const QString& path : keep) {
    if (!QFile::exists(path)) state.SkipWithError("a spared file was removed");
  }
}
BENCHMARK(BM_ClearCache)->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace
