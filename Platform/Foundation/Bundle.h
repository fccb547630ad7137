#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace fnd {

// A folder of read-only resources: the application's own (the main bundle, rooted at the sandbox's
// resources path) or a theme's "<name>.bundle" folder inside it. The application's version texts and
// identifier live here too; they are settings so tests and the demo can change them.
class Bundle final {
 public:
  explicit Bundle(QString path);
  [[nodiscard]] static Bundle mainBundle();

  [[nodiscard]] QString bundlePath() const { return path_; }
  // "<directory>/<name>.<type>" inside the bundle when that file or folder exists. A name, type or directory
  // that is absolute or climbs out with ".." finds nothing, so outside input cannot reach other files.
  [[nodiscard]] std::optional<QString> pathForResource(const QString& name, const QString& type,
                                                       const QString& directory = QString()) const;
  // Every "<...>.<type>" directly inside the directory, sorted.
  [[nodiscard]] QStringList pathsForResourcesOfType(const QString& type, const QString& directory = QString()) const;

  // The short version ("CFBundleShortVersionString"); the project's version unless set.
  [[nodiscard]] static QString shortVersionString();
  static void setShortVersionString(const QString& version);
  // The build number ("CFBundleVersion"); "1" unless set.
  [[nodiscard]] static QString bundleVersion();
  static void setBundleVersion(const QString& build);
  // Names the standard user defaults file among other things; "com.norvale.korrin" unless set.
  [[nodiscard]] static QString bundleIdentifier();
  static void setBundleIdentifier(const QString& identifier);

  // Where a module of ours that is opened on first use is looked for: beside the program first, so an installed
  // copy carries its own, then where the build put it (`builtPath`, empty when unknown).
  [[nodiscard]] static QStringList modulePlaces(const QString& fileName, const QString& builtPath);

 private:
  QString path_;
};

}  // namespace fnd
