#include "Platform/UI/Photos/AssetsLibrary.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/AssetsGroup.h"
#include "Platform/UI/Photos/ImageSource.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"

#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <utility>

namespace ui {

namespace {

constexpr double kJpegQuality = 0.9;

std::atomic<int>& status() {
  static std::atomic<int> s{int(PhotoAuthorizationStatus::Authorized)};
  return s;
}

fnd::Error makeError(long long code, const QString& description) {
  return fnd::Error{AssetsLibrary::kErrorDomain, code, {{fnd::kLocalizedDescriptionKey, description}}};
}

// The refusal for the current decision, if any; an undecided user is asked and allows.
std::optional<fnd::Error> accessRefusal() {
  int expected = int(PhotoAuthorizationStatus::NotDetermined);
  status().compare_exchange_strong(expected, int(PhotoAuthorizationStatus::Authorized));
  switch (PhotoAuthorizationStatus(status().load())) {
    case PhotoAuthorizationStatus::Denied:
      return makeError(AssetsLibrary::kAccessUserDeniedError, QStringLiteral("User denied access"));
    case PhotoAuthorizationStatus::Restricted:
      return makeError(AssetsLibrary::kAccessGloballyDeniedError, QStringLiteral("Global denied access"));
    default:
      return std::nullopt;
  }
}

void answer(const AssetsLibrary::WriteCompletion& completion, std::optional<fnd::URL> url,
            std::optional<fnd::Error> error) {
  if (completion) {
    fnd::RunLoop::main().post([completion, url = std::move(url), error = std::move(error)] { completion(url, error); });
  }
}

void write(const QByteArray& bytes, const QString& extension, AssetRecord record,
           const AssetsLibrary::WriteCompletion& completion) {
  record.date = fnd::Clock::now();
  fnd::Error error;
  const auto saved = PhotoLibraryStore::shared()->addAsset(bytes, extension, std::move(record), &error);
  if (!saved) {
    answer(completion, std::nullopt, error);
    return;
  }
  answer(completion, Asset::urlOf(*saved), std::nullopt);
}

}  // namespace

PhotoAuthorizationStatus AssetsLibrary::authorizationStatus() { return PhotoAuthorizationStatus(status().load()); }

void AssetsLibrary::setAuthorizationStatus(PhotoAuthorizationStatus s) { status().store(int(s)); }

void AssetsLibrary::resetForTests() {
  setAuthorizationStatus(PhotoAuthorizationStatus::Authorized);
  PhotoLibraryStore::forgetLoaded();
}

QString AssetsLibrary::libraryPath() { return PhotoLibraryStore::shared()->folder(); }

void AssetsLibrary::enumerateGroupsWithTypes(unsigned types, GroupsBlock block, FailureBlock failure) const {
  fnd::RunLoop::main().post([types, block = std::move(block), failure = std::move(failure)] {
    if (const auto refused = accessRefusal()) {
      if (failure) failure(*refused);
      return;
    }
    const auto store = PhotoLibraryStore::shared();
    std::vector<GroupRecord> groups = store->groups();
    // The saved photos come first, whatever order the groups were made in.
    std::stable_partition(groups.begin(), groups.end(),
                        [](const GroupRecord& g) { return g.type == PhotoLibraryStore::kSavedPhotosType; });
    bool stop = false;
    for (const GroupRecord& g : groups) {
      if ((g.type & types) == 0) continue;
      block(std::make_shared<AssetsGroup>(store, g.id), stop);
      if (stop) return;
    }
    block(nullptr, stop);
  });
}

void AssetsLibrary::assetForURL(const fnd::URL& url, AssetBlock result, FailureBlock failure) const {
  fnd::RunLoop::main().post([url, result = std::move(result), failure = std::move(failure)] {
    if (const auto refused = accessRefusal()) {
      if (failure) failure(*refused);
      return;
    }
    std::shared_ptr<Asset> asset;
    const auto store = PhotoLibraryStore::shared();
    if (const auto id = Asset::idFromURL(url)) {
      if (auto record = store->asset(*id)) {
        auto found = std::make_shared<Asset>(store, std::move(*record));
        // The URL must name the asset exactly, extension included.
        if (found->assetURL() == url) asset = std::move(found);
      }
    }
    if (result) result(asset);
  });
}

void AssetsLibrary::findOrCreateAlbum(const QString& name, GroupBlock result, FailureBlock failure) const {
  fnd::RunLoop::main().post([name, result = std::move(result), failure = std::move(failure)] {
    std::optional<fnd::Error> error = accessRefusal();
    if (!error && name.isEmpty()) {
      error = makeError(kWriteInvalidDataError, QStringLiteral("an album needs a name"));
    }
    const auto store = PhotoLibraryStore::shared();
    std::optional<GroupRecord> album;
    if (!error) {
      fnd::Error writeError;
      album = store->findOrCreateAlbum(name, &writeError);
      if (!album) error = writeError;
    }
    if (error) {
      if (failure) failure(*error);
      return;
    }
    if (result) result(std::make_shared<AssetsGroup>(store, album->id));
  });
}

void AssetsLibrary::writeImageToSavedPhotosAlbum(const QImage& bitmap, ImageOrientation orientation,
                                                 WriteCompletion completion) const {
  if (auto refused = accessRefusal()) {
    answer(completion, std::nullopt, std::move(refused));
    return;
  }
  const QByteArray jpeg = ImageSource::jpegData(bitmap, orientation, kJpegQuality);
  if (jpeg.isEmpty()) {
    answer(completion, std::nullopt, makeError(kWriteInvalidDataError, QStringLiteral("no picture to write")));
    return;
  }
  const bool sideways = orientation == ImageOrientation::Left || orientation == ImageOrientation::Right ||
                        orientation == ImageOrientation::LeftMirrored ||
                        orientation == ImageOrientation::RightMirrored;
  AssetRecord record;
  record.type = AssetType::Photo;
  record.width = sideways ? bitmap.height() : bitmap.width();
  record.height = sideways ? bitmap.width() : bitmap.height();
  record.orientation = orientation;
  write(jpeg, QStringLiteral("JPG"), std::move(record), completion);
}

void AssetsLibrary::writeVideoAtPathToSavedPhotosAlbum(const QString& path, WriteCompletion completion,
                                                       double durationSeconds, QSize pixelSize) const {
  if (auto refused = accessRefusal()) {
    answer(completion, std::nullopt, std::move(refused));
    return;
  }
  const QString extension = QFileInfo(path).suffix().toUpper();
  const auto bytes = (extension == u"MP4" || extension == u"MOV" || extension == u"M4V")
                         ? fnd::FileManager::contentsAtPath(path)
                         : std::nullopt;
  if (!bytes || bytes->isEmpty()) {
    answer(completion, std::nullopt, makeError(kWriteInvalidDataError, QStringLiteral("no video to write")));
    return;
  }
  AssetRecord record;
  record.type = AssetType::Video;
  record.duration = durationSeconds;
  record.width = pixelSize.width();
  record.height = pixelSize.height();
  write(*bytes, extension, std::move(record), completion);
}

std::shared_ptr<AssetsGroup> AssetsLibrary::addGroupForTests(unsigned type, const QString& name,
                                                             const std::vector<std::shared_ptr<Asset>>& assets) {
  const auto store = PhotoLibraryStore::shared();
  const GroupRecord g = store->addGroup(type, name, false);
  for (const auto& asset : assets) {
    store->addAssetToGroup(g.id, asset->record().id, nullptr);
  }
  return std::make_shared<AssetsGroup>(store, g.id);
}

}  // namespace ui
