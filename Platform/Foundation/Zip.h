#pragma once

#include "Platform/Foundation/Error.h"

#include <QString>

namespace fnd {

// Zip archives (through minizip). Unpacking is all or nothing: entries go into a hidden folder beside the
// destination, and only a complete, checked unpack is renamed into place, so a reader never finds half a
// package. Entries whose names would land outside the destination (absolute paths, "..", drive letters)
// fail the whole archive.
class Zip final {
 public:
  static inline const QString kErrorDomain = QStringLiteral("fnd.zip");
  enum ErrorCode : int {
    kCannotOpen = 1,
    kBadEntry = 2,     // unsafe or undecodable name, encrypted entry
    kCorrupt = 3,      // unreadable data or a checksum mismatch
    kWriteFailed = 4,  // the destination could not be written
  };

  // On success the destination holds exactly the archive's entries (an existing destination is
  // replaced). On failure the destination is left as it was.
  static bool unzipFile(const QString& archivePath, const QString& destination, Error* error = nullptr);
};

}  // namespace fnd
