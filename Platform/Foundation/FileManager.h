#pragma once

#include "Platform/Foundation/Error.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

namespace fnd {

// File operations on plain paths. Failures answer false or an empty optional and, when asked, an error in
// kErrorDomain with a description naming the path; nothing throws.
class FileManager final {
 public:
  static inline const QString kErrorDomain = QStringLiteral("fnd.file");
  enum ErrorCode : int {
    kNoSuchFile = 4,
    kReadFailed = 256,
    kWriteFailed = 512,
    kFileExists = 516,
  };
  enum class Protection {
    Default,    // the process's usual permissions
    OwnerOnly,  // readable and writable by the owner alone (archives with account data)
  };

  [[nodiscard]] static bool fileExists(const QString& path);
  [[nodiscard]] static bool isDirectory(const QString& path);
  // Size in bytes of a regular file; empty for directories and missing paths.
  [[nodiscard]] static std::optional<qint64> fileSize(const QString& path);

  // Without intermediates the parent must exist and the directory must not; with them, an existing
  // directory is success.
  static bool createDirectory(const QString& path, bool withIntermediates, Error* error = nullptr);
  // Names (not paths) of the entries, sorted, without "." and "..".
  [[nodiscard]] static std::optional<QStringList> contentsOfDirectory(const QString& path, Error* error = nullptr);

  // Copy and move refuse an existing destination. Directories are copied whole; links stay links.
  static bool copyItem(const QString& from, const QString& to, Error* error = nullptr);
  static bool moveItem(const QString& from, const QString& to, Error* error = nullptr);
  // Removes a file, a link (not what it points to) or a directory with everything inside it.
  static bool removeItem(const QString& path, Error* error = nullptr);

  [[nodiscard]] static std::optional<QByteArray> contentsAtPath(const QString& path, Error* error = nullptr);
  // Writes through a temporary file beside the target, created with its final mode, then renamed over the
  // target: readers see the old or the new contents, never a part. Every write, the sync and the close are
  // checked before the rename; on any failure (a full disk, say) the target keeps its old contents, the
  // temporary file is removed and the answer is false. The file is synced before the rename and the folder
  // after it, so a true answer survives a power cut. The parent directory must exist. With Default
  // protection a file being replaced keeps its mode.
  static bool writeAtomically(const QString& path, const QByteArray& data, Protection protection = Protection::Default,
                              Error* error = nullptr);
  // The bytes of the regular file `from` written to `to` as writeAtomically writes, replacing what is there.
  static bool copyFileAtomically(const QString& from, const QString& to, Protection protection = Protection::Default,
                                 Error* error = nullptr);

  // The steps of an atomic write, for tests that make one of them fail.
  enum class WriteStep { Create, Write, Sync, Close, Rename, SyncFolder };
  // Test hook: every atomic write from now on fails at `step` with the system error `errorNumber`, as if the
  // system had answered so; an errorNumber of 0 ends it. Process-wide.
  static void setWriteFaultForTests(WriteStep step, int errorNumber);
};

}  // namespace fnd
