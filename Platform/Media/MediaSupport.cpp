#include "Platform/Media/MediaSupport.h"

#include "Platform/Foundation/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace media {

QString uniqueTemporaryPath(const QString& stem, const QString& extension) {
  const QString folder = fnd::Sandbox::temporaryPath();
  QDir().mkpath(folder);
  return folder + QLatin1Char('/') + stem + QLatin1Char('-') + QUuid::createUuid().toString(QUuid::Id128) + extension;
}

TemporaryFile::~TemporaryFile() {
  if (!path_.isEmpty()) {
    QFile::remove(path_);
  }
}

}  // namespace media
