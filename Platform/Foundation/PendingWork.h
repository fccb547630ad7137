#pragma once

#include <cstdint>

namespace fnd {

// Counts work under way away from the main run loop whose outcome comes back to it: jobs queued on background
// dispatch queues and network exchanges still waiting for their answer. A test on the virtual clock asks it
// before it lets time pass, so a reply that is slow in real time never meets a time-out that fired early.
// Any thread.
class PendingWork final {
 public:
  using Ticket = std::uint64_t;

  // Every begin() is matched by one end() with its ticket.
  [[nodiscard]] static Ticket begin();
  static void end(Ticket ticket);
  [[nodiscard]] static int count();

  // Test hook: work begun before no longer counts (a request an earlier test left unanswered must not hold the
  // next one's clock).
  static void resetForTests();

  PendingWork() = delete;
};

}  // namespace fnd
