#include "Platform/Foundation/Pasteboard.h"

namespace fnd {

std::shared_ptr<Pasteboard> Pasteboard::generalPasteboard() {
  static const auto board = std::make_shared<Pasteboard>();
  return board;
}

void Pasteboard::setSystemBoard(std::shared_ptr<const SystemBoard> board) {
  std::lock_guard lock(mutex_);
  system_ = std::move(board);
}

QString Pasteboard::string() const {
  std::shared_ptr<const SystemBoard> system;
  {
    std::lock_guard lock(mutex_);
    system = system_;
    if (!system) return string_;
  }
  // Outside the lock: the system may turn its event loop while it asks another program.
  if (auto text = system->read()) return *text;
  std::lock_guard lock(mutex_);
  return string_;
}

void Pasteboard::setString(const QString& text) {
  std::shared_ptr<const SystemBoard> system;
  {
    std::lock_guard lock(mutex_);
    string_ = text;
    writes_.append(text);
    system = system_;
  }
  if (system) system->write(text);
}

QStringList Pasteboard::writes() const {
  std::lock_guard lock(mutex_);
  return writes_;
}

void Pasteboard::resetForTests() {
  std::lock_guard lock(mutex_);
  string_ = QString();
  writes_.clear();
  system_.reset();
}

}  // namespace fnd
