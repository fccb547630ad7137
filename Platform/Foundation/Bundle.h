#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The exported name of a module's entry function as a string. The name carries the module interface's version,
// so a module left over from a build of another interface is refused instead of called.
#define KORRIN_MODULE_ENTRY_STRING(entry) #entry
#define KORRIN_MODULE_ENTRY_NAME(entry) KORRIN_MODULE_ENTRY_STRING(entry)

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
  // The module at `path`, opened with its names kept out of the process's global scope and never closed once it
  // answers, asked for its interface by its entry function `entryName` (extern "C", taking nothing). nullptr when
  // the file is missing, cannot be loaded or is not such a module; `failure` then says why, `kind` naming the
  // module ("codec", "QR code", ...).
  template <typename Interface>
  [[nodiscard]] static Interface* openModule(const QString& path, const char* entryName, const QString& kind,
                                             QString* failure) {
    void* handle = nullptr;
    const auto entry = reinterpret_cast<Interface* (*)()>(moduleEntry(path, entryName, &handle, failure));
    if (handle == nullptr) return nullptr;
    if (Interface* found = entry ? entry() : nullptr) return found;
    closeModule(handle);
    *failure =
        QStringLiteral("%1: not a %2 module of this build (no %3)").arg(path, kind, QString::fromLatin1(entryName));
    return nullptr;
  }

 private:
  // The loaded file's handle in `handle` (left null, with `failure` said, when it cannot be loaded) and its entry.
  static void* moduleEntry(const QString& path, const char* entryName, void** handle, QString* failure);
  static void closeModule(void* handle);

  QString path_;
};

}  // namespace fnd
