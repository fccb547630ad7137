// Opening the album picker on a camera roll of 5,000 pictures to its first frame: the picker made and presented,
// the library's answer handed to the grid, the grid laid out with only its visible cells decoding thumbnails, and
// the window drawn once. Goal: a median under 100 ms in the release build.
// The fixture is made once before any timing: 5,000 small JPEGs (320 x 240, some turned by their EXIF tag) and the
// library's index in a temporary sandbox. Two cases: the library already read (every opening after the first) and
// read again from disk first (the first opening after a start).
// Measured in the release build on a shared 8-core machine (load average 12-16): medians of 35-52 ms and 62 ms;
// with one search of the index per asset and the grid built by inserting at its front they were 94 ms and 154 ms.

#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"

#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Photos/ImageSource.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>

#include <chrono>
#include <cstdlib>
#include <memory>

namespace {

using Steady = std::chrono::steady_clock;
constexpr int kPictures = 5000;

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_assetspickerbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

// The camera roll on disk, written the way the library keeps it: media files in DCIM/ and index.json beside them.
struct Library {
  QTemporaryDir dir;
  bool ok = false;

  Library() {
    fnd::Sandbox::setRoot(dir.path());
    const QDir folder(QDir(fnd::Sandbox::libraryPath()).filePath(QStringLiteral("PhotoLibrary")));
    const QDir media(folder.filePath(QStringLiteral("DCIM")));
    if (!media.mkpath(QStringLiteral("."))) return;
    QJsonArray assets;
    QJsonArray ids;
    const double start = 1.7e9;
    for (int i = 0; i < kPictures; ++i) {
      // Each picture a different gradient with a bar, so no two decode alike; every seventh is stored on its side.
      QImage bitmap(320, 240, QImage::Format_RGB32);
      QLinearGradient gradient(0, 0, 320, 240);
      gradient.setColorAt(0, QColor::fromHsv(i * 37 % 360, 200, 230));
      gradient.setColorAt(1, QColor::fromHsv(i * 91 % 360, 160, 90));
      {
        QPainter painter(&bitmap);
        painter.fillRect(bitmap.rect(), gradient);
        painter.fillRect(QRect(i % 280, 40, 40, 160), Qt::white);
      }
      const bool sideways = i % 7 == 0;
      const auto orientation = sideways ? ui::ImageOrientation::Right : ui::ImageOrientation::Up;
      const QString file = QStringLiteral("IMG_%1.JPG").arg(i + 1, 4, 10, QLatin1Char('0'));
      QFile out(media.filePath(file));
      if (!out.open(QIODevice::WriteOnly) || out.write(ui::ImageSource::jpegData(bitmap, orientation, 0.9)) <= 0) {
        return;
      }
      const QString id = fnd::Random::uuidString();
      assets.append(QJsonObject{{QStringLiteral("id"), id},
                                {QStringLiteral("file"), file},
                                {QStringLiteral("kind"), QStringLiteral("photo")},
                                {QStringLiteral("date"), start + i * 60},
                                {QStringLiteral("duration"), 0},
                                {QStringLiteral("width"), sideways ? 240 : 320},
                                {QStringLiteral("height"), sideways ? 320 : 240},
                                {QStringLiteral("orientation"), int(orientation)}});
      ids.append(id);
    }
    const QJsonObject roll{{QStringLiteral("id"), fnd::Random::uuidString()},
                           {QStringLiteral("name"), QStringLiteral("Camera Roll")},
                           {QStringLiteral("type"), 16},
                           {QStringLiteral("editable"), false},
                           {QStringLiteral("assets"), ids}};
    const QJsonObject index{{QStringLiteral("version"), 1},
                            {QStringLiteral("next"), kPictures + 1},
                            {QStringLiteral("assets"), assets},
                            {QStringLiteral("groups"), QJsonArray{roll}}};
    QFile out(folder.filePath(QStringLiteral("index.json")));
    ok = out.open(QIODevice::WriteOnly) && out.write(fnd::Json::write(index)) > 0;
    ui::AssetsLibrary::resetForTests();
  }
};

void openPicker(benchmark::State& state, bool rereadLibrary) {
  (void)app();
  static Library library;
  if (!library.ok) {
    state.SkipWithError("the photo library fixture could not be written");
    return;
  }
  ui::Screen::mainScreen().reset();
  auto window = std::make_shared<ui::Window>(ui::Screen::mainScreen().bounds());
  auto host = std::make_shared<ui::ViewController>();
  window->setRootViewController(host);
  window->makeKeyAndVisible();
  (void)window->renderImage();
  double thumbnails = 0;
  double cells = 0;
  for (auto _ : state) {
    if (rereadLibrary) ui::AssetsLibrary::resetForTests();

    const auto start = Steady::now();
    const auto picker = KRAssetsPickerController::create(KRAssetList{});
    host->presentViewController(picker, false);
    const auto grid = picker->assetsViewController();
    fnd::RunLoop::main().runUntil([&] { return grid->assets().size() == std::size_t(kPictures); }, 10);
    window->layoutIfNeeded();
    const QImage frame = window->renderImage();
    state.SetIterationTime(std::chrono::duration<double>(Steady::now() - start).count());

    if (grid->assets().size() != std::size_t(kPictures) || frame.isNull()) {
      state.SkipWithError("the grid did not show the camera roll");
      break;
    }
    const auto visible = grid->collectionView()->visibleCells();
    cells = double(visible.size());
    thumbnails = 0;
    for (const auto& cell : visible) {
      const auto item = std::dynamic_pointer_cast<KRAssetsViewCell>(cell);
      if (item && item->asset() && item->image()) ++thumbnails;
    }
    host->dismissViewControllerAnimated(false);
    fnd::RunLoop::main().runUntil([] { return false; }, 0.01);
  }
  state.counters["visible_cells"] = cells;
  state.counters["thumbnails"] = thumbnails;
}

void BM_OpenPickerToFirstFrame(benchmark::State& state) { openPicker(state, false); }
BENCHMARK(BM_OpenPickerToFirstFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

void BM_OpenPickerAfterRestart(benchmark::State& state) { openPicker(state, true); }
BENCHMARK(BM_OpenPickerAfterRestart)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(10)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
