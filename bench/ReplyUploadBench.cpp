// A reply of nine pictures of about 2 MB each, sent from the tree screen against the community stand-in and the
// cloud store: from the send key to the sent bud on the page (nine uploads side by side, then the bud). The
// floor writes the same picture bytes to the same store as the request of one plain upload over a bare socket.
// Goal: the reply at least half as fast as the floor (road/floor >= 0.5). Road and floor run in turns, so both
// see the same machine load.
#include "bench/BenchEnvironment.h"

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Upload/KRUploader.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/Model/KRMediaType.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/Model/community/OMRestImage.h"
#include "Classes/Model/community/OMRestUser.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/widgets/KRTableViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"
#include "bench/SocketFloor.h"
#include "standin/cloudstore/CloudStore.h"
#include "standin/community/CommunityService.h"
#include "tests/standin/StandinTestSupport.h"

#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QTemporaryDir>


#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

// This count sizes the files written, the photos saved, the hue steps and the average at the end.
// The names in pictures and the entries in assets are paired by index, so both loops must run to
// the same number.
constexpr int kPictures = 9;
constexpr qint64 kPictureBytes = 2 * 1024 * 1024;

// QGuiApplication keeps references to argc and argv for as long as it lives, so they are static
// like the instance itself.
QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_replyuploadbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // The platform variable has to be set before this constructor runs, because the constructor
  // loads the platform plugin. The 0 passed to setenv leaves a value already in the environment as
  // it is.
  static QGuiApplication instance(argc, argv);
  return instance;
}

// A JPEG of speckled colour at quality 70 whose size comes near `bytes`: the pixel count is scaled once from a
// first measure, since noise compresses at a steady rate.
QByteArray noisyJpeg(qint64 bytes, quint32 seed) {
  // The generator is seeded afresh on each call, so a given size and seed always give the same
  // pixels.
  const auto encode = [seed](int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y) {
      auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
      // One draw colours one pixel: the mask keeps its low 24 bits for red, green and blue, and
      // the top byte is set to opaque.
      for (int x = 0; x < width; ++x) line[x] = 0xff000000u | (random.generate() & 0x00ffffffu);
    }
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 70);
    return out;
  };
  const QByteArray probe = encode(600, 800);
  // File size grows with the area, so each side is scaled by the square root. If the 600x800 probe
  // came to 512 KiB, a goal of 2 MiB would be 4 times that, the scale 2, and the final picture
  // 1200x1600.
  const double scale = std::sqrt(double(bytes) / double(probe.size()));
  return encode(int(600 * scale), int(800 * scale));
}

// Everything the benchmark needs, built once in the constructor. Members are destroyed in reverse
// order, so the screen, navigation and window references are let go before the two services, and
// the temporary directory goes last.
struct World {
  QTemporaryDir sandbox;
  standin::CoupleService* couple = nullptr;
  std::unique_ptr<standin::CommunityService> community;
  std::unique_ptr<standin::CloudStore> store;
  qint64 tree = 0;
  QStringList pictures;
  // All nine JPEGs end to end, about 18 MiB, which the floor sends as a single body.
  QByteArray allBytes;
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<OMTreeViewController> screen;
  KRAssetList assets;

  World() {
    // The application is a function static that finishes building inside this constructor, so it
    // is also destroyed after the world.
    app();
    // The root must be set before temporaryPath() is used below, so that the big pictures land in
    // the temporary directory.
    fnd::Sandbox::setRoot(sandbox.path());
    ui::Screen::mainScreen().reset();
    couple = &standin_test::coupleStandin();
    standin::CommunityService::Options communityOptions;
    communityOptions.requestSalt = KRAppConfiguration::string(QStringLiteral("community_service"),
                                                              QStringLiteral("request_salt"));
    community = std::make_unique<standin::CommunityService>(*couple, communityOptions);
    standin::CloudStore::Options storeOptions;
    storeOptions.accessKey = KRAppConfiguration::string(QStringLiteral("cloud_store"), QStringLiteral("access_key"));
    storeOptions.secretKey = KRAppConfiguration::string(QStringLiteral("cloud_store"), QStringLiteral("secret_key"));
    store = std::make_unique<standin::CloudStore>(storeOptions);
    if (!community->start() || !store->start()) std::abort();
    // The overrides come after start() because they carry the hosts of the running services, and
    // before the sign-in and the tree screen that follow.
    KRAppConfiguration::overrideSection(
        QStringLiteral("community_service"),
        QJsonObject{{QStringLiteral("hosts"), QJsonArray{community->hostAndPort(), QStringLiteral("lab.omela.test"),
                                                         QStringLiteral("dev.omela.test")}}});
    KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                        QJsonObject{{QStringLiteral("upload_host"), store->uploadHost()}});
    KRAppConfiguration::overrideSection(
        QStringLiteral("cloud_store"),
        QJsonObject{{QStringLiteral("download_hosts"),
                     QJsonObject{{standin::CloudStore::kCommunityBucket,
                                  store->downloadHost(standin::CloudStore::kCommunityBucket)}}}});
    OMHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    signIn();
    tree = community->database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
        "VALUES(1, 1, ?, ?, 1000, 1000)",
        {QStringLiteral("九张图的回复"), QStringLiteral("树的内容")});
    // Seeds 1 to 9 give each picture its own noise. The QFile closes at the end of each pass, so
    // every file is complete on disk before a send reads it.
    for (int i = 0; i < kPictures; ++i) {
      const QByteArray jpeg = noisyJpeg(kPictureBytes, quint32(i + 1));
      const QString path = fnd::Sandbox::temporaryPath() + QStringLiteral("/big_%1.jpg").arg(i);
      QFile file(path);
      if (!file.open(QIODevice::WriteOnly) || file.write(jpeg) != jpeg.size()) std::abort();
      pictures.append(path);
      allBytes += jpeg;
    }
    savePhotos();
    openTree();
  }

  void signIn() {
    // Fills the shared user objects directly instead of going through a login. The couple is
    // seeded first because its ids are needed for the token and for the community user.
    const auto ids = couple->seedCouple(QStringLiteral("reply-bench@korrin.test"), standin_test::md5("pw"));
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", ids.maleId}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", ids.femaleId}, {"gender", 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", ids.loversId}}));
    info->setAccess_token(couple->issueTokens(ids.maleId).accessToken);
    info->setSessionStatus(KRSessionStatus::SignedIn);
    const qint64 me = community->seedUser(ids.maleId, ids.loversId, 1, QStringLiteral("青禾"), QStringLiteral("阿树"));
    // The community user carries the id returned by seedUser, not the couple service's maleId.
    OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(
        QJsonObject{{"id", me}, {"gender", 1}, {"pre", QStringLiteral("青禾")}, {"suf", QStringLiteral("阿树")}}));
  }

  // Nine small photos in the library: the picker's side of a pick. Their copies are swapped for the big
  // pictures before each send.
  void savePhotos() {
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    for (int i = 0; i < kPictures; ++i) {
      QImage bitmap(64, 48, QImage::Format_RGB32);
      // Steps of 40 give hues 0 to 320, below the limit of 359, so the nine photos differ in
      // colour.
      bitmap.fill(QColor::fromHsv(i * 40, 200, 200));
      std::shared_ptr<ui::Asset> saved;
      // Two steps lead to the asset: the write answers with a URL, then the URL is looked up. If
      // either fails, saved stays null, the wait below runs out and the process aborts.
      library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
        if (!url) return;
        library->assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
      });
      fnd::RunLoop::main().runUntil([&] { return saved != nullptr; }, 30);
      if (!saved) std::abort();
      assets.push_back(saved);
    }
  }

  void openTree() {
    window = std::make_shared<ui::Window>(ui::Rect(0, 0, 375, 667));
    window->makeKeyAndVisible();
    nav = ui::NavigationController::withRootViewController(std::make_shared<KRSecondTableViewController>());
    window->setRootViewController(nav);
    // The tree screen becomes the top controller of nav, which is where the cast below finds it.
    if (!OMCommunityScreens::tree(nav, {tree, QStringLiteral("none"), std::nullopt})) std::abort();
    screen = std::dynamic_pointer_cast<OMTreeViewController>(nav->topViewController());
    // Waits for the tree's layout info, so loading the page is never part of a timed send.
    if (!screen || !fnd::RunLoop::main().runUntil([this] { return screen->treeLayoutInfo() != nullptr; }, 30)) {
      std::abort();
    }
  }

  // Picks the nine photos and makes the big pictures theirs, none uploaded yet.
  void pick() {
    // Calls the picker's delegate method directly with the saved assets, so no picker has to be
    // shown.
    screen->assetsPickerControllerDidFinishPickingAssets(*KRAssetsPickerController::create(std::nullopt), assets);
    const auto& images = screen->budToSend()->resource();
    // The same index is used for both lists, so the bud must not hold more images than there are
    // pictures.
    for (std::size_t i = 0; i < images.size(); ++i) images[i]->setLocalPath(pictures[int(i)]);
    screen->inputToolbar()->textView()->setText(QStringLiteral("九张照片"));
  }

  bool send() {
    // The count is taken before the key press, since success is judged by the list growing past
    // it. The answer is false if that has not happened when the wait of 120 runs out.
    const std::size_t before = screen->budHadSendModels().size();
    screen->inputButtonPressed();
    return fnd::RunLoop::main().runUntil([&] { return screen->budHadSendModels().size() > before; }, 120);
  }
};

// Built on the first call and kept, so its setup falls outside the timed loop.
World& world() {
  static World w;
  return w;
}

using Steady = std::chrono::steady_clock;

double secondsSince(Steady::time_point start) { return std::chrono::duration<double>(Steady::now() - start).count(); }

void BM_ReplyWithNinePictures(benchmark::State& state) {
  auto& w = world();
  // Built once before the loop, so the floor's time covers only the connection, the write and the
  // reply, not the making of the request.
  const net::URLRequest request =
      KRUploader::uplaodData(w.allBytes, QStringLiteral("plain_floor.jpg"), standin::CloudStore::kCommunityBucket,
                             KRMediaTypeImage)
          ->configueRequest();
  const QByteArray bytes = bench_floor::wireBytes(request);
  double road = 0;
  double floor = 0;
  for (auto _ : state) {
    w.store->uploadService().clearCalls();  // the store records every form it took, for tests
    auto start = Steady::now();
    // A failed connection gives an empty reply, which fails this check just as any status other
    // than 200 does.
    const bool floorOk = bench_floor::socketExchange(request.url().port(), bytes).startsWith("HTTP/1.1 200");
    floor += secondsSince(start);
    w.store->uploadService().clearCalls();
    w.pick();
    // Work queued by the pick is finished here, before the clock starts, so that the road measures
    // the send alone.
    fnd::RunLoop::main().drain();
    start = Steady::now();
    const bool roadOk = w.send();
    const double once = secondsSince(start);
    road += once;
    // Only the road is reported as the iteration's time; the floor, the pick and the clean-up
    // share the same pass and must stay out of it.
    state.SetIterationTime(once);
    // The sent bud's list empties on the next page; the pictures' cache work ends before the next turn.
    w.screen->fetchNewData();
    fnd::RunLoop::main().runUntil([&] { return !w.screen->isBusying(); }, 30);
    OMListSupport::waitForCacheWrites();
    fnd::RunLoop::main().drain();
    // Checked after the clean-up. SkipWithError marks the run as failed but does not leave a range
    // loop, hence the break.
    if (!floorOk || !roadOk) {
      state.SkipWithError("an upload or the bud failed");
      break;
    }
  }
  // Fifteen turns of 18 MiB make 270 MiB. With 3 s of road and 1.8 s of floor in total, that is 90
  // and 150 MiB/s, a ratio of 0.6.
  const double mib = double(state.iterations()) * double(w.allBytes.size()) / (1024.0 * 1024.0);
  state.counters["road_MiB/s"] = mib / road;
  state.counters["floor_MiB/s"] = mib / floor;
  // Both sides moved the same picture bytes, so the ratio of speeds is the inverse ratio of times.
  state.counters["road/floor"] = floor / road;
  // The average size actually reached, to compare with the intended 2048 KiB.
  state.counters["picture_KiB"] = double(w.allBytes.size()) / kPictures / 1024.0;
}
// UseManualTime makes the library take the values given to SetIterationTime, and the fixed count
// keeps it from choosing its own number of turns.
BENCHMARK(BM_ReplyWithNinePictures)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(15);

}  // namespace
