/*
 * Holds the root and resources paths as process-wide strings behind one mutex. The root is settled
 * by setRoot() or, failing that, by the first call that needs it, and its folders are made at that
 * moment. The resources folder is only recorded, not created.
 */
#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QMutex>
#include <QMutexLocker>
#include <QStandardPaths>

namespace fnd {
namespace {

QMutex& pathsMutex() {
  static QMutex m;
  return m;
}

QString& rootStorage() {
  static QString root;
  return root;
}

QString& resourcesStorage() {
  static QString resources = QStringLiteral(KORRIN_DEFAULT_RESOURCES_DIR);
  return resources;
}

void makeFolders(const QString& root) {
  QDir dir;
  for (const char* sub : {"Documents", "Library", "tmp"}) {
    dir.mkpath(root + QLatin1Char('/') + QLatin1String(sub));
  }
}

}  // namespace

QString Sandbox::root() {
  QMutexLocker lock(&pathsMutex());
  // An empty string means no root was chosen yet. The lock is held throughout, so two first
  // callers cannot both set it.
  if (rootStorage().isEmpty()) {
    QString base = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
    if (base.isEmpty()) {
      base = QDir::homePath() + QStringLiteral("/.local/share");
    }
    rootStorage() = base + QStringLiteral("/korrin");
    makeFolders(rootStorage());
  }
  return rootStorage();
}

void Sandbox::setRoot(const QString& path) {
  QMutexLocker lock(&pathsMutex());
  rootStorage() = QDir::cleanPath(path);
  makeFolders(rootStorage());
}

// root() takes the lock itself and the mutex is not recursive, so these must not be called with it
// held.
QString Sandbox::documentsPath() { return root() + QStringLiteral("/Documents"); }
QString Sandbox::libraryPath() { return root() + QStringLiteral("/Library"); }
QString Sandbox::temporaryPath() { return root() + QStringLiteral("/tmp"); }

QString Sandbox::resourcesPath() {
  QMutexLocker lock(&pathsMutex());
  return resourcesStorage();
}

void Sandbox::setResourcesPath(const QString& path) {
  QMutexLocker lock(&pathsMutex());
  resourcesStorage() = QDir::cleanPath(path);
}

}  // namespace fnd
