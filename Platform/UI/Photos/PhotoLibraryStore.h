#pragma once

#include "Platform/Foundation/Error.h"
#include "Platform/UI/Drawing/ImageOrientation.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>
#include <vector>

namespace ui {

enum class AssetType { Photo, Video };

// One picture or video of the library as its index records it. Width and height are the upright pixels.
struct AssetRecord {
  QString id;    // upper-case UUID, the asset URL's "id"
  QString file;  // a plain file name inside the library's media folder
  AssetType type = AssetType::Photo;
  double date = 0;  // seconds since 1970
  double duration = 0;
  int width = 0;
  int height = 0;
  ImageOrientation orientation = ImageOrientation::Up;
};

struct GroupRecord {
  QString id;
  QString name;
  unsigned type = 0;
  bool editable = false;
  QStringList assetIds;  // oldest first
};

// The photo library on disk: media files in one folder of the sandbox and an index that names them, written
// atomically after every change, so what was saved is there after a restart. One store per sandbox root is
// shared by every library object of the process; all of it is guarded by one lock.
class PhotoLibraryStore final {
 public:
  static constexpr unsigned kSavedPhotosType = 16;
  static constexpr unsigned kAlbumType = 2;

  // The store of the current sandbox root, read from disk on first use.
  [[nodiscard]] static std::shared_ptr<PhotoLibraryStore> shared();
  // Drops what was read, so the next use reads the disk again, as after a restart.
  static void forgetLoaded();

  [[nodiscard]] QString folder() const { return folder_; }
  [[nodiscard]] QString mediaFolder() const;

  [[nodiscard]] std::optional<AssetRecord> asset(const QString& id) const;
  // The group's assets in its order (oldest first), in one look at the library; empty for an unknown group.
  [[nodiscard]] std::vector<AssetRecord> assetsOfGroup(const QString& groupId) const;
  [[nodiscard]] std::vector<GroupRecord> groups() const;
  [[nodiscard]] std::optional<GroupRecord> group(const QString& id) const;
  // The path of an asset's file, only when it is a regular file that really lies in the media folder.
  [[nodiscard]] std::optional<QString> checkedPath(const AssetRecord& record) const;

  // Copies the bytes in as a new file named with the extension and adds the asset to the saved photos.
  std::optional<AssetRecord> addAsset(const QByteArray& bytes, const QString& extension, AssetRecord record,
                                      fnd::Error* error);
  std::optional<GroupRecord> findOrCreateAlbum(const QString& name, fnd::Error* error);
  bool addAssetToGroup(const QString& groupId, const QString& assetId, fnd::Error* error);
  GroupRecord addGroup(unsigned type, const QString& name, bool editable);

  explicit PhotoLibraryStore(QString folder);

 private:
  void load();
  bool save(fnd::Error* error) const;
  [[nodiscard]] QString freeFileName(const QString& extension);
  GroupRecord* groupLocked(const QString& id);

  const QString folder_;
  mutable std::mutex mutex_;
  std::vector<AssetRecord> assets_;
  // Position in assets_ by id: a camera roll of thousands is read without a search per asset.
  QHash<QString, std::size_t> positions_;
  std::vector<GroupRecord> groups_;
  int nextNumber_ = 1;
};

}  // namespace ui
