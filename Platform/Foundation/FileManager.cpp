#include "Platform/Foundation/FileManager.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace fnd {
namespace {

bool fail(Error* error, int code, const QString& message) {
  if (error != nullptr) {
    *error = Error{FileManager::kErrorDomain, code, {{kLocalizedDescriptionKey, message}}};
  }
  return false;
}

bool exists(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

bool copyRecursively(const QString& from, const QString& to, Error* error) {
  const QFileInfo info(from);
  if (info.isSymLink()) {
    if (!QFile::link(info.symLinkTarget(), to)) {
      return fail(error, FileManager::kWriteFailed, QStringLiteral("Could not copy the link \"%1\".").arg(from));
    }
    return true;
  }
  if (!info.isDir()) {
    if (!QFile::copy(from, to)) {
      return fail(error, FileManager::kWriteFailed, QStringLiteral("Could not copy \"%1\" to \"%2\".").arg(from, to));
    }
    return true;
  }
  if (!QDir().mkdir(to)) {
    return fail(error, FileManager::kWriteFailed, QStringLiteral("Could not create \"%1\".").arg(to));
  }
  const QDir dir(from);
  const auto names = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
  for (const QString& name : names) {
    if (!copyRecursively(dir.filePath(name), to + QLatin1Char('/') + name, error)) {
      return false;
    }
  }
  return true;
}

}  // namespace

bool FileManager::fileExists(const QString& path) { return !path.isEmpty() && QFileInfo::exists(path); }

bool FileManager::isDirectory(const QString& path) { return !path.isEmpty() && QFileInfo(path).isDir(); }

std::optional<qint64> FileManager::fileSize(const QString& path) {
  const QFileInfo info(path);
  if (path.isEmpty() || !info.isFile()) {
    return std::nullopt;
  }
  return info.size();
}

bool FileManager::createDirectory(const QString& path, bool withIntermediates, Error* error) {
  const QFileInfo info(path);
  if (path.isEmpty()) {
    return fail(error, kNoSuchFile, QStringLiteral("No directory path given."));
  }
  if (exists(info)) {
    if (withIntermediates && info.isDir()) {
      return true;
    }
    return fail(error, kFileExists, QStringLiteral("\"%1\" already exists.").arg(path));
  }
  const bool made = withIntermediates ? QDir().mkpath(path) : QDir().mkdir(path);
  if (!made) {
    return fail(error, kWriteFailed, QStringLiteral("Could not create the directory \"%1\".").arg(path));
  }
  return true;
}

std::optional<QStringList> FileManager::contentsOfDirectory(const QString& path, Error* error) {
  if (!isDirectory(path)) {
    fail(error, kNoSuchFile, QStringLiteral("\"%1\" is not a directory.").arg(path));
    return std::nullopt;
  }
  return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool FileManager::copyItem(const QString& from, const QString& to, Error* error) {
  if (from.isEmpty() || !exists(QFileInfo(from))) {
    return fail(error, kNoSuchFile, QStringLiteral("\"%1\" does not exist.").arg(from));
  }
  if (to.isEmpty() || exists(QFileInfo(to))) {
    return fail(error, kFileExists, QStringLiteral("\"%1\" already exists.").arg(to));
  }
  if (!copyRecursively(from, to, error)) {
    // A half copy would look like a whole one to the next reader.
    removeItem(to);
    return false;
  }
  return true;
}

bool FileManager::moveItem(const QString& from, const QString& to, Error* error) {
  if (from.isEmpty() || !exists(QFileInfo(from))) {
    return fail(error, kNoSuchFile, QStringLiteral("\"%1\" does not exist.").arg(from));
  }
  if (to.isEmpty() || exists(QFileInfo(to))) {
    return fail(error, kFileExists, QStringLiteral("\"%1\" already exists.").arg(to));
  }
  if (QDir().rename(from, to)) {
    return true;
  }
  // Another file system: copy, then drop the original only once the copy is whole.
  if (!copyItem(from, to, error)) {
    return false;
  }
  return removeItem(from, error);
}

bool FileManager::removeItem(const QString& path, Error* error) {
  const QFileInfo info(path);
  if (path.isEmpty() || !exists(info)) {
    return fail(error, kNoSuchFile, QStringLiteral("\"%1\" does not exist.").arg(path));
  }
  const bool removed = (info.isDir() && !info.isSymLink()) ? QDir(path).removeRecursively() : QFile::remove(path);
  if (!removed) {
    return fail(error, kWriteFailed, QStringLiteral("Could not remove \"%1\".").arg(path));
  }
  return true;
}

std::optional<QByteArray> FileManager::contentsAtPath(const QString& path, Error* error) {
  QFile file(path);
  if (path.isEmpty() || !QFileInfo(path).isFile()) {
    fail(error, kNoSuchFile, QStringLiteral("\"%1\" is not a readable file.").arg(path));
    return std::nullopt;
  }
  if (!file.open(QIODevice::ReadOnly)) {
    fail(error, kReadFailed, QStringLiteral("Could not open \"%1\": %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  QByteArray data = file.readAll();
  if (file.error() != QFileDevice::NoError) {
    fail(error, kReadFailed, QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  return data;
}

bool FileManager::writeAtomically(const QString& path, const QByteArray& data, Protection protection, Error* error) {
  if (path.isEmpty() || isDirectory(path)) {
    return fail(error, kWriteFailed, QStringLiteral("Cannot write a file at \"%1\".").arg(path));
  }
  QSaveFile file(path);
  file.setDirectWriteFallback(false);
  if (!file.open(QIODevice::WriteOnly)) {
    return fail(error, kWriteFailed, QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString()));
  }
  // Permissions go on the temporary file, so the data is never readable by others, not even briefly.
  if (protection == Protection::OwnerOnly && !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
    file.cancelWriting();
    return fail(error, kWriteFailed, QStringLiteral("Could not protect \"%1\".").arg(path));
  }
  if (file.write(data) != data.size() || !file.commit()) {
    file.cancelWriting();
    return fail(error, kWriteFailed, QStringLiteral("Could not write \"%1\": %2").arg(path, file.errorString()));
  }
  return true;
}

}  // namespace fnd
