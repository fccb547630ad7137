/*
 * Answers what the lower layers ask through three host interfaces by forwarding to the app's own
 * screens and controllers. install() puts one shared instance into all three hosts; the nested
 * Installed guard swaps in another environment and puts the earlier pointers back when it ends.
 * The emoticon keyboard is joined to its input bar by a small adapter, held here on the keyboard's
 * behalf.
 */
#include "app/AppEnvironment.h"

#include "Classes/community/OMCommunityScreens.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"
#include "Libraries/input-bar/UIInputToolbar.h"

#include "Platform/UI/Views/Screen.h"

#include <QJsonValue>

#include <utility>

namespace {

// The keyboard holds its delegate weakly: the adapter lives as long as the keyboard.
void keepWithKeyboard(const std::shared_ptr<const void>& keyboard, std::shared_ptr<const void> adapter) {
  static std::vector<std::pair<std::weak_ptr<const void>, std::shared_ptr<const void>>> kept;
  // Entries are swept only when another keyboard arrives, so a dead keyboard's adapter stays until
  // then; it holds its bar weakly and does not prolong the bar's life. The list has no lock, so
  // calls must not overlap across threads.
  std::erase_if(kept, [](const auto& entry) { return entry.first.expired(); });
  kept.emplace_back(keyboard, std::move(adapter));
}

// The emoticon keyboard's taps, handed to the bar it serves.
class KeyboardToBar final : public KREmotionViewDelegate {
 public:
  explicit KeyboardToBar(std::weak_ptr<UIInputToolbar> bar) : bar_(std::move(bar)) {}
  void emotionWithString(const QString& text) override {
    // A tap that arrives after the bar is gone is dropped.
    if (const auto b = bar_.lock()) b->emotionWithString(text);
  }
  void emotionWithPackage(const QString& package, int index, const QVariantMap&) override {
    if (const auto b = bar_.lock()) b->emotionWithPackage(package, index);
  }
  void emotionDidSend() override {
    if (const auto b = bar_.lock()) b->emotionDidSend();
  }

 private:
  std::weak_ptr<UIInputToolbar> bar_;
};

}  // namespace

bool AppEnvironment::openLinkScreen(const KRLinkTarget& target) {
  const QJsonValue id(target.id);
  // There is no default label, so a compiler that warns about unhandled enum values can point out
  // a new Kind; without a case here it ends in the false below.
  switch (target.kind) {
    case KRLinkTarget::Kind::WebPage:
      return KRAppDelegate::openVC(std::make_shared<KRWebViewController>(target.url.toString(QUrl::FullyEncoded)));
    case KRLinkTarget::Kind::Movie: {
      const auto player = KRMoviePlayerViewController::initWithContentURL(target.url);
      player->presentFullscreen(true);
      // A movie counts as opened whatever presenting does, while the other kinds pass on openVC's
      // answer.
      return true;
    }
    case KRLinkTarget::Kind::Tree:
      return KRAppDelegate::openVC(OMCommunityScreens::treeScreen({id, QStringLiteral("link"), std::nullopt}));
    case KRLinkTarget::Kind::Bud:
      return KRAppDelegate::openVC(OMCommunityScreens::budScreen({id, 0, nullptr, nullptr, QString()}));
    case KRLinkTarget::Kind::Grove:
      return KRAppDelegate::openVC(OMCommunityScreens::groveScreen(id));
    case KRLinkTarget::Kind::Appeal:
      return KRAppDelegate::openVC(OMCommunityScreens::appealScreen(target));
  }
  return false;
}

void AppEnvironment::switchToStart() { KRAppDelegate::switchToStart(); }

std::vector<std::shared_ptr<KRSkinProtocol>> AppEnvironment::skinTargets() { return KRDrawerManager::skinTargets(); }

void AppEnvironment::installImageViewer(const std::shared_ptr<ui::ImageView>& view, const QUrl& url) {
  // An empty address is passed on as no address, not as an empty URL.
  UIImageView_KRFullImageViewer::setupImageViewerWithImageURL(view, url.isEmpty() ? std::nullopt : std::optional(url));
}

ui::View::Ptr AppEnvironment::makeEmotionView(UIInputToolbar& bar) {
  const auto keyboard =
      KREmotionView::initWithFrame({0, 0, ui::Screen::mainScreen().bounds().width(), KREmotionView::kHeight});
  auto delegate = std::make_shared<KeyboardToBar>(std::static_pointer_cast<UIInputToolbar>(bar.sharedView()));
  keyboard->setDelegate(delegate);
  // The local reference ends with this function and the keyboard's own is weak, so without this
  // call the adapter would die on return and taps would go nowhere.
  keepWithKeyboard(keyboard, std::move(delegate));
  keyboard->setShowEmotionMenu(bar.showsEmotionMenu());
  keyboard->setShowSendButton(bar.showsEmotionSendButton());
  return keyboard;
}

AppEnvironment& AppEnvironment::shared() {
  // The hosts are given a raw pointer to this object, so it has to be a static that lasts until
  // the program exits.
  static AppEnvironment environment;
  return environment;
}

void AppEnvironment::install() {
  KRServicesHost::install(&shared());
  KRLayoutHost::install(&shared());
  KRLibrariesHost::install(&shared());
}

// The current hosts are read in the initialiser list, before the body installs over them; the
// other way round the guard would save the new environment as its own predecessor.
AppEnvironment::Installed::Installed(AppEnvironment& environment)
    : services_(KRServicesHost::current()), layout_(KRLayoutHost::current()), libraries_(KRLibrariesHost::current()) {
  KRServicesHost::install(&environment);
  KRLayoutHost::install(&environment);
  KRLibrariesHost::install(&environment);
}

AppEnvironment::Installed::~Installed() {
  // Nested guards must end in reverse order of creation: if the outer one ends first, the inner
  // one then puts the outer one's environment back.
  KRServicesHost::install(services_);
  KRLayoutHost::install(layout_);
  KRLibrariesHost::install(libraries_);
}
