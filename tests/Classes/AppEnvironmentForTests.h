#pragma once

// The program's answers to what the lower layers ask of the screens (app/AppEnvironment), installed for the whole
// test program as main() installs them before launch.
#include "app/AppEnvironment.h"

#include "Classes/shell/services/Tools.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <algorithm>
#include <functional>
#include <vector>

namespace korrintest {

class AppEnvironmentInstalled final : public testing::Environment {
 public:
  void SetUp() override { AppEnvironment::install(); }
};

inline const testing::Environment* const kAppEnvironment =
    testing::AddGlobalTestEnvironment(new AppEnvironmentInstalled);

// The program's environment with the screens links open left closed: each is recorded instead. For tests whose
// subject is which screen a link or a tap asks for; the screens themselves are opened and followed by the wiring
// tests (tests/run/wiring). Installed while the fixture member lives.
class LinkScreensRecorder final : public AppEnvironment {
 public:
  LinkScreensRecorder() = default;
  explicit LinkScreensRecorder(std::vector<KRLinkTarget::Kind> realKinds) : opensForReal(std::move(realKinds)) {}
  bool openLinkScreen(const KRLinkTarget& target) override {
    if (std::find(opensForReal.begin(), opensForReal.end(), target.kind) != opensForReal.end()) {
      return AppEnvironment::openLinkScreen(target);
    }
    opened.push_back(target);
    if (heard) heard(target);
    return true;
  }
  std::vector<KRLinkTarget> opened;
  [[nodiscard]] QStringList openedURLs() const {
    QStringList urls;
    for (const auto& target : opened) urls << target.url.toString();
    return urls;
  }
  // Told of each as it is asked for, when set.
  std::function<void(const KRLinkTarget&)> heard;
  // Kinds whose screens open as in the program (and are not recorded).
  std::vector<KRLinkTarget::Kind> opensForReal;
};

}  // namespace korrintest
