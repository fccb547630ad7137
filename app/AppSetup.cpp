#include "app/AppSetup.h"

#include "app/LinkRelay.h"

#include "Classes/chat/dates/KRDatingViewController.h"
#include "Classes/chat/rows/KRChatImageBubbleView.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/media/widgets/KRMoviePlayerViewController.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRBaseViewController.h"
#include "Libraries/KRFullImageViewer/UIImageView+KRFullImageViewer.h"
#include "Libraries/input-bar/UIInputToolbar.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/URL.h"
#include "Platform/Media/AudioSession.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"

#include <QHostAddress>
#include <QJsonObject>

#include <optional>
#include <utility>
#include <vector>

namespace {

// Screens hold their delegates weakly: an adapter made here lives as long as the screen it serves.
void keepWhileShown(const std::shared_ptr<const void>& screen, std::shared_ptr<const void> adapter) {
  static std::vector<std::pair<std::weak_ptr<const void>, std::shared_ptr<const void>>> kept;
  std::erase_if(kept, [](const auto& entry) { return entry.first.expired(); });
  kept.emplace_back(screen, std::move(adapter));
}

// The navigation stack of the screen on top.
std::shared_ptr<ui::NavigationController> topNav() {
  const auto top = KRAppDelegate::topVC();
  return top ? top->navigationController() : nullptr;
}

// The screen a link names, over the screen on top: pages in the in-app browser, movies in the full-screen
// player, the community's trees, buds and groves (the router has checked their ids), appeals.
bool openLinkScreen(const KRLinkTarget& target) {
  const QJsonValue id(target.id);
  switch (target.kind) {
    case KRLinkTarget::Kind::WebPage:
      KRAppDelegate::openVC(std::make_shared<KRWebViewController>(target.url.toString(QUrl::FullyEncoded)));
      return true;
    case KRLinkTarget::Kind::Movie: {
      const auto player = KRMoviePlayerViewController::initWithContentURL(target.url);
      player->presentFullscreen(true);
      return true;
    }
    case KRLinkTarget::Kind::Tree:
      return OMCommunityScreens::tree(topNav(), {id, QStringLiteral("link"), std::nullopt});
    case KRLinkTarget::Kind::Bud:
      return OMCommunityScreens::bud(topNav(), {id, 0, nullptr, nullptr, QString()});
    case KRLinkTarget::Kind::Grove:
      return OMCommunityScreens::grove(topNav(), id);
    case KRLinkTarget::Kind::Appeal:
      return OMCommunityScreens::appeal(target);
  }
  return false;
}

bool isLoopback(const QString& host) {
  if (host == QLatin1String("localhost")) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

}  // namespace

namespace AppSetup {

void installScreenHooks() {
  // A chat picture opens the full-screen viewer on its full-size address.
  KRChatImageBubbleView::setImageViewerInstaller([](const std::shared_ptr<ui::ImageView>& view, const QUrl& url) {
    UIImageView_KRFullImageViewer::setupImageViewerWithImageURL(view, url);
  });
  // The talk button asks the system whether the microphone may be used (a refusal shows how to allow it).
  Tools::setMicrophonePermissionProvider([] {
    switch (media::AudioSession::shared().recordPermission()) {
      case media::RecordPermission::Denied:
        return Tools::MicrophonePermission::Denied;
      case media::RecordPermission::Granted:
        return Tools::MicrophonePermission::Granted;
      default:
        return Tools::MicrophonePermission::Undetermined;
    }
  });
  // Every screen's time on screen goes to analytics under its class name.
  KRPageViews::setSink([](bool begin, const QString& page) {
    auto& analytics = clients::AnalyticsClient::shared();
    if (begin) {
      analytics.beginLogPageView(page);
    } else {
      analytics.endLogPageView(page);
    }
  });
  // The chat's input bar shows the composer's emoticon keyboard, reporting through the bar.
  UIInputToolbar::setEmotionViewFactory([](UIInputToolbar& bar) -> ui::View::Ptr {
    const auto keyboard = KREmotionView::initWithFrame({0, 0, ui::Screen::mainScreen().bounds().width(),
                                                        KREmotionView::kHeight});
    class ToBar final : public KREmotionViewDelegate {
     public:
      explicit ToBar(std::weak_ptr<UIInputToolbar> bar) : bar_(std::move(bar)) {}
      void emotionWithString(const QString& text) override {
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
    auto delegate = std::make_shared<ToBar>(std::static_pointer_cast<UIInputToolbar>(bar.sharedView()));
    keyboard->setDelegate(delegate);
    keepWhileShown(keyboard, std::move(delegate));
    keyboard->setShowEmotionMenu(true);
    keyboard->setShowSendButton(true);
    return keyboard;
  });

  // The screens links open.
  Tools::setLinkScreenOpener(openLinkScreen);
}

void wire(const std::shared_ptr<KRAppDelegate>& /*delegate*/) {
  installScreenHooks();
  configureChatServer();
}

void configureChatServer() {
  const QJsonObject chat = KRAppConfiguration::all().value(QStringLiteral("chat")).toObject();
  const QString host = chat.value(QStringLiteral("host")).toString();
  const int port = chat.value(QStringLiteral("port")).toInt();
  if (host.isEmpty() || port <= 0 || port > 65535) return;
  clients::IMServer server;
  server.host = host;
  server.port = static_cast<quint16>(port);
  server.domain = chat.value(QStringLiteral("domain")).toString(server.domain);
  server.requireTls = !isLoopback(host);
  server.uploadService = chat.value(QStringLiteral("upload_service")).toString();
  server.fileUrlPrefix = chat.value(QStringLiteral("file_url_prefix")).toString();
  clients::IMClient::sharedClient()->setServer(server);
}

bool routeLink(const QUrl& link) {
  bool taken = false;
  if (link.scheme() == LinkRelay::kAppScheme) {
    taken = fnd::Application::sharedApplication()->handleOpenURL(link, QStringLiteral("command line"));
  } else {
    taken = Tools::jumpToURL(fnd::URL::URLWithString(link.toString(QUrl::FullyEncoded)));
  }
  // Scheme and host only: a query may carry what the log must not.
  KRLOG(4, "UI", "link %1://%2 %3", link.scheme(), link.host(), taken ? QStringLiteral("routed") : QStringLiteral("not taken"));
  return taken;
}

}  // namespace AppSetup
