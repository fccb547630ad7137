#pragma once

#include <QString>

namespace net {

enum class NetworkStatus { NotReachable = 0, ReachableViaWiFi = 1, ReachableViaWWAN = 2 };

// The network probe. A desktop has no radio to ask, so the status is the machine's (assumed Wi-Fi) unless a
// test or the demo sets one; "not reachable" also makes every HTTP request fail at once as offline (-1009).
class Reachability final {
 public:
  [[nodiscard]] static NetworkStatus currentReachabilityStatus();
  [[nodiscard]] static bool isReachable() { return currentReachabilityStatus() != NetworkStatus::NotReachable; }
  // "WiFi", "3G", or the empty text when offline.
  [[nodiscard]] static QString statusText(NetworkStatus status);

  static void setSimulatedStatus(NetworkStatus status);
  static void clearSimulatedStatus();
};

}  // namespace net
