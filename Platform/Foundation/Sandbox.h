#pragma once

#include <QString>

namespace fnd {

// The application's private file area: Documents/, Library/ and tmp/ under one root, plus the read-only
// resources folder (the bundle). The application uses a root under the user's data directory; tests point
// it at a temporary folder.
class Sandbox final {
 public:
  [[nodiscard]] static QString root();
  // Makes the root and its three folders when missing.
  static void setRoot(const QString& path);

  [[nodiscard]] static QString documentsPath();
  [[nodiscard]] static QString libraryPath();
  [[nodiscard]] static QString temporaryPath();

  [[nodiscard]] static QString resourcesPath();
  static void setResourcesPath(const QString& path);
};

}  // namespace fnd
