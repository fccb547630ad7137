#pragma once

#include <functional>

// The road back to the start screens after a sign-out, for the layers below the screens. The application
// delegate installs the real switch at start-up; until then the switch does the part that needs no screens:
// the session becomes "signed out" and the account state is cleared.
class KRStartSwitch final {
 public:
  static void switchToStart();
  // On the main queue after the delay (seconds).
  static void switchToStartWithDelay(double seconds);

  static void setSwitchHandler(std::function<void()> handler);
  // How many switches have run (for the tests of the roads that lead here).
  [[nodiscard]] static int switchCount();
  static void resetSwitchCount();
};
