#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

#include <memory>
#include <optional>

// The last feed and date lists, one file per list and user under Documents/cache, so both pages can show
// something before the service answers. Files are replaced atomically: a failed write keeps the old list.
class KRCacheManager final {
 public:
  enum KRCacheType : int { KRCacheTypeFeed = 11, KRCacheTypeDating = 12 };

  [[nodiscard]] static std::shared_ptr<KRCacheManager> shareManager();

  // Documents/cache, made when missing.
  [[nodiscard]] QString cacheDirectory() const;
  // Empty for a kind that has no file.
  [[nodiscard]] QString cachePathWithType(int type, const QJsonObject& info) const;

  // An array is kept as its JSON text (nulls included); an empty array removes the file and answers false.
  bool writeToCache(const QJsonArray& array, int type, const QJsonObject& info) const;
  // A text (the feed's JSON list) is kept as UTF-8; a null text answers false and touches nothing.
  bool writeToCache(const QString& text, int type, const QJsonObject& info) const;
  [[nodiscard]] std::optional<QJsonArray> readFromCacheWithType(int type, const QJsonObject& info) const;
  // The file forms of a list, for the community's cache beside this one: an empty array removes the file and
  // answers false; a missing or unreadable file, or one that is not an array, reads as nothing.
  static bool writeArrayAtPath(const QString& path, const QJsonArray& array);
  [[nodiscard]] static std::optional<QJsonArray> readArrayAtPath(const QString& path);
  // Deletes every entry of the cache directory, the community's included.
  void clearDisk() const;
};
