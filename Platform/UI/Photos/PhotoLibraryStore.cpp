#include "Platform/UI/Photos/PhotoLibraryStore.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Json.h"
#include "Platform/Foundation/Random.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QRegularExpression>

#include <algorithm>

namespace ui {

namespace {

Q_LOGGING_CATEGORY(lcPhotos, "korrin.photos")

const QString kIndexName = QStringLiteral("index.json");
const QString kMediaName = QStringLiteral("DCIM");

std::mutex& sharedMutex() {
  static std::mutex m;
  return m;
}

std::shared_ptr<PhotoLibraryStore>& sharedStore() {
  static std::shared_ptr<PhotoLibraryStore> store;
  return store;
}

bool isPlainFileName(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9_-]*\\.[A-Za-z0-9]{1,5}$"));
  return plain.match(name).hasMatch();
}

bool isAssetId(const QString& id) {
  static const QRegularExpression uuid(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  return uuid.match(id).hasMatch();
}

fnd::Error libraryError(long long code, const QString& description) {
  return fnd::Error{AssetsLibrary::kErrorDomain, code, {{fnd::kLocalizedDescriptionKey, description}}};
}

void setError(fnd::Error* error, long long code, const QString& description) {
  if (error != nullptr) {
    *error = libraryError(code, description);
  }
}

}  // namespace

std::shared_ptr<PhotoLibraryStore> PhotoLibraryStore::shared() {
  const QString folder = QDir(fnd::Sandbox::libraryPath()).filePath(QStringLiteral("PhotoLibrary"));
  std::lock_guard lock(sharedMutex());
  auto& store = sharedStore();
  if (!store || store->folder() != folder) {
    store = std::make_shared<PhotoLibraryStore>(folder);
  }
  return store;
}

void PhotoLibraryStore::forgetLoaded() {
  std::lock_guard lock(sharedMutex());
  sharedStore().reset();
}

PhotoLibraryStore::PhotoLibraryStore(QString folder) : folder_(std::move(folder)) { load(); }

QString PhotoLibraryStore::mediaFolder() const { return QDir(folder_).filePath(kMediaName); }

void PhotoLibraryStore::load() {
  const QString indexPath = QDir(folder_).filePath(kIndexName);
  if (fnd::FileManager::fileExists(indexPath)) {
    fnd::Error error;
    const auto bytes = fnd::FileManager::contentsAtPath(indexPath, &error);
    const auto root = bytes ? fnd::Json::parseObject(*bytes, &error) : std::nullopt;
    if (!root) {
      // The pictures stay where they are; new ones get names of their own beside them.
      qCWarning(lcPhotos) << "photo library index unreadable:" << error.localizedDescription();
    } else {
      nextNumber_ = std::max(1, root->value(QStringLiteral("next")).toInt(1));
      for (const QJsonValue& v : root->value(QStringLiteral("assets")).toArray()) {
        const QJsonObject o = v.toObject();
        AssetRecord r;
        r.id = o.value(QStringLiteral("id")).toString();
        r.file = o.value(QStringLiteral("file")).toString();
        const QString kind = o.value(QStringLiteral("kind")).toString();
        const int orientation = o.value(QStringLiteral("orientation")).toInt(-1);
        // An entry that could lead outside the media folder, or that we cannot read, is left out.
        if (!isAssetId(r.id) || !isPlainFileName(r.file) || (kind != u"photo" && kind != u"video") ||
            orientation < 0 || orientation > 7) {
          qCWarning(lcPhotos) << "photo library entry skipped:" << r.id << r.file;
          continue;
        }
        r.type = kind == u"video" ? AssetType::Video : AssetType::Photo;
        r.date = o.value(QStringLiteral("date")).toDouble();
        r.duration = o.value(QStringLiteral("duration")).toDouble();
        r.width = o.value(QStringLiteral("width")).toInt();
        r.height = o.value(QStringLiteral("height")).toInt();
        r.orientation = ImageOrientation(orientation);
        if (positions_.contains(r.id)) {
          qCWarning(lcPhotos) << "photo library entry repeated:" << r.id;
          continue;
        }
        positions_.insert(r.id, assets_.size());
        assets_.push_back(std::move(r));
      }
      for (const QJsonValue& v : root->value(QStringLiteral("groups")).toArray()) {
        const QJsonObject o = v.toObject();
        GroupRecord g;
        g.id = o.value(QStringLiteral("id")).toString();
        g.name = o.value(QStringLiteral("name")).toString();
        g.type = unsigned(o.value(QStringLiteral("type")).toInteger());
        g.editable = o.value(QStringLiteral("editable")).toBool();
        for (const QJsonValue& a : o.value(QStringLiteral("assets")).toArray()) {
          const QString id = a.toString();
          if (positions_.contains(id)) {
            g.assetIds << id;
          }
        }
        if (isAssetId(g.id) && g.type != 0) {
          groups_.push_back(std::move(g));
        }
      }
    }
  }
  if (std::ranges::none_of(groups_, [](const GroupRecord& g) { return g.type == kSavedPhotosType; })) {
    groups_.insert(groups_.begin(), GroupRecord{fnd::Random::uuidString(), QStringLiteral("Camera Roll"),
                                                kSavedPhotosType, false, {}});
  }
}

bool PhotoLibraryStore::save(fnd::Error* error) const {
  QJsonArray assets;
  for (const AssetRecord& r : assets_) {
    assets.append(QJsonObject{{QStringLiteral("id"), r.id},
                              {QStringLiteral("file"), r.file},
                              {QStringLiteral("kind"), r.type == AssetType::Video ? "video" : "photo"},
                              {QStringLiteral("date"), r.date},
                              {QStringLiteral("duration"), r.duration},
                              {QStringLiteral("width"), r.width},
                              {QStringLiteral("height"), r.height},
                              {QStringLiteral("orientation"), int(r.orientation)}});
  }
  QJsonArray groups;
  for (const GroupRecord& g : groups_) {
    groups.append(QJsonObject{{QStringLiteral("id"), g.id},
                              {QStringLiteral("name"), g.name},
                              {QStringLiteral("type"), qint64(g.type)},
                              {QStringLiteral("editable"), g.editable},
                              {QStringLiteral("assets"), QJsonArray::fromStringList(g.assetIds)}});
  }
  const QJsonObject root{{QStringLiteral("version"), 1},
                         {QStringLiteral("next"), nextNumber_},
                         {QStringLiteral("assets"), assets},
                         {QStringLiteral("groups"), groups}};
  if (!fnd::FileManager::createDirectory(folder_, true) ||
      !fnd::FileManager::writeAtomically(QDir(folder_).filePath(kIndexName), fnd::Json::write(root))) {
    setError(error, AssetsLibrary::kWriteFailedError, QStringLiteral("the photo library index could not be written"));
    return false;
  }
  return true;
}

std::optional<AssetRecord> PhotoLibraryStore::asset(const QString& id) const {
  std::lock_guard lock(mutex_);
  const auto it = positions_.constFind(id);
  if (it == positions_.cend()) {
    return std::nullopt;
  }
  return assets_[*it];
}

std::vector<AssetRecord> PhotoLibraryStore::assetsOfGroup(const QString& groupId) const {
  std::lock_guard lock(mutex_);
  std::vector<AssetRecord> out;
  const auto g = std::ranges::find(groups_, groupId, &GroupRecord::id);
  if (g == groups_.end()) {
    return out;
  }
  out.reserve(std::size_t(g->assetIds.size()));
  for (const QString& id : g->assetIds) {
    if (const auto it = positions_.constFind(id); it != positions_.cend()) {
      out.push_back(assets_[*it]);
    }
  }
  return out;
}

std::vector<GroupRecord> PhotoLibraryStore::groups() const {
  std::lock_guard lock(mutex_);
  return groups_;
}

std::optional<GroupRecord> PhotoLibraryStore::group(const QString& id) const {
  std::lock_guard lock(mutex_);
  const auto it = std::ranges::find(groups_, id, &GroupRecord::id);
  if (it == groups_.end()) {
    return std::nullopt;
  }
  return *it;
}

GroupRecord* PhotoLibraryStore::groupLocked(const QString& id) {
  const auto it = std::ranges::find(groups_, id, &GroupRecord::id);
  return it == groups_.end() ? nullptr : &*it;
}

std::optional<QString> PhotoLibraryStore::checkedPath(const AssetRecord& record) const {
  if (!isPlainFileName(record.file)) {
    return std::nullopt;
  }
  const QString media = QFileInfo(mediaFolder()).canonicalFilePath();
  const QFileInfo info(QDir(mediaFolder()).filePath(record.file));
  // A link placed in the folder could point anywhere: only a real file whose resolved home is the folder.
  if (media.isEmpty() || info.isSymLink() || !info.isFile() || info.canonicalPath() != media) {
    return std::nullopt;
  }
  return info.filePath();
}

QString PhotoLibraryStore::freeFileName(const QString& extension) {
  const QDir media(mediaFolder());
  while (true) {
    const QString name = QStringLiteral("IMG_%1.%2").arg(nextNumber_++, 4, 10, QLatin1Char('0')).arg(extension);
    if (!QFileInfo::exists(media.filePath(name))) {
      return name;
    }
  }
}

std::optional<AssetRecord> PhotoLibraryStore::addAsset(const QByteArray& bytes, const QString& extension,
                                                       AssetRecord record, fnd::Error* error) {
  std::lock_guard lock(mutex_);
  if (!fnd::FileManager::createDirectory(mediaFolder(), true)) {
    setError(error, AssetsLibrary::kWriteFailedError, QStringLiteral("the photo library folder could not be made"));
    return std::nullopt;
  }
  const int numberBefore = nextNumber_;
  record.id = fnd::Random::uuidString();
  record.file = freeFileName(extension.toUpper());
  const QString path = QDir(mediaFolder()).filePath(record.file);
  if (!fnd::FileManager::writeAtomically(path, bytes)) {
    nextNumber_ = numberBefore;
    setError(error, AssetsLibrary::kWriteFailedError, QStringLiteral("the picture could not be written"));
    return std::nullopt;
  }
  positions_.insert(record.id, assets_.size());
  assets_.push_back(record);
  GroupRecord* roll = nullptr;
  for (GroupRecord& g : groups_) {
    if (g.type == kSavedPhotosType) roll = &g;
  }
  roll->assetIds << record.id;
  if (!save(error)) {
    // Nothing half-saved stays behind: the library is as it was before the call.
    roll->assetIds.removeLast();
    positions_.remove(record.id);
    assets_.pop_back();
    nextNumber_ = numberBefore;
    fnd::FileManager::removeItem(path);
    return std::nullopt;
  }
  return record;
}

std::optional<GroupRecord> PhotoLibraryStore::findOrCreateAlbum(const QString& name, fnd::Error* error) {
  std::lock_guard lock(mutex_);
  for (const GroupRecord& g : groups_) {
    if (g.type == kAlbumType && g.name == name) {
      return g;
    }
  }
  groups_.push_back(GroupRecord{fnd::Random::uuidString(), name, kAlbumType, true, {}});
  if (!save(error)) {
    groups_.pop_back();
    return std::nullopt;
  }
  return groups_.back();
}

bool PhotoLibraryStore::addAssetToGroup(const QString& groupId, const QString& assetId, fnd::Error* error) {
  std::lock_guard lock(mutex_);
  GroupRecord* g = groupLocked(groupId);
  if (g == nullptr || !positions_.contains(assetId)) {
    setError(error, AssetsLibrary::kUnknownError, QStringLiteral("no such album or asset"));
    return false;
  }
  if (g->assetIds.contains(assetId)) {
    return true;
  }
  g->assetIds << assetId;
  if (!save(error)) {
    g->assetIds.removeLast();
    return false;
  }
  return true;
}

GroupRecord PhotoLibraryStore::addGroup(unsigned type, const QString& name, bool editable) {
  std::lock_guard lock(mutex_);
  groups_.push_back(GroupRecord{fnd::Random::uuidString(), name, type, editable, {}});
  save(nullptr);
  return groups_.back();
}

}  // namespace ui
