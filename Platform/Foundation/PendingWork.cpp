#include "Platform/Foundation/PendingWork.h"

#include <mutex>

namespace fnd {
namespace {

struct Counter {
  std::mutex mutex;
  PendingWork::Ticket generation = 1;
  int count = 0;
};

Counter& counter() {
  static Counter shared;
  return shared;
}

}  // namespace

PendingWork::Ticket PendingWork::begin() {
  auto& c = counter();
  std::lock_guard lock(c.mutex);
  ++c.count;
  return c.generation;
}

void PendingWork::end(Ticket ticket) {
  auto& c = counter();
  std::lock_guard lock(c.mutex);
  if (ticket == c.generation && c.count > 0) {
    --c.count;
  }
}

int PendingWork::count() {
  auto& c = counter();
  std::lock_guard lock(c.mutex);
  return c.count;
}

void PendingWork::resetForTests() {
  auto& c = counter();
  std::lock_guard lock(c.mutex);
  ++c.generation;
  c.count = 0;
}

}  // namespace fnd
