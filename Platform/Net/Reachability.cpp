/*
 * Answers the network status from one process-wide atomic, which any thread may read or set: the
 * simulated status if there is one, Wi-Fi otherwise.
 */
#include "Platform/Net/Reachability.h"

#include <atomic>

namespace net {
namespace {

// Lies outside the NetworkStatus values 0 to 2, so one integer can hold either a status or its
// absence.
constexpr int kNoSimulation = -1;
std::atomic<int> simulated{kNoSimulation};

}  // namespace

NetworkStatus Reachability::currentReachabilityStatus() {
  const int s = simulated.load(std::memory_order_acquire);
  return s == kNoSimulation ? NetworkStatus::ReachableViaWiFi : static_cast<NetworkStatus>(s);
}

QString Reachability::statusText(NetworkStatus status) {
  switch (status) {
    case NetworkStatus::ReachableViaWiFi:
      return QStringLiteral("WiFi");
    case NetworkStatus::ReachableViaWWAN:
      return QStringLiteral("3G");
    case NetworkStatus::NotReachable:
      break;
  }
  return {};
}

void Reachability::setSimulatedStatus(NetworkStatus status) {
  simulated.store(static_cast<int>(status), std::memory_order_release);
}

void Reachability::clearSimulatedStatus() { simulated.store(kNoSimulation, std::memory_order_release); }

}  // namespace net
