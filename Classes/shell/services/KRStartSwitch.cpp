#include "Classes/shell/services/KRStartSwitch.h"

#include "Classes/Model/KRUserInfo.h"

#include "Platform/Foundation/RunLoop.h"

#include <atomic>

namespace {

std::function<void()>& handler() {
  static std::function<void()> h;
  return h;
}

std::atomic<int> switches{0};

}  // namespace

void KRStartSwitch::switchToStart() {
  ++switches;
  if (handler()) {
    handler()();
    return;
  }
  KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedOut);
  KRUserInfo::shareInfo()->clear();
}

void KRStartSwitch::switchToStartWithDelay(double seconds) {
  fnd::RunLoop::main().postAfter(seconds, [] { switchToStart(); });
}

void KRStartSwitch::setSwitchHandler(std::function<void()> handler_) { handler() = std::move(handler_); }

int KRStartSwitch::switchCount() { return switches.load(); }

void KRStartSwitch::resetSwitchCount() { switches.store(0); }
