/*
 * Finds resources under a bundle's root folder, keeps the process-wide version and identifier
 * texts, and loads modules with dlopen. Lookups vet the caller's parts before joining them to the
 * root, then ask the file system afresh on each call. For modules, modulePlaces lists candidate
 * paths in order of preference, and openModule in the header drives moduleEntry and, when no
 * interface comes back, closeModule.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QMutexLocker>

#include <dlfcn.h>

#include <utility>

namespace fnd {
namespace {

// One mutex guards all three texts; the getters return copies made while it is held.
struct Info {
  QMutex mutex;
  QString version = QStringLiteral(KORRIN_PROJECT_VERSION);
  QString build = QStringLiteral("1");
  QString identifier = QStringLiteral("com.norvale.korrin");
};

Info& info() {
  static Info i;
  return i;
}

// Only a whole ".." piece is refused: "a/../b" fails while "a..b" passes. An empty part passes
// too, so pathForResource tests for an empty name itself.
bool isSafeRelative(const QString& part) {
  if (part.startsWith(QLatin1Char('/')) || part.contains(QLatin1Char('\\')) || part.contains(QChar(0))) {
    return false;
  }
  const auto pieces = QStringView(part).split(u'/');
  for (const auto& piece : pieces) {
    if (piece == u"..") return false;
  }
  return true;
}

// One leading dot is dropped, so "png" and ".png" both turn "icon" into "icon.png".
QString fileName(const QString& name, const QString& type) {
  QString ext = type;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  return ext.isEmpty() ? name : name + QLatin1Char('.') + ext;
}

}  // namespace

Bundle::Bundle(QString path) : path_(QDir::cleanPath(std::move(path))) {}

Bundle Bundle::mainBundle() { return Bundle(Sandbox::resourcesPath()); }

std::optional<QString> Bundle::pathForResource(const QString& name, const QString& type,
                                               const QString& directory) const {
  if (name.isEmpty() || !isSafeRelative(name) || !isSafeRelative(type) || !isSafeRelative(directory)) {
    return std::nullopt;
  }
  QString path = path_;
  if (!directory.isEmpty()) path += QLatin1Char('/') + directory;
  path += QLatin1Char('/') + fileName(name, type);
  if (!QFileInfo::exists(path)) {
    return std::nullopt;
  }
  return QDir::cleanPath(path);
}

QStringList Bundle::pathsForResourcesOfType(const QString& type, const QString& directory) const {
  if (!isSafeRelative(type) || !isSafeRelative(directory)) {
    return {};
  }
  const QDir dir(directory.isEmpty() ? path_ : path_ + QLatin1Char('/') + directory);
  QString ext = type;
  if (ext.startsWith(QLatin1Char('.'))) ext.remove(0, 1);
  // Without a type there is no name filter, and everything in the directory is listed, folders
  // included.
  const QStringList filters = ext.isEmpty() ? QStringList() : QStringList{QStringLiteral("*.") + ext};
  QStringList out;
  for (const QString& entry : dir.entryList(filters, QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name)) {
    out.append(dir.filePath(entry));
  }
  return out;
}

QString Bundle::shortVersionString() {
  QMutexLocker lock(&info().mutex);
  return info().version;
}

void Bundle::setShortVersionString(const QString& version) {
  QMutexLocker lock(&info().mutex);
  info().version = version;
}

QString Bundle::bundleVersion() {
  QMutexLocker lock(&info().mutex);
  return info().build;
}

void Bundle::setBundleVersion(const QString& build) {
  QMutexLocker lock(&info().mutex);
  info().build = build;
}

QString Bundle::bundleIdentifier() {
  QMutexLocker lock(&info().mutex);
  return info().identifier;
}

void Bundle::setBundleIdentifier(const QString& identifier) {
  QMutexLocker lock(&info().mutex);
  info().identifier = identifier;
}

QStringList Bundle::modulePlaces(const QString& fileName, const QString& builtPath) {
  QStringList places;
  const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget();
  if (!program.isEmpty()) {
    places << QFileInfo(program).absolutePath() + QLatin1Char('/') + fileName;
  }
  // A program run from its build folder may yield the same path twice; it is listed once.
  if (!builtPath.isEmpty() && !places.contains(builtPath)) {
    places << builtPath;
  }
  return places;
}

// RTLD_NOW makes unresolved symbols fail here instead of at a later call. A missing entry returns
// null with the handle still set and no failure text; openModule relies on that to close the
// module and write the message.
void* Bundle::moduleEntry(const QString& path, const char* entryName, void** handle, QString* failure) {
  *handle = nullptr;
  if (!QFileInfo::exists(path)) {
    *failure = QStringLiteral("%1: no such file").arg(path);
    return nullptr;
  }
  *handle = ::dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
  if (*handle == nullptr) {
    const char* text = ::dlerror();
    *failure = text ? QString::fromLocal8Bit(text) : QStringLiteral("%1: cannot be opened").arg(path);
    return nullptr;
  }
  return ::dlsym(*handle, entryName);
}

void Bundle::closeModule(void* handle) { ::dlclose(handle); }

}  // namespace fnd
