/*
 * Unpacks a zip archive into a staging folder and swaps that folder into place by renames.
 * Zip::unzipFile gets the library's functions from unzipLibrary, opens the archive and hands it to
 * extractAll, which has safeRelativePath vet each entry name and extractCurrent stream the entry's
 * bytes to disk. The open archive holds a cursor on one current entry: goToFirstFile and
 * goToNextFile move it, and the other entry calls act on wherever it stands. Failures go through
 * fail, which logs them and fills the caller's Error.
 */
#include "Platform/Foundation/Zip.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <unzip.h>

#include <dlfcn.h>

#include <array>
#include <memory>
#include <mutex>
#include <optional>
#include <type_traits>

namespace fnd {
namespace {

Q_LOGGING_CATEGORY(lcZip, "korrin.zip")

bool fail(Error* error, int code, const QString& message) {
  qCWarning(lcZip).noquote() << "Unzip failed:" << message;
  if (error != nullptr) {
    *error = Error{Zip::kErrorDomain, code, {{kLocalizedDescriptionKey, message}}};
  }
  // Constant, so a caller can report and leave in one statement.
  return false;
}

// minizip is opened at the first unpack rather than linked: mapping and binding it cost every start, and packages
// are unpacked only after the first frame. Its header's declarations give the types.
struct Unzip {
  decltype(&::unzOpen64) open = nullptr;
  decltype(&::unzClose) close = nullptr;
  decltype(&::unzGoToFirstFile) goToFirstFile = nullptr;
  decltype(&::unzGoToNextFile) goToNextFile = nullptr;
  decltype(&::unzGetCurrentFileInfo64) currentFileInfo = nullptr;
  decltype(&::unzOpenCurrentFile) openCurrentFile = nullptr;
  decltype(&::unzReadCurrentFile) readCurrentFile = nullptr;
  decltype(&::unzCloseCurrentFile) closeCurrentFile = nullptr;
};

// The library's functions, or nullptr with the loader's words in `why`. Never closed.
const Unzip* unzipLibrary(QString* why) {
  static std::once_flag once;
  static Unzip functions;
  static const Unzip* found = nullptr;
  static QString failure;
  // Runs once per process; threads arriving meanwhile wait for it. The outcome is final: a library
  // that could not be loaded is not tried again, and later calls get the same failure text.
  std::call_once(once, [] {
    // Local: its names stay out of the process's global scope.
    void* handle = ::dlopen("libminizip.so.1", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      const char* text = ::dlerror();
      failure = text ? QString::fromLocal8Bit(text) : QStringLiteral("libminizip.so.1 cannot be opened");
      return;
    }
    const auto look = [handle](auto& slot, const char* name) {
      slot = reinterpret_cast<std::remove_reference_t<decltype(slot)>>(::dlsym(handle, name));
      // Keeps the first missing name; later misses do not overwrite it.
      if (slot == nullptr && failure.isEmpty()) {
        failure = QStringLiteral("libminizip.so.1 has no %1").arg(QLatin1String(name));
      }
    };
    look(functions.open, "unzOpen64");
    look(functions.close, "unzClose");
    look(functions.goToFirstFile, "unzGoToFirstFile");
    look(functions.goToNextFile, "unzGoToNextFile");
    look(functions.currentFileInfo, "unzGetCurrentFileInfo64");
    look(functions.openCurrentFile, "unzOpenCurrentFile");
    look(functions.readCurrentFile, "unzReadCurrentFile");
    look(functions.closeCurrentFile, "unzCloseCurrentFile");
    // Set only when every lookup succeeded, so callers need not test single pointers.
    if (failure.isEmpty()) found = &functions;
  });
  if (found == nullptr && why != nullptr) *why = failure;
  return found;
}

// Carries the close function because its address is known only at run time. unique_ptr does not
// call its deleter on null, so a failed open needs no special case.
struct ArchiveCloser {
  decltype(&::unzClose) close;
  void operator()(void* archive) const { close(archive); }
};
using Archive = std::unique_ptr<void, ArchiveCloser>;

// The entry's path below the destination ("" for the destination itself), or nothing when it would reach
// anywhere else.
std::optional<QString> safeRelativePath(const QByteArray& rawName) {
  if (rawName.isEmpty() || rawName.contains('\0')) return std::nullopt;
  QString name = QString::fromUtf8(rawName);
  // Archives made on Windows may use backslashes; treat them as separators so "..\" is caught too.
  name.replace(QLatin1Char('\\'), QLatin1Char('/'));
  if (name.startsWith(QLatin1Char('/'))) return std::nullopt;
  // Any colon in second place counts as a drive letter: "C:/x" is refused, and so is a plain file
  // named "a:b".
  if (name.size() >= 2 && name.at(1) == QLatin1Char(':')) return std::nullopt;
  QStringList kept;
  for (const QString& piece : name.split(QLatin1Char('/'))) {
    // Refused even where it would stay inside, as in "a/../b"; nothing is resolved.
    if (piece == QLatin1String("..")) return std::nullopt;
    // Empty and "." pieces drop out: "a//./b/" gives "a/b", and "./" gives "", which extractAll
    // skips.
    if (piece.isEmpty() || piece == QLatin1String(".")) continue;
    kept.append(piece);
  }
  return kept.join(QLatin1Char('/'));
}

// Copies the cursor's current entry to `target` in pieces of up to 64 KiB. Once the entry is open,
// each way out closes it again. A failure can leave a partial file, which goes when unzipFile
// discards the staging folder.
bool extractCurrent(const Unzip& z, unzFile archive, const QString& target, ZPOS64_T expectedSize, Error* error) {
  if (z.openCurrentFile(archive) != UNZ_OK) {
    return fail(error, Zip::kCorrupt, QStringLiteral("cannot read the entry for \"%1\"").arg(target));
  }
  QFile out(target);
  // Truncate lets a later entry of the same name replace an earlier one.
  if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
    z.closeCurrentFile(archive);
    return fail(error, Zip::kWriteFailed, QStringLiteral("cannot write \"%1\"").arg(target));
  }
  std::array<char, 64 * 1024> buffer{};
  ZPOS64_T total = 0;
  for (;;) {
    const int n = z.readCurrentFile(archive, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (n < 0) {
      z.closeCurrentFile(archive);
      return fail(error, Zip::kCorrupt, QStringLiteral("damaged data for \"%1\"").arg(target));
    }
    if (n == 0) break;
    if (out.write(buffer.data(), n) != n) {
      z.closeCurrentFile(archive);
      return fail(error, Zip::kWriteFailed, QStringLiteral("cannot write \"%1\"").arg(target));
    }
    // Compared below with the size the archive lists, so an entry that ends early or runs long
    // fails even if closing it reports no error.
    total += static_cast<ZPOS64_T>(n);
  }
  // Closing checks the CRC once the whole entry was read.
  if (z.closeCurrentFile(archive) != UNZ_OK || total != expectedSize) {
    return fail(error, Zip::kCorrupt, QStringLiteral("checksum mismatch for \"%1\"").arg(target));
  }
  return true;
}

// Walks the entries in archive order and stops at the first bad one. Stored permissions, times and
// link attributes are not applied: an entry becomes a plain folder or a plain file.
bool extractAll(const Unzip& z, unzFile archive, const QString& root, Error* error) {
  int status = z.goToFirstFile(archive);
  // An archive without entries is a success and yields an empty folder.
  if (status == UNZ_END_OF_LIST_OF_FILE) return true;
  for (; status == UNZ_OK; status = z.goToNextFile(archive)) {
    unz_file_info64 info{};
    std::array<char, 4096> name{};
    // size_filename is the name's full length, not the part that fitted, so a name of 4096 bytes
    // or more is refused here instead of being used cut short.
    if (z.currentFileInfo(archive, &info, name.data(), static_cast<uLong>(name.size()), nullptr, 0, nullptr, 0) !=
            UNZ_OK ||
        info.size_filename >= name.size()) {
      return fail(error, Zip::kBadEntry, QStringLiteral("unreadable entry name"));
    }
    // Built with an explicit length, so a NUL inside the name survives for safeRelativePath to
    // refuse.
    const QByteArray rawName(name.data(), static_cast<qsizetype>(info.size_filename));
    const auto safe = safeRelativePath(rawName);
    if (!safe) {
      return fail(error, Zip::kBadEntry,
                  QStringLiteral("entry \"%1\" points outside the destination").arg(QString::fromUtf8(rawName)));
    }
    const QString relative = *safe;
    if (relative.isEmpty()) {
      continue;  // "./": the destination itself
    }
    // Bit 0 of the zip flags marks an encrypted entry; it is refused before a file is created for
    // it.
    if ((info.flag & 1U) != 0) {
      return fail(error, Zip::kBadEntry, QStringLiteral("entry \"%1\" is encrypted").arg(relative));
    }
    const QString target = root + QLatin1Char('/') + relative;
    // Asked of the raw name, because safeRelativePath drops the trailing slash: "img/" and "img"
    // both come out as "img".
    if (rawName.endsWith('/') || rawName.endsWith('\\')) {
      if (!QDir().mkpath(target)) {
        return fail(error, Zip::kWriteFailed, QStringLiteral("cannot create \"%1\"").arg(relative));
      }
      continue;
    }
    // Archives may omit folder entries, so parents are made on demand: "a/b.txt" alone creates
    // "a". A file entry named "a" after that is refused, since a folder holds the name.
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || QFileInfo(target).isDir()) {
      return fail(error, Zip::kWriteFailed, QStringLiteral("cannot place \"%1\"").arg(relative));
    }
    if (!extractCurrent(z, archive, target, info.uncompressed_size, error)) {
      return false;
    }
  }
  // The loop ends on any status but UNZ_OK; only the end of the list means that no entry was
  // missed.
  if (status != UNZ_END_OF_LIST_OF_FILE) {
    return fail(error, Zip::kCorrupt, QStringLiteral("damaged entry list"));
  }
  return true;
}

}  // namespace

// Stages first and swaps last: an existing destination is not touched until extractAll has
// succeeded. It is then moved aside, not deleted, so there is something to put back if the second
// rename fails.
bool Zip::unzipFile(const QString& archivePath, const QString& destination, Error* error) {
  if (!QFileInfo(archivePath).isFile()) {
    return fail(error, kCannotOpen, QStringLiteral("no archive at \"%1\"").arg(archivePath));
  }
  QString why;
  const Unzip* z = unzipLibrary(&why);
  if (z == nullptr) {
    return fail(error, kCannotOpen, QStringLiteral("zip archives cannot be read: %1").arg(why));
  }
  Archive archive(z->open(QFile::encodeName(archivePath).constData()), ArchiveCloser{z->close});
  if (!archive) {
    return fail(error, kCannotOpen, QStringLiteral("\"%1\" is not a zip archive").arg(archivePath));
  }
  // Cleaning drops a trailing slash, so "/a/b/" splits into parent "/a" and name "b" instead of an
  // empty name.
  const QString target = QDir::cleanPath(QFileInfo(destination).absoluteFilePath());
  const QFileInfo targetInfo(target);
  const QString parent = targetInfo.absolutePath();
  if (!QDir().mkpath(parent)) {
    return fail(error, kWriteFailed, QStringLiteral("cannot create \"%1\"").arg(parent));
  }
  // Beside the destination, so the final rename stays on one file system.
  QTemporaryDir staging(parent + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".unzip-XXXXXX"));
  if (!staging.isValid()) {
    return fail(error, kWriteFailed, QStringLiteral("cannot stage into \"%1\"").arg(parent));
  }
  // On failure the staging guard's destructor deletes whatever was unpacked so far.
  if (!extractAll(*z, archive.get(), staging.path(), error)) {
    return false;
  }
  archive.reset();

  QString previous;
  // exists() follows links and denies a dangling one, yet the link still occupies the name;
  // isSymLink() catches that case.
  if (QFileInfo::exists(target) || targetInfo.isSymLink()) {
    QTemporaryDir aside(parent + QStringLiteral("/.") + targetInfo.fileName() + QStringLiteral(".old-XXXXXX"));
    if (!aside.isValid()) {
      return fail(error, kWriteFailed, QStringLiteral("cannot replace \"%1\"").arg(target));
    }
    previous = aside.path() + QStringLiteral("/old");
    // Without this the guard would delete the old destination at the end of this block. From here
    // on the folder is removed by hand.
    aside.setAutoRemove(false);
    if (!QDir().rename(target, previous)) {
      QDir(aside.path()).removeRecursively();
      return fail(error, kWriteFailed, QStringLiteral("cannot replace \"%1\"").arg(target));
    }
  }
  if (!QDir().rename(staging.path(), target)) {
    if (!previous.isEmpty()) QDir().rename(previous, target);
    if (!previous.isEmpty()) QDir(QFileInfo(previous).absolutePath()).removeRecursively();
    return fail(error, kWriteFailed, QStringLiteral("cannot move the unpacked files to \"%1\"").arg(target));
  }
  // The folder now lives under the destination's name, so the guard has nothing left to remove.
  staging.setAutoRemove(false);
  if (!previous.isEmpty()) {
    QDir(QFileInfo(previous).absolutePath()).removeRecursively();
  }
  // QTemporaryDir made the staging folder owner-only; the unpacked folder gets the usual permissions.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup |
                                    QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther);
  return true;
}

}  // namespace fnd
