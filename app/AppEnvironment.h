#pragma once

#include "Classes/layout/KRLayoutHost.h"
#include "Classes/shell/services/KRServicesHost.h"
#include "Libraries/KRLibrariesHost/KRLibrariesHost.h"

// What the lower layers ask of the screens, answered once for the whole program: the services layer's link
// screens, start switch and theme targets, the layout's picture viewer, the libraries' emoticon keyboard.
// AppSetup::wire installs it; a method added to a host interface must be answered here or nothing compiles.
class AppEnvironment : public KRServicesHost, public KRLayoutHost, public KRLibrariesHost {
 public:
  // KRServicesHost: pages in the in-app browser, movies in the full-screen player, the community's trees, buds
  // and groves (the router has checked their ids), appeals; the delegate's sign-out road; the main interface.
  bool openLinkScreen(const KRLinkTarget& target) override;
  void switchToStart() override;
  [[nodiscard]] std::vector<std::shared_ptr<KRSkinProtocol>> skinTargets() override;
  // KRLayoutHost: the full-screen viewer on the picture's full-size address.
  void installImageViewer(const std::shared_ptr<ui::ImageView>& view, const QUrl& url) override;
  // KRLibrariesHost: the composer's emoticon keyboard with the menu and send button the bar asks for.
  [[nodiscard]] ui::View::Ptr makeEmotionView(UIInputToolbar& bar) override;

  // The program's environment, installed as every host.
  [[nodiscard]] static AppEnvironment& shared();
  static void install();
  // Installs an environment as every host while it lives, the previous hosts after: for a test that stands in
  // for one screen (and says why) by overriding one method.
  class Installed;
};

class AppEnvironment::Installed final {
 public:
  explicit Installed(AppEnvironment& environment);
  ~Installed();
  Installed(const Installed&) = delete;
  Installed& operator=(const Installed&) = delete;

 private:
  KRServicesHost* services_;
  KRLayoutHost* layout_;
  KRLibrariesHost* libraries_;
};
