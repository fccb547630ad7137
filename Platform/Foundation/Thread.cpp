#include "Platform/Foundation/Thread.h"

#include <optional>
#include <thread>

namespace fnd {
namespace {

// Dynamic initialisation runs on the thread that enters main(), before any other thread exists.
const std::thread::id gMainThreadId = std::this_thread::get_id();

std::optional<QString>& currentNameStorage() {
  thread_local std::optional<QString> name;
  return name;
}

}  // namespace

bool Thread::isMainThread() { return std::this_thread::get_id() == gMainThreadId; }

QString Thread::currentName() {
  const auto& name = currentNameStorage();
  if (name) {
    return *name;
  }
  return isMainThread() ? QStringLiteral("main") : QString();
}

void Thread::setCurrentName(const QString& name) { currentNameStorage() = name; }

void Thread::clearCurrentName() { currentNameStorage().reset(); }

}  // namespace fnd
