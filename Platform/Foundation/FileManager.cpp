/*
 * Wraps file operations on the sandbox's disk: queries, directory creation, copy, move, remove,
 * whole-file reads and atomic writes. Failures come back as false or an empty optional, with the
 * details in an optional `error` built by one helper. Both atomic entry points pass a filler to
 * writeThrough, which creates a temporary file beside the target, fills it, syncs it, renames it
 * into place and then syncs the folder. A process-wide fault setting lets tests make a chosen step
 * of that path report an error. Moves fall back to copy and remove when a plain rename fails.
 */
#include "Platform/Foundation/FileManager.h"

#include "Platform/Foundation/Random.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fnd {
namespace {

// -1 matches no step, so nothing is injected. The pair is process-wide: a fault set by one test
// hits writes on every thread until it is cleared.
std::atomic<int> faultStep{-1};
std::atomic<int> faultErrno{0};

// The error a test asked this step to fail with, else 0.
int injected(FileManager::WriteStep step) {
  if (faultStep.load(std::memory_order_acquire) != static_cast<int>(step)) {
    return 0;
  }
  return faultErrno.load(std::memory_order_acquire);
}

QString systemText(int errorNumber) { return qt_error_string(errorNumber); }

// Fills the temporary file; false with a description of what went wrong.
using Filler = std::function<bool(int fd, QString* problem)>;

// Writes all of `size` bytes, across short writes and interruptions; 0 or the system error.
int writeAll(int fd, const char* data, qint64 size) {
  // Tested once per call, before the loop, so it fires for empty data too. A file copy calls this
  // for each chunk, and not at all for an empty source.
  if (const int err = injected(FileManager::WriteStep::Write)) {
    return err;
  }
  while (size > 0) {
    const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
    if (n < 0) {
      // Interrupted before any byte went out: data and size are unchanged, so the same write is
      // simply repeated.
      if (errno == EINTR) {
        continue;
      }
      return errno;
    }
    // After a short write only the rest is tried again: with size 10 and n 4, data moves on by 4
    // and 6 bytes remain.
    data += n;
    size -= n;
  }
  return 0;
}

// The result is false in every case, so bool methods can return the call directly; those with an
// optional result call it and then return nullopt.
bool fail(Error* error, int code, const QString& message) {
  if (error != nullptr) {
    *error = Error{FileManager::kErrorDomain, code, {{kLocalizedDescriptionKey, message}}};
  }
  return false;
}

// QFileInfo::exists() follows links and is false for a dangling one. The link test makes such a
// link count as present, so it can be removed and is not taken for a free name.
bool exists(const QFileInfo& info) { return info.exists() || info.isSymLink(); }

bool copyRecursively(const QString& from, const QString& to, Error* error) {
  const QFileInfo info(from);
  // Must come before the directory test, which follows links: a link to a folder would otherwise
  // be copied as a whole tree, and one pointing at its own parent would recurse without end.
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
  // Hidden and System bring in dot files and dangling links, which a copy would otherwise drop
  // silently. "." and ".." must stay out, or the recursion would not end.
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
    // An existing directory is a success only with withIntermediates; without it the same call
    // gives kFileExists, so the caller learns that it did not make the directory.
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
  // Bare names sorted by name, not full paths. An empty directory gives an empty list, which
  // differs from the nullopt of a failure.
  return QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

bool FileManager::copyItem(const QString& from, const QString& to, Error* error) {
  if (from.isEmpty() || !exists(QFileInfo(from))) {
    return fail(error, kNoSuchFile, QStringLiteral("\"%1\" does not exist.").arg(from));
  }
  if (to.isEmpty() || exists(QFileInfo(to))) {
    return fail(error, kFileExists, QStringLiteral("\"%1\" already exists.").arg(to));
  }
  // `to` was checked to be absent, so the clean-up removes only what this copy made. Its own
  // result is ignored, leaving `error` with the reason the copy failed.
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
  // If this fails the move reports false although the copy at `to` is whole, so both places may
  // hold the item.
  return removeItem(from, error);
}

bool FileManager::removeItem(const QString& path, Error* error) {
  const QFileInfo info(path);
  if (path.isEmpty() || !exists(info)) {
    return fail(error, kNoSuchFile, QStringLiteral("\"%1\" does not exist.").arg(path));
  }
  // isDir() follows links. Without the link test, removing a link to a folder would empty the
  // folder it points to; QFile::remove deletes just the link.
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
  // readAll() returns whatever it got before an error, so only the file's error state tells a
  // cut-off read from a short or empty file.
  if (file.error() != QFileDevice::NoError) {
    fail(error, kReadFailed, QStringLiteral("Could not read \"%1\": %2").arg(path, file.errorString()));
    return std::nullopt;
  }
  return data;
}

namespace {

// The one road of every atomic write. The temporary file is born with its final mode, so owner-only data is
// never readable by others, not even for a moment.
bool writeThrough(const QString& path, FileManager::Protection protection, const Filler& fill, Error* error) {
  using Step = FileManager::WriteStep;
  if (path.isEmpty() || FileManager::isDirectory(path)) {
    return fail(error, FileManager::kWriteFailed, QStringLiteral("Cannot write a file at \"%1\".").arg(path));
  }
  // A link is followed: the file it names is replaced, and the link stays.
  const QFileInfo link(path);
  // A dangling link has no canonical path, so its own path is used and the rename replaces the
  // link. Otherwise the folder is that of the real file, which keeps the temporary file and target
  // in one directory for the rename.
  const QFileInfo info(link.isSymLink() && link.exists() ? link.canonicalFilePath() : path);
  const QByteArray target = QFile::encodeName(info.absoluteFilePath());
  const QByteArray folder = QFile::encodeName(info.absolutePath());

  // A new file gets 0666 less the umask, so 0644 under umask 022. Replacing a regular file keeps
  // its permission bits, while OwnerOnly gives 0600 whatever the old file had.
  mode_t mode = 0666;  // less the umask
  bool exactMode = false;
  if (protection == FileManager::Protection::OwnerOnly) {
    mode = 0600;
  } else if (struct stat old{}; ::stat(target.constData(), &old) == 0 && S_ISREG(old.st_mode)) {
    mode = old.st_mode & 0777;
    exactMode = true;
  }

  QByteArray temp;
  int fd = -1;
  int err = 0;
  for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
    // The name is cut to 200 bytes to leave room for the additions: a 250-byte name becomes 1 +
    // 200 + 5 bytes plus the hex digits, within the usual limit of 255.
    temp = folder + "/." + QFile::encodeName(info.fileName()).left(200) + ".tmp-" +
           QByteArray::number(Random::next32(), 16);
    if ((err = injected(Step::Create)) != 0) {
      break;
    }
    // O_EXCL refuses a name already taken, even by a link. Only that case (EEXIST) draws another
    // random name, up to eight in all; other errors end the loop.
    fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0 && (err = errno) != EEXIST) {
      break;
    }
  }
  if (fd < 0) {
    return fail(error, FileManager::kWriteFailed,
                QStringLiteral("Could not create a file beside \"%1\": %2").arg(path, systemText(err)));
  }

  // Anything but a published file is removed again.
  const auto abandon = [&](const QString& problem) {
    if (fd >= 0) {
      ::close(fd);
    }
    ::unlink(temp.constData());
    return fail(error, FileManager::kWriteFailed, QStringLiteral("Could not write \"%1\": %2").arg(path, problem));
  };
  // open() applies the umask, which would turn a kept 0664 into 0644 under 022; fchmod does not.
  // The error text is made before abandon runs, as its close and unlink may change errno.
  if (exactMode && ::fchmod(fd, mode) != 0) {
    return abandon(systemText(errno));
  }
  QString problem;
  if (!fill(fd, &problem)) {
    return abandon(problem);
  }
  // The data must reach the disk before the rename, or a crash could leave the target's name on a
  // file with missing contents.
  if ((err = injected(Step::Sync)) != 0 || (::fsync(fd) != 0 && (err = errno) != 0)) {
    return abandon(systemText(err));
  }
  // A failed close can mean lost data (a delayed write error), so it counts as a failed write.
  err = injected(Step::Close);
  // Runs even when a fault is injected, so the descriptor does not leak. Clearing fd then stops
  // abandon from closing a number that another thread may have been given since.
  const int closed = ::close(fd);
  fd = -1;
  if (err != 0 || (closed != 0 && (err = errno) != EINTR)) {
    return abandon(systemText(err));
  }
  err = injected(Step::Rename);
  // Until this succeeds the target still has its old contents, and a failure only costs the
  // temporary file.
  if (err == 0 && ::rename(temp.constData(), target.constData()) != 0) {
    err = errno;
  }
  if (err != 0) {
    return abandon(systemText(err));
  }

  // The new contents are in place; the rename itself lasts only once the folder is synced.
  err = injected(Step::SyncFolder);
  if (err == 0) {
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
      err = errno;
    } else {
      if (::fsync(dir) != 0 && errno != EINVAL) {  // EINVAL: the file system cannot sync folders
        err = errno;
      }
      ::close(dir);
    }
  }
  if (err != 0) {
    // No abandon here: the temporary name is already gone. A false result therefore does not prove
    // that the old contents are still there.
    return fail(
        error, FileManager::kWriteFailed,
        QStringLiteral("\"%1\" was replaced, but its folder could not be synced: %2").arg(path, systemText(err)));
  }
  return true;
}

}  // namespace

bool FileManager::writeAtomically(const QString& path, const QByteArray& data, Protection protection, Error* error) {
  return writeThrough(
      path, protection,
      [&data](int fd, QString* problem) {
        const int err = writeAll(fd, data.constData(), data.size());
        if (err != 0) {
          *problem = systemText(err);
        }
        return err == 0;
      },
      error);
}

bool FileManager::copyFileAtomically(const QString& from, const QString& to, Protection protection, Error* error) {
  if (from.isEmpty() || !QFileInfo(from).isFile()) {
    return fail(error, kNoSuchFile, QStringLiteral("\"%1\" is not a readable file.").arg(from));
  }
  // Opened before the target is touched, so the descriptor keeps reading the old contents even if
  // `to` names the same file. The source's permissions are not carried over; writeThrough picks
  // the mode.
  const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_CLOEXEC);
  if (source < 0) {
    return fail(error, kReadFailed, QStringLiteral("Could not open \"%1\": %2").arg(from, systemText(errno)));
  }
  const bool copied = writeThrough(
      to, protection,
      [source, &from](int fd, QString* problem) {
        char buffer[64 * 1024];
        for (;;) {
          // Chunks keep memory use constant: 150,000 bytes typically arrive as 65,536, 65,536 and
          // 18,928, then 0 marks the end.
          const ssize_t n = ::read(source, buffer, sizeof buffer);
          if (n == 0) {
            return true;
          }
          if (n < 0) {
            if (errno == EINTR) {
              continue;
            }
            *problem = QStringLiteral("reading \"%1\": %2").arg(from, systemText(errno));
            return false;
          }
          if (const int err = writeAll(fd, buffer, n); err != 0) {
            *problem = systemText(err);
            return false;
          }
        }
      },
      error);
  ::close(source);
  return copied;
}

void FileManager::setWriteFaultForTests(WriteStep step, int errorNumber) {
  // The number is stored before the step, and the release store pairs with the acquire load in
  // injected(), so a thread that sees the new step also sees its number. An errorNumber of 0
  // clears the fault.
  faultErrno.store(errorNumber, std::memory_order_release);
  faultStep.store(errorNumber == 0 ? -1 : static_cast<int>(step), std::memory_order_release);
}

}  // namespace fnd
