#pragma once

#include <QString>

namespace fnd {

// Thread identity as the program sees it: the main thread (the one that runs the application loop) and a
// per-thread name for log lines. Names are per thread; a thread nobody named has the empty name, except the
// main thread, which is "main". A shared pool thread's name lasts only for the work that set it.
class Thread final {
 public:
  [[nodiscard]] static bool isMainThread();
  [[nodiscard]] static QString currentName();
  static void setCurrentName(const QString& name);
  // Back to no name (the main thread is "main" again).
  static void clearCurrentName();
};

}  // namespace fnd
