#pragma once

#include <memory>
#include <vector>

class KRSkinProtocol;
struct KRLinkTarget;

// What the services layer asks of the screens above it. The application implements it once (app/AppEnvironment)
// and installs it before launch; a call before that is a programming error and stops the program. Main thread.
class KRServicesHost {
 public:
  virtual ~KRServicesHost() = default;

  // Opens the screen a routed link names over the screen on top; the answer is whether one opened.
  virtual bool openLinkScreen(const KRLinkTarget& target) = 0;
  // Back to the start screens after a sign-out, the account state cleared.
  virtual void switchToStart() = 0;
  // What a theme change restyles at once: the main tabs' roots in order, then the tab bar's owner.
  [[nodiscard]] virtual std::vector<std::shared_ptr<KRSkinProtocol>> skinTargets() = 0;

  // Null uninstalls.
  static void install(KRServicesHost* host);
  // Null when none is installed.
  [[nodiscard]] static KRServicesHost* current();
  [[nodiscard]] static KRServicesHost& installed();
};
