#pragma once

// The road back to the start screens after a sign-out, for the layers below the screens: the application's
// switch (KRServicesHost).
class KRStartSwitch final {
 public:
  static void switchToStart();
  // On the main queue after the delay (seconds).
  static void switchToStartWithDelay(double seconds);

  // How many switches have run (for the tests of the roads that lead here).
  [[nodiscard]] static int switchCount();
  static void resetSwitchCount();
};
