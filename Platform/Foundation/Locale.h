#pragma once

#include <QString>

#include <utility>

namespace fnd {

// A locale by its identifier ("zh_CN", "en_US"); texts, first weekday and day-period names follow it.
class Locale final {
 public:
  explicit Locale(QString identifier) : identifier_(std::move(identifier)) {}

  // The process's current locale: the host's at start; tests set their own.
  [[nodiscard]] static Locale current();
  static void setCurrent(const Locale& locale);

  [[nodiscard]] const QString& identifier() const { return identifier_; }

  bool operator==(const Locale&) const = default;

 private:
  QString identifier_;
};

}  // namespace fnd
