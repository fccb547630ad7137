#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <mutex>

namespace fnd {

// The general pasteboard: one string, plus a record of every write for tests. Where the program runs on a
// desktop, the system's clipboard stands behind it (the desktop runner installs it), so text moves between the
// phone and other programs; otherwise it is the process's own.
class Pasteboard final {
 public:
  // What stands behind the board: reads give nothing where the system cannot answer now (another thread).
  struct SystemBoard {
    std::function<std::optional<QString>()> read;
    std::function<void(const QString&)> write;
  };

  [[nodiscard]] static std::shared_ptr<Pasteboard> generalPasteboard();

  // Null to go back to the process's own board.
  void setSystemBoard(std::shared_ptr<const SystemBoard> board);

  // A null string when nothing was ever copied.
  [[nodiscard]] QString string() const;
  void setString(const QString& text);
  [[nodiscard]] QStringList writes() const;

  void resetForTests();

  Pasteboard() = default;
  Pasteboard(const Pasteboard&) = delete;
  Pasteboard& operator=(const Pasteboard&) = delete;

 private:
  mutable std::mutex mutex_;
  QString string_;
  QStringList writes_;
  std::shared_ptr<const SystemBoard> system_;
};

}  // namespace fnd
