#pragma once

#include "Platform/Foundation/FileManager.h"

#include <QByteArray>
#include <QMutex>
#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

namespace fnd {

// Preferences stored as an XML property list in the sandbox, Library/Preferences/<suite>.plist: the
// standard suite is named after the bundle identifier, named suites (an app group such as the widget's)
// after themselves. Values are property-list values (see PropertyList). Every change is written through
// atomically, so a crash never loses a set that returned; registered defaults answer for keys never set and
// are never stored. Safe to use from any thread.
class UserDefaults final {
 public:
  // One shared object per suite file: every caller of a suite sees the others' changes.
  [[nodiscard]] static std::shared_ptr<UserDefaults> standardUserDefaults();
  // Empty for a name that cannot be a file name ("", ".", "..", anything with a slash). A suite once asked
  // for owner-only keeps its file owner-only from then on, from its first byte.
  [[nodiscard]] static std::shared_ptr<UserDefaults> suite(
      const QString& suiteName, FileManager::Protection protection = FileManager::Protection::Default);

  // Use the shared accessors; this is public only for std::make_shared.
  explicit UserDefaults(QString filePath);

  void registerDefaults(const QVariantMap& defaults);

  // The stored value, else the registered one; an invalid variant when neither exists.
  [[nodiscard]] QVariant objectForKey(const QString& key) const;
  // Texts, and numbers as their decimal text.
  [[nodiscard]] std::optional<QString> stringForKey(const QString& key) const;
  [[nodiscard]] std::optional<QVariantList> arrayForKey(const QString& key) const;
  [[nodiscard]] std::optional<QVariantMap> dictionaryForKey(const QString& key) const;
  [[nodiscard]] std::optional<QByteArray> dataForKey(const QString& key) const;
  // Numbers, booleans and numeric texts convert; anything else (or nothing) gives NO / 0.
  [[nodiscard]] bool boolForKey(const QString& key) const;
  [[nodiscard]] qint64 integerForKey(const QString& key) const;
  [[nodiscard]] double doubleForKey(const QString& key) const;

  // An invalid variant removes the key. A value a property list cannot hold is refused: false, and
  // nothing changes. False also when the file could not be written: the value is kept, and the next change
  // or synchronize() writes it again.
  bool setObject(const QVariant& value, const QString& key);
  void setBool(bool value, const QString& key);
  void setInteger(qint64 value, const QString& key);
  void setDouble(double value, const QString& key);
  void setString(const QString& value, const QString& key);
  void removeObjectForKey(const QString& key);

  // Writes the stored values again if an earlier write failed; true when the file is up to date.
  bool synchronize();

  // Registered values overlaid with the stored ones.
  [[nodiscard]] QVariantMap dictionaryRepresentation() const;
  [[nodiscard]] QString filePath() const { return filePath_; }

 private:
  bool writeLocked();

  const QString filePath_;
  mutable QMutex mutex_;
  FileManager::Protection protection_ = FileManager::Protection::Default;
  QVariantMap stored_;
  QVariantMap registered_;
  bool dirty_ = false;
};

}  // namespace fnd
