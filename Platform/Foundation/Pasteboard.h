#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>

namespace fnd {

// The general pasteboard: one string, plus a record of every write for tests.
class Pasteboard final {
 public:
  [[nodiscard]] static std::shared_ptr<Pasteboard> generalPasteboard();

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
};

}  // namespace fnd
