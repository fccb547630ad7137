#include "Platform/Foundation/Pasteboard.h"

namespace fnd {

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
  static const auto board = std::make_shared<Pasteboard>();
  return board;
}

QString Pasteboard::string() const {
  std::lock_guard lock(mutex_);
  return string_;
}

void Pasteboard::setString(const QString& text) {
  std::lock_guard lock(mutex_);
  string_ = text;
  writes_.append(text);
}

QStringList Pasteboard::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void Pasteboard::resetForTests() {
  std::lock_guard lock(mutex_);
  string_ = QString();
  writes_.clear();
}

}  // namespace fnd
