#include "tests/support/TestCase.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetRepresentation.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cerrno>
#include <utility>
#include <vector>

namespace {

using ui::Asset;
using ui::AssetsGroup;
using ui::AssetsLibrary;
using O = ui::ImageOrientation;

struct Saved {
  std::optional<fnd::URL> url;
  std::optional<fnd::Error> error;
};

class PhotoLibraryTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    AssetsLibrary::resetForTests();
  }
  void TearDown() override {
    AssetsLibrary::resetForTests();
    TestCase::TearDown();
  }

  // A picture whose top-left quarter (as stored) is red and the rest blue.
  static QImage stored(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < h / 2; ++y) {
      for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    }
    return img;
  }

  // The answer arrives on the main loop, never inside the call.
  Saved saveImage(const QImage& bitmap, O orientation = O::Up) {
    Saved out;
    bool done = false;
    library.writeImageToSavedPhotosAlbum(bitmap, orientation, [&](const auto& url, const auto& error) {
      out = {url, error};
      done = true;
    });
    EXPECT_FALSE(done);
    drainMainQueue();
    EXPECT_TRUE(done);
    return out;
  }

  Saved saveVideo(const QString& name, double seconds) {
    const QString path = QDir(sandboxRoot()).filePath(name);
    EXPECT_TRUE(fnd::FileManager::writeAtomically(path, QByteArray("not really a movie")));
    Saved out;
    library.writeVideoAtPathToSavedPhotosAlbum(
        path, [&](const auto& url, const auto& error) { out = {url, error}; }, seconds);
    drainMainQueue();
    return out;
  }

  std::shared_ptr<Asset> lookUp(const QString& urlText) {
    const auto url = fnd::URL::URLWithString(urlText);
    if (!url) return nullptr;
    std::shared_ptr<Asset> found;
    bool answered = false;
    library.assetForURL(
        *url,
        [&](const std::shared_ptr<Asset>& asset) {
          found = asset;
          answered = true;
        },
        [](const fnd::Error& e) { ADD_FAILURE() << e.code; });
    drainMainQueue();
    EXPECT_TRUE(answered);
    return found;
  }

  // Every group the types name, and whether the closing null call came.
  std::pair<std::vector<std::shared_ptr<AssetsGroup>>, bool> groups(unsigned types, int stopAfter = -1) {
    std::vector<std::shared_ptr<AssetsGroup>> out;
    bool ended = false;
    library.enumerateGroupsWithTypes(
        types,
        [&](const std::shared_ptr<AssetsGroup>& g, bool& stop) {
          ASSERT_FALSE(ended);
          if (!g) {
            ended = true;
            return;
          }
          out.push_back(g);
          stop = int(out.size()) == stopAfter;
        },
        [](const fnd::Error& e) { ADD_FAILURE() << e.code; });
    drainMainQueue();
    return {out, ended};
  }

  std::shared_ptr<AssetsGroup> album(const QString& name) {
    std::shared_ptr<AssetsGroup> out;
    library.findOrCreateAlbum(
        name, [&](const std::shared_ptr<AssetsGroup>& g) { out = g; },
        [](const fnd::Error& e) { ADD_FAILURE() << e.code; });
    drainMainQueue();
    return out;
  }

  static std::vector<std::shared_ptr<Asset>> assetsOf(const AssetsGroup& group) {
    std::vector<std::shared_ptr<Asset>> out;
    int calls = 0;
    group.enumerateAssetsUsingBlock([&](const std::shared_ptr<Asset>& a, int index, bool&) {
      ++calls;
      if (a) {
        EXPECT_EQ(index, int(out.size()));
        out.push_back(a);
      } else {
        EXPECT_EQ(index, -1);
      }
    });
    EXPECT_EQ(calls, int(out.size()) + 1) << "one closing call";
    return out;
  }

  [[nodiscard]] std::shared_ptr<AssetsGroup> roll() { return groups(AssetsLibrary::kGroupSavedPhotos).first.at(0); }

  AssetsLibrary library;
};

TEST_F(PhotoLibraryTest, SavedPicturesVideosAndAlbumsAreThereAfterARestart) {
  const Saved first = saveImage(stored(40, 20));
  advance(60);
  const Saved turned = saveImage(stored(40, 20), O::Right);
  advance(60);
  const Saved clip = saveVideo(QStringLiteral("clip.mp4"), 7.5);
  ASSERT_TRUE(first.url && turned.url && clip.url);
  EXPECT_FALSE(first.error || turned.error || clip.error);

  auto ours = album(QStringLiteral("云笺集"));
  ASSERT_TRUE(ours);
  auto turnedAsset = lookUp(turned.url->absoluteString());
  ASSERT_TRUE(turnedAsset);
  EXPECT_TRUE(ours->addAsset(*turnedAsset));
  const QString albumId = ours->persistentID();

  // A restart: nothing is kept in memory, and a new library object reads the folder.
  AssetsLibrary::resetForTests();
  library = AssetsLibrary();

  const auto saved = assetsOf(*roll());
  ASSERT_EQ(saved.size(), 3u);
  EXPECT_EQ(saved[0]->assetURL(), *first.url);
  EXPECT_EQ(saved[1]->assetURL(), *turned.url);
  EXPECT_EQ(saved[2]->assetURL(), *clip.url);
  EXPECT_EQ(saved[0]->type(), ui::AssetType::Photo);
  EXPECT_EQ(saved[2]->type(), ui::AssetType::Video);
  EXPECT_EQ(saved[2]->duration(), 7.5);
  EXPECT_EQ(saved[0]->date().timeIntervalSince1970(), korrintest::kFixedNow);
  EXPECT_EQ(saved[2]->date().timeIntervalSince1970(), korrintest::kFixedNow + 120);
  EXPECT_EQ(saved[1]->orientation(), O::Right);

  const auto rep = saved[1]->defaultRepresentation();
  ASSERT_TRUE(rep);
  EXPECT_EQ(rep->filename(), QStringLiteral("IMG_0002.JPG"));
  EXPECT_EQ(rep->url(), *turned.url);
  EXPECT_EQ(rep->dimensions(), ui::Size(20, 40)) << "upright";
  EXPECT_EQ(rep->fullResolutionImage().size(), QSize(40, 20)) << "as stored";
  EXPECT_EQ(rep->metadata().value("Orientation").toInt(), 6);
  EXPECT_EQ(rep->metadata().value("PixelWidth").toInt(), 40);
  EXPECT_EQ(saved[2]->defaultRepresentation()->filename(), QStringLiteral("IMG_0003.MP4"));

  // The album is found again, not made twice, and still holds its picture.
  auto again = album(QStringLiteral("云笺集"));
  EXPECT_EQ(again->persistentID(), albumId);
  const auto inAlbum = assetsOf(*again);
  ASSERT_EQ(inAlbum.size(), 1u);
  EXPECT_EQ(inAlbum[0]->assetURL(), *turned.url);
  EXPECT_EQ(groups(AssetsLibrary::kGroupAlbum).first.size(), 1u);

  // A later save takes a name of its own; only the index and the media are in the folder.
  EXPECT_TRUE(saveImage(stored(8, 8)).url);
  EXPECT_EQ(assetsOf(*roll()).back()->defaultRepresentation()->filename(), QStringLiteral("IMG_0004.JPG"));
  EXPECT_EQ(QDir(AssetsLibrary::libraryPath()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden),
            (QStringList{QStringLiteral("DCIM"), QStringLiteral("index.json")}));
}

TEST_F(PhotoLibraryTest, GroupsComeByTypeBitsAndCountUnderTheirFilter) {
  const Saved a = saveImage(stored(30, 20));
  const Saved b = saveImage(stored(20, 30));
  saveVideo(QStringLiteral("clip.mov"), 3);
  const auto picture = lookUp(a.url->absoluteString());
  album(QStringLiteral("Trips"));
  const unsigned seeded[] = {AssetsLibrary::kGroupLibrary, AssetsLibrary::kGroupEvent, AssetsLibrary::kGroupFaces,
                             AssetsLibrary::kGroupPhotoStream};
  for (unsigned type : seeded) {
    AssetsLibrary::addGroupForTests(type, QStringLiteral("seeded %1").arg(type), {picture});
  }

  // Everything but the saved photos, in the order made, then one closing call.
  const auto [others, ended] = groups(1 | 2 | 4 | 8 | 32);
  EXPECT_TRUE(ended);
  std::vector<unsigned> types;
  for (const auto& g : others) types.push_back(g->type());
  EXPECT_EQ(types, (std::vector<unsigned>{2, 1, 4, 8, 32}));
  EXPECT_EQ(others[0]->name(), QStringLiteral("Trips"));
  EXPECT_TRUE(others[0]->isEditable());
  EXPECT_FALSE(others[1]->isEditable());
  EXPECT_FALSE(others[1]->addAsset(*picture)) << "only the program's albums take assets";

  const auto [all, allEnded] = groups(AssetsLibrary::kGroupAll);
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0]->type(), AssetsLibrary::kGroupSavedPhotos);
  EXPECT_TRUE(allEnded);
  // Stopping ends the enumeration at once, without the closing call.
  const auto [stopped, stoppedEnded] = groups(AssetsLibrary::kGroupAll, 2);
  EXPECT_EQ(stopped.size(), 2u);
  EXPECT_FALSE(stoppedEnded);

  const auto cameraRoll = all[0];
  // The system's album speaks the phone's language; the program's albums keep the names they were given.
  for (const auto& [locale, title] : {std::pair{"zh_CN", "相机胶卷"}, std::pair{"en_US", "Camera Roll"}}) {
    fnd::Locale::setCurrent(fnd::Locale(QString::fromLatin1(locale)));
    EXPECT_EQ(cameraRoll->name(), QString::fromUtf8(title)) << locale;
    EXPECT_EQ(others[0]->name(), QStringLiteral("Trips")) << locale;
  }
  EXPECT_EQ(cameraRoll->numberOfAssets(), 3);
  cameraRoll->setAssetsFilter(ui::AssetsFilter::AllPhotos);
  EXPECT_EQ(cameraRoll->numberOfAssets(), 2);
  // The poster is the newest photo, as a square thumbnail.
  const auto poster = cameraRoll->posterImage();
  ASSERT_TRUE(poster);
  EXPECT_EQ(poster->cgImage().size(), QSize(150, 150));
  cameraRoll->setAssetsFilter(ui::AssetsFilter::AllVideos);
  EXPECT_EQ(cameraRoll->numberOfAssets(), 1);
  EXPECT_EQ(cameraRoll->posterImage(), nullptr) << "video is not decoded here";
  EXPECT_EQ(all[1]->posterImage(), nullptr) << "an empty album";

  // A group handed out earlier sees what is saved later.
  cameraRoll->setAssetsFilter(ui::AssetsFilter::AllPhotos);
  saveImage(stored(10, 10));
  EXPECT_EQ(cameraRoll->numberOfAssets(), 3);
  EXPECT_EQ(cameraRoll->url(), all[0]->url());
  (void)b;
}

TEST_F(PhotoLibraryTest, AssetsAreFoundByTheirURLAndEqualURLsNameTheSameAsset) {
  const Saved a = saveImage(stored(16, 16));
  const Saved b = saveImage(stored(16, 16));
  ASSERT_TRUE(a.url && b.url);
  EXPECT_TRUE(a.url->absoluteString().startsWith(QStringLiteral("assets-library://asset/asset.JPG?id=")));
  EXPECT_TRUE(a.url->absoluteString().endsWith(QStringLiteral("&ext=JPG")));
  EXPECT_NE(*a.url, *b.url);

  const auto once = lookUp(a.url->absoluteString());
  const auto twice = lookUp(a.url->absoluteString());
  ASSERT_TRUE(once && twice);
  EXPECT_NE(once, twice);
  EXPECT_EQ(once->assetURL(), twice->assetURL());
  EXPECT_EQ(once->assetURL(), assetsOf(*roll()).front()->assetURL());
  EXPECT_NE(lookUp(b.url->absoluteString())->assetURL(), once->assetURL());

  // An id the library never gave answers no asset, not a failure.
  EXPECT_EQ(lookUp(QStringLiteral("assets-library://asset/asset.JPG?id=00000000-0000-4000-8000-000000000000&ext=JPG")),
            nullptr);
}

TEST_F(PhotoLibraryTest, URLsThatWouldLeaveTheLibraryFindNothing) {
  const Saved a = saveImage(stored(16, 16));
  const QString id = a.url->queryItems().at(0).value.value();
  // A file outside the library that a careless lookup could reach.
  ASSERT_TRUE(fnd::FileManager::writeAtomically(QDir(sandboxRoot()).filePath("secret.jpg"), "secret"));
  const QString cases[] = {
      QStringLiteral("assets-library://asset/../../../secret.jpg?id=%1&ext=JPG").arg(id),
      QStringLiteral("assets-library://asset/asset.JPG?id=../../../secret.jpg&ext=JPG"),
      QStringLiteral("assets-library://asset/asset.JPG?id=%1%2F..%2F..&ext=JPG").arg(id),
      QStringLiteral("assets-library://asset/asset.JPG?id=%1&ext=JPG/../../secret").arg(id),
      QStringLiteral("assets-library://asset/asset.JPG?id=%1&ext=JPG&file=../../secret.jpg").arg(id),
      QStringLiteral("assets-library://asset/asset.JPG?id=%1&ext=PNG").arg(id),
      QStringLiteral("assets-library://asset/asset.JPG?id=%1&ext=JPG").arg(id.toLower()),
      QStringLiteral("assets-library://group/asset.JPG?id=%1&ext=JPG").arg(id),
      QStringLiteral("file:///%1/secret.jpg?id=%2&ext=JPG").arg(sandboxRoot(), id),
  };
  for (const QString& text : cases) {
    SCOPED_TRACE(text.toStdString());
    EXPECT_EQ(lookUp(text), nullptr);
  }

  // An index entry whose file name climbs out is dropped when the index is read, and a link planted in the
  // media folder is no representation.
  const QString indexPath = QDir(AssetsLibrary::libraryPath()).filePath("index.json");
  QJsonObject index = QJsonDocument::fromJson(*fnd::FileManager::contentsAtPath(indexPath)).object();
  QJsonArray assets = index["assets"].toArray();
  QJsonObject entry = assets[0].toObject();
  const QString file = entry["file"].toString();
  entry["file"] = "../../secret.jpg";
  assets[0] = entry;
  index["assets"] = assets;
  ASSERT_TRUE(fnd::FileManager::writeAtomically(indexPath, QJsonDocument(index).toJson()));
  AssetsLibrary::resetForTests();
  EXPECT_EQ(lookUp(a.url->absoluteString()), nullptr);
  EXPECT_EQ(roll()->numberOfAssets(), 0);

  entry["file"] = file;
  assets[0] = entry;
  index["assets"] = assets;
  ASSERT_TRUE(fnd::FileManager::writeAtomically(indexPath, QJsonDocument(index).toJson()));
  AssetsLibrary::resetForTests();
  const QString media = QDir(AssetsLibrary::libraryPath()).filePath("DCIM/" + file);
  ASSERT_TRUE(QFile::remove(media));
  ASSERT_TRUE(QFile::link(QDir(sandboxRoot()).filePath("secret.jpg"), media));
  const auto planted = lookUp(a.url->absoluteString());
  ASSERT_TRUE(planted);
  EXPECT_EQ(planted->defaultRepresentation(), nullptr);
  EXPECT_EQ(planted->thumbnail(), nullptr);
}

TEST_F(PhotoLibraryTest, ThumbnailsFullScreenPicturesAndBytesStandUpright) {
  // Stored 400 by 200 and tagged "right": seen 200 by 400, with the red quarter at the top right.
  const Saved s = saveImage(stored(400, 200), O::Right);
  const auto asset = lookUp(s.url->absoluteString());
  ASSERT_TRUE(asset);

  const auto square = asset->thumbnail();
  ASSERT_TRUE(square);
  EXPECT_EQ(square->cgImage().size(), QSize(150, 150));
  const auto aspect = asset->aspectRatioThumbnail();
  ASSERT_TRUE(aspect);
  const QImage a = aspect->cgImage();
  EXPECT_EQ(a.size(), QSize(128, 256));
  EXPECT_GT(a.pixelColor(a.width() * 3 / 4, a.height() / 4).red(), 200);
  EXPECT_GT(a.pixelColor(a.width() / 4, a.height() / 4).blue(), 200);
  EXPECT_GT(a.pixelColor(a.width() * 3 / 4, a.height() * 3 / 4).blue(), 200);

  // A picture larger than the screen's pixels is fitted inside them (750 by 1334 at scale 2).
  const Saved big = saveImage(stored(1600, 1000));
  const auto full = lookUp(big.url->absoluteString())->defaultRepresentation()->fullScreenImage();
  ASSERT_TRUE(full);
  EXPECT_EQ(full->cgImage().size(), QSize(750, 469));
  const auto small = asset->defaultRepresentation()->fullScreenImage();
  EXPECT_EQ(small->cgImage().size(), QSize(200, 400)) << "never enlarged";

  // The bytes are the file's, read in pieces.
  const auto rep = asset->defaultRepresentation();
  const QString path = QDir(AssetsLibrary::libraryPath()).filePath("DCIM/" + rep->filename());
  const QByteArray onDisk = *fnd::FileManager::contentsAtPath(path);
  EXPECT_EQ(rep->size(), onDisk.size());
  QByteArray read(int(rep->size()), '\0');
  fnd::Error error;
  EXPECT_EQ(rep->getBytes(read.data(), 0, 100, &error), 100);
  EXPECT_EQ(rep->getBytes(read.data() + 100, 100, rep->size(), &error), rep->size() - 100);
  EXPECT_EQ(read, onDisk);
  char spare[8];
  EXPECT_EQ(rep->getBytes(spare, rep->size() + 10, 8, &error), 0);
  EXPECT_TRUE(error.domain.isEmpty()) << "past the end is no error";
  ASSERT_TRUE(QFile::remove(path));
  EXPECT_EQ(rep->getBytes(spare, 0, 8, &error), 0);
  EXPECT_EQ(error.domain, AssetsLibrary::kErrorDomain);
  EXPECT_EQ(asset->defaultRepresentation(), nullptr);

  // A video has bytes but no picture.
  const Saved clip = saveVideo(QStringLiteral("clip.m4v"), 2);
  const auto video = lookUp(clip.url->absoluteString());
  EXPECT_EQ(video->thumbnail(), nullptr);
  EXPECT_TRUE(video->defaultRepresentation()->fullResolutionImage().isNull());
  EXPECT_EQ(video->defaultRepresentation()->size(), QByteArray("not really a movie").size());
}

TEST_F(PhotoLibraryTest, RefusedAccessAnswersEveryCallWithItsError) {
  const struct {
    ui::PhotoAuthorizationStatus status;
    long long code;
  } cases[] = {{ui::PhotoAuthorizationStatus::Denied, AssetsLibrary::kAccessUserDeniedError},
               {ui::PhotoAuthorizationStatus::Restricted, AssetsLibrary::kAccessGloballyDeniedError}};
  const Saved before = saveImage(stored(8, 8));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    AssetsLibrary::setAuthorizationStatus(c.status);
    std::vector<long long> failures;
    auto fail = [&failures](const fnd::Error& e) {
      EXPECT_EQ(e.domain, AssetsLibrary::kErrorDomain);
      failures.push_back(e.code);
    };
    library.enumerateGroupsWithTypes(
        AssetsLibrary::kGroupAll, [](const auto&, bool&) { ADD_FAILURE(); }, fail);
    library.assetForURL(*before.url, [](const auto&) { ADD_FAILURE(); }, fail);
    library.findOrCreateAlbum(QStringLiteral("x"), [](const auto&) { ADD_FAILURE(); }, fail);
    drainMainQueue();
    EXPECT_EQ(failures, std::vector<long long>(3, c.code));
    const Saved refused = saveImage(stored(8, 8));
    EXPECT_FALSE(refused.url);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code, c.code);
  }
  // An undecided user is asked and allows; nothing was written meanwhile.
  AssetsLibrary::setAuthorizationStatus(ui::PhotoAuthorizationStatus::NotDetermined);
  EXPECT_EQ(roll()->numberOfAssets(), 1);
  EXPECT_EQ(AssetsLibrary::authorizationStatus(), ui::PhotoAuthorizationStatus::Authorized);
}

TEST_F(PhotoLibraryTest, AWriteThatFailsLeavesTheLibraryAsItWas) {
  saveImage(stored(8, 8));
  const QString folder = AssetsLibrary::libraryPath();
  const QString indexPath = QDir(folder).filePath("index.json");
  const QByteArray index = *fnd::FileManager::contentsAtPath(indexPath);
  auto expectOneAsset = [&](const Saved& failed) {
    EXPECT_FALSE(failed.url);
    ASSERT_TRUE(failed.error);
    EXPECT_EQ(failed.error->code, AssetsLibrary::kWriteFailedError);
    EXPECT_EQ(roll()->numberOfAssets(), 1);
    EXPECT_EQ(QDir(folder + "/DCIM").entryList(QDir::Files | QDir::Hidden).size(), 1);
  };

  // The picture itself cannot be written (a full disk).
  fnd::FileManager::setWriteFaultForTests(fnd::FileManager::WriteStep::Rename, ENOSPC);
  expectOneAsset(saveImage(stored(8, 8)));
  fnd::FileManager::setWriteFaultForTests(fnd::FileManager::WriteStep::Rename, 0);

  // The picture lands but the index cannot be replaced: the picture is taken away again.
  ASSERT_TRUE(QFile::remove(indexPath));
  ASSERT_TRUE(QDir(folder).mkdir("index.json"));
  expectOneAsset(saveImage(stored(8, 8)));
  ASSERT_TRUE(QDir(indexPath).removeRecursively());
  ASSERT_TRUE(fnd::FileManager::writeAtomically(indexPath, index));
  AssetsLibrary::resetForTests();
  EXPECT_EQ(roll()->numberOfAssets(), 1);

  // Nothing to write is refused as invalid data.
  const Saved empty = saveImage(QImage());
  ASSERT_TRUE(empty.error);
  EXPECT_EQ(empty.error->code, AssetsLibrary::kWriteInvalidDataError);
}

}  // namespace
