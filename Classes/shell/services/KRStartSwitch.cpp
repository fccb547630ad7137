/*
 * Counts each switch to the start screens and passes it to the installed services host; a delayed
 * switch is counted when it runs, not when it is posted.
 */
#include "Classes/shell/services/KRStartSwitch.h"

#include "Classes/shell/services/KRServicesHost.h"

#include "Platform/Foundation/RunLoop.h"

#include <atomic>

namespace {

std::atomic<int> switches{0};

}  // namespace

void KRStartSwitch::switchToStart() {
  ++switches;
  KRServicesHost::installed().switchToStart();
}

void KRStartSwitch::switchToStartWithDelay(double seconds) {
  fnd::RunLoop::main().postAfter(seconds, [] { switchToStart(); });
}

int KRStartSwitch::switchCount() { return switches.load(); }

void KRStartSwitch::resetSwitchCount() { switches.store(0); }
