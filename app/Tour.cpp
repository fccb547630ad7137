#include "app/Tour.h"

#include "app/AppSetup.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/account/KRLoginViewController.h"
#include "Classes/account/KRRegisterDetailInfoViewController.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/account/KRStartViewController.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/dates/KRDatingDetailViewController.h"
#include "Classes/chat/dates/KRDatingViewController.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveListCells.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/main/OMMainViewController.h"
#include "Classes/community/messages/OMNotificationCenterViewController.h"
#include "Classes/community/profile/OMProfileViewController.h"
#include "Classes/community/profile/OMRankListViewController.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/community/trees/OMCreateViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRMessageCenterViewController.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/media/video/KRVideoPlayerController.h"
#include "Classes/media/video/KRVideoRecordViewController.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRMemorySearchViewController.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/notes/KRPoiViewController.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/notes/KRQRResultViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/settings/KRAboutViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/settings/KRShowOffViewController.h"
#include "Classes/shell/KRDatePicker.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavTipsView.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRPhotoRollSaver.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMMessageStore.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Clients/Map/MapSearch.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/LocationManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Controllers/AlertView.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Views/TextFit.h"
#include "Platform/UI/Views/WebView.h"
#include "Platform/UI/Widgets/IntroPager.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"
#include "Platform/UI/Widgets/SpotlightOverlay.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTextStream>
#include <QThread>

#include <algorithm>
#include <chrono>

namespace {

constexpr double kStep = 0.05;

double realNow() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

// The screen on top: the start container's page while it is the root, else the top screen of the interface.
template <class T>
std::shared_ptr<T> topAs() {
  auto top = KRAppDelegate::topVC();
  const auto start = KRStartManager::shareManager();
  if (top && top == start->contentViewController()) {
    top = start->currentViewController();
    if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top)) top = nav->topViewController();
  }
  return std::dynamic_pointer_cast<T>(top);
}

// The start container's page of the class, whatever is presented over it.
template <class T>
std::shared_ptr<T> startPageAs() {
  auto page = KRStartManager::shareManager()->currentViewController();
  if (const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(page)) page = nav->topViewController();
  return std::dynamic_pointer_cast<T>(page);
}

KRTabBarController::Ptr tabBarController(const Tour& tour) {
  const auto window = tour.window();
  return window ? std::dynamic_pointer_cast<KRTabBarController>(window->rootViewController()) : nullptr;
}

// Signed in, with the switch from the start screens finished.
bool mainInterfaceShown(const Tour& tour) {
  return tabBarController(tour) && KRStartManager::shareManager()->realViewControllers().empty();
}

Tour::Outcome tabStop(Tour& tour, std::size_t index) {
  const auto tabs = tabBarController(tour);
  if (!tabs) return tour.fail(QStringLiteral("the main interface is not shown"));
  const auto& items = tabs->tabBar()->items();
  if (index >= items.size()) return Tour::Outcome::Skipped;
  // A page pushed on the tab shown hides the bar: go back to the tab's root first, as a person would.
  const auto& shown = KRDrawerManager::shareManager()->viewControllers();
  if (const auto current = std::dynamic_pointer_cast<ui::NavigationController>(
          tabs->selectedIndex() < shown.size() ? shown[tabs->selectedIndex()] : nullptr);
      current && current->viewControllers().size() > 1) {
    current->popToRootViewControllerAnimated(false);
    tour.settle();
  }
  tour.tap(items[index]);
  if (!tour.waitFor([&] { return tabs->selectedIndex() == index; })) {
    return tour.fail(QStringLiteral("tab %1 was not selected").arg(index));
  }
  tour.settle();
  return Tour::Outcome::Reached;
}

// The topmost screen presented over the main interface, or none.
void waitForPictures(Tour& tour, double seconds = 20);

// Opens the first plain note (or the first saved chat) of the feed by touching its card, from the feed's root.
Tour::Outcome feedNoteStop(Tour& tour, bool chatRecord) {
  const auto drawer = KRDrawerManager::shareManager();
  const auto tabs = tabBarController(tour);
  if (!tabs || drawer->viewControllers().empty()) return Tour::Outcome::Skipped;
  if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
  if (!nav) return Tour::Outcome::Skipped;
  nav->popToRootViewControllerAnimated(false);
  tour.settle();
  const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
  if (!feed) return Tour::Outcome::Skipped;
  int row = -1;
  for (int i = 0; i < static_cast<int>(feed->models().size()) && row < 0; ++i) {
    const auto activity = feed->feedAt(i);
    const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
    if (note && (note->resource_type().toInt() == 6) == chatRecord) row = i;
  }
  if (row < 0) return Tour::Outcome::Skipped;
  const auto& table = feed->tableView();
  table->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
  tour.settle(0.5);
  tour.window()->layoutIfNeeded();
  const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
  // The card's head beside the time: pictures and texts lower down take their own touches.
  tour.tapAt(table->convertPointToView({r.origin.x + r.size.width - 50, r.origin.y + 25}, nullptr));
  const auto opened = [&] { return std::dynamic_pointer_cast<KRNoteDetailViewController>(nav->topViewController()); };
  if (!tour.waitFor([&] { return opened() != nullptr; })) {
    return tour.fail(QStringLiteral("touching a note did not open its detail"));
  }
  // The comments come from the service; the stop waits for them.
  (void)tour.waitFor([&] {
    const auto detail = opened();
    return detail && detail->dataSourceAndDelegate() && !detail->isBusying() &&
           (chatRecord || !detail->dataSourceAndDelegate()->comments().empty());
  }, 5);
  tour.settle();
  waitForPictures(tour);
  return Tour::Outcome::Reached;
}

ui::ViewController::Ptr presentedOverMain(const Tour& tour) {
  const auto tabs = tabBarController(tour);
  ui::ViewController::Ptr top = tabs ? tabs->presentedViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

// Leaves whatever is presented over the main interface by the left button of its bar (back, cancel), as a
// person would. Nothing presented is no failure.
Tour::Outcome backToMain(Tour& tour) {
  const auto tabs = tabBarController(tour);
  if (!tabs) return tour.fail(QStringLiteral("the main interface is not shown"));
  if (!tabs->presentedViewController()) return Tour::Outcome::Skipped;
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
  const auto& left = nav ? nav->navigationBar()->leftViews() : std::vector<ui::View::Ptr>{};
  if (left.empty()) return tour.fail(QStringLiteral("the screen over the main interface has no way back"));
  tour.tap(left.front());
  // A composer holding a note asks whether to keep it as a draft: the tour keeps nothing.
  if (tour.waitFor([] { return !ui::ActionSheet::visibleSheets().empty(); }, 0.5)) {
    const auto sheet = ui::ActionSheet::visibleSheets().back();
    for (int i = 0; i < sheet->numberOfButtons(); ++i) {
      if (sheet->buttonTitleAtIndex(i) == QStringLiteral("不保存")) sheet->dismissWithClickedButtonIndex(i);
    }
  }
  if (!tour.waitFor([&] { return !tabs->presentedViewController(); })) {
    return tour.fail(QStringLiteral("the screen over the main interface did not close"));
  }
  tour.settle();
  return Tour::Outcome::Reached;
}

template <class T>
bool presentedIs(const Tour& tour) {
  const auto top = presentedOverMain(tour);
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(top);
  return std::dynamic_pointer_cast<T>(top) != nullptr ||
         (nav && std::dynamic_pointer_cast<T>(nav->topViewController()) != nullptr);
}

// Settings pages: the settings tab back at its root, then a touch on the row that opens the page.
template <class T>
Tour::Outcome settingsStop(Tour& tour, int section, int row) {
  if (backToMain(tour) == Tour::Outcome::Failed || tabStop(tour, 3) == Tour::Outcome::Failed) {
    return Tour::Outcome::Failed;
  }
  const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
  const auto nav = tabs.size() > 3 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[3]) : nullptr;
  if (!nav) return Tour::Outcome::Skipped;
  nav->popToRootViewControllerAnimated(false);
  tour.settle();
  const auto settings = std::dynamic_pointer_cast<KRSettingViewController>(nav->topViewController());
  if (!settings) return Tour::Outcome::Skipped;
  tour.tap(settings->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, section)));
  if (!tour.waitFor([&] { return std::dynamic_pointer_cast<T>(nav->topViewController()) != nullptr; })) {
    return tour.fail(QStringLiteral("the settings row %1,%2 did not open its page").arg(section).arg(row));
  }
  tour.settle(1.5);
  return Tour::Outcome::Reached;
}

// The composer the feed's bar button opens, over the feed tab.
std::shared_ptr<KRCreateNoteViewController> openComposer(Tour& tour) {
  const auto drawer = KRDrawerManager::shareManager();
  if (drawer->viewControllers().empty()) return nullptr;
  const auto feed = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
  const auto& left = feed ? feed->navigationBar()->leftViews() : std::vector<ui::View::Ptr>{};
  if (left.empty()) return nullptr;
  tour.tap(left.front());
  if (!tour.waitFor([&] { return presentedIs<KRCreateNoteViewController>(tour); })) return nullptr;
  tour.settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
  return std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
}

// A photo of one colour saved into the phone's camera roll, as if taken earlier.
std::shared_ptr<ui::Asset> takePhoto(Tour& tour, const QColor& color) {
  QImage bitmap(600, 450, QImage::Format_RGB32);
  bitmap.fill(color);
  std::shared_ptr<ui::Asset> saved;
  bool answered = false;
  KRPhotoRollSaver::saveImageToRoll(ui::Image::make(bitmap), [&](const auto& asset, const auto&) {
    saved = asset;
    answered = true;
  });
  tour.waitFor([&] { return answered; });
  return saved;
}

enum class NotesStop { Drafts, QRNote, Pictures, Emoticons };

// Back to the settings tab's root: the drafts box goes, and the tab bar slides back in.
Tour::Outcome leaveDrafts(Tour& tour, const std::shared_ptr<ui::NavigationController>& settingsNav) {
  if (!settingsNav || settingsNav->viewControllers().size() <= 1) return Tour::Outcome::Reached;
  const auto& left = settingsNav->navigationBar()->leftViews();
  if (left.empty()) {
    settingsNav->popToRootViewControllerAnimated(false);
  } else {
    tour.tap(left.front());
  }
  if (!tour.waitFor([&] { return settingsNav->viewControllers().size() == 1; })) {
    return tour.fail(QStringLiteral("the drafts box did not go back to the settings"));
  }
  tour.settle(1.0);
  return Tour::Outcome::Reached;
}

Tour::Outcome notesStop(Tour& tour, NotesStop which) {
  const auto tabs = tabBarController(tour);
  if (!tabs) return tour.fail(QStringLiteral("the main interface is not shown"));
  const auto drawer = KRDrawerManager::shareManager();
  if (drawer->viewControllers().size() < 4) return Tour::Outcome::Skipped;
  const auto settingsNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers()[3]);
  switch (which) {
    case NotesStop::Drafts: {
      if (backToMain(tour) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      // A note kept for later: written, then "保存草稿" from the back button's sheet.
      const auto composer = openComposer(tour);
      if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
      tour.tap(composer->textView());
      (void)tour.type(QStringLiteral("周末去海边，先存着"));
      tour.tap(std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour))->navigationBar()->leftViews().front());
      if (!tour.waitFor([] { return !ui::ActionSheet::visibleSheets().empty(); })) {
        return tour.fail(QStringLiteral("the composer did not ask about a draft"));
      }
      ui::ActionSheet::visibleSheets().back()->dismissWithClickedButtonIndex(0);
      if (!tour.waitFor([&] { return !tabs->presentedViewController(); })) {
        return tour.fail(QStringLiteral("saving the draft did not close the composer"));
      }
      // The "保存到草稿箱" toast comes and goes first.
      tour.settle(4.0);
      if (tabStop(tour, 3) == Tour::Outcome::Failed || !settingsNav) return Tour::Outcome::Failed;
      settingsNav->pushViewController(std::make_shared<KRDraftViewController>(), true);
      if (!tour.waitFor([&] { return std::dynamic_pointer_cast<KRDraftViewController>(settingsNav->topViewController()) != nullptr; })) {
        return tour.fail(QStringLiteral("the drafts box is not shown"));
      }
      tour.settle(2.0);
      return Tour::Outcome::Reached;
    }
    case NotesStop::QRNote: {
      // The scanner reads the service's own open QR note from a camera frame and shows it.
      if (backToMain(tour) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      const auto feedNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
      const auto hosts = KRHttpClient::domainArray();
      if (!feedNav || hosts.isEmpty()) return Tour::Outcome::Skipped;
      const auto scanner = std::make_shared<KRQRViewController>();
      feedNav->pushViewController(scanner, true);
      tour.settle();
      QImage frame(1080, 1920, QImage::Format_RGB32);
      frame.fill(QColor(120, 118, 110));
      {
        QPainter painter(&frame);
        painter.drawImage(QRectF(290, 700, 500, 500),
                          KRQRCode::imageWithText(QStringLiteral("http://%1/qr/demo/").arg(hosts.front()), 300));
      }
      if (!scanner->readImage(frame)) return tour.fail(QStringLiteral("the scanner read no code"));
      if (!tour.waitFor([&] { return std::dynamic_pointer_cast<KRQRNotePreviewController>(feedNav->topViewController()) != nullptr; })) {
        return tour.fail(QStringLiteral("the scanned code did not open its QR note"));
      }
      tour.settle();
      return Tour::Outcome::Reached;
    }
    case NotesStop::Pictures: {
      if (leaveDrafts(tour, settingsNav) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      if (tabStop(tour, 0) == Tour::Outcome::Failed) return Tour::Outcome::Failed;
      const auto sea = takePhoto(tour, QColor(70, 160, 220));
      const auto sand = takePhoto(tour, QColor(240, 200, 120));
      const auto composer = openComposer(tour);
      if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
      tour.tap(composer->textView());
      (void)tour.type(QStringLiteral("今天一起去看海"));
      // An emoticon from the keyboard, then the two photos.
      tour.tap(composer->controlBar()->emotionButton());
      tour.settle(0.5);
      if (!composer->emotionView()->pageViews()[1]->objects().empty()) {
        tour.tap(composer->emotionView()->pageViews()[1]->objects().front());
      }
      std::vector<std::shared_ptr<ui::Asset>> picked;
      for (const auto& a : {sea, sand}) {
        if (a) picked.push_back(a);
      }
      composer->assetsPickerControllerDidFinishPickingAssets(nullptr, picked);
      tour.settle();
      return composer->mode() == KRCreateNoteViewController::ModePictures
                 ? Tour::Outcome::Reached
                 : tour.fail(QStringLiteral("the composer did not show its pictures"));
    }
    case NotesStop::Emoticons: {
      const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
      const auto composer = nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
      if (!composer) return Tour::Outcome::Skipped;
      tour.tap(composer->controlBar()->emotionButton());
      tour.settle();
      return composer->mode() == KRCreateNoteViewController::ModeEmoticons
                 ? Tour::Outcome::Reached
                 : tour.fail(QStringLiteral("the emoticon keyboard did not open"));
    }
  }
  return Tour::Outcome::Skipped;
}

std::shared_ptr<ui::NavigationController> feedNav() {
  const auto drawer = KRDrawerManager::shareManager();
  return drawer->viewControllers().empty()
             ? nullptr
             : std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
}

// One of the feed cover's shortcuts (回忆, 约会, 相册), with the feed scrolled back to its top.
ui::View::Ptr coverShortcut(Tour& tour, std::size_t index) {
  const auto nav = feedNav();
  const auto feed = nav ? std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController()) : nullptr;
  if (!feed) return nullptr;
  feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
  tour.settle();
  const auto cover = UIScrollView_KRScrollCover::coverView(*feed->tableView());
  return cover && index < cover->buttons().size() ? cover->buttons()[index] : nullptr;
}

template <class T>
std::shared_ptr<T> topOfFeed() {
  const auto nav = feedNav();
  return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
}

// The community tab's navigation, its root screen (none when the tab is not built) and the screen on top,
// optionally taken back to the root first.
struct CommunityTab {
  std::shared_ptr<ui::NavigationController> nav;
  std::shared_ptr<OMMainViewController> root;

  template <class T>
  [[nodiscard]] std::shared_ptr<T> top() const {
    return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
  }
};

CommunityTab communityTab(Tour& tour, bool toRoot) {
  const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
  CommunityTab tab;
  tab.nav = tabs.size() > 1 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[1]) : nullptr;
  if (!tab.nav || tab.nav->viewControllers().empty()) return tab;
  tab.root = std::dynamic_pointer_cast<OMMainViewController>(tab.nav->viewControllers().front());
  if (tab.root && toRoot) {
    (void)tab.nav->popToRootViewControllerAnimated(false);
    tour.settle(0.5);
  }
  return tab;
}

// Taps the root's first grove row and waits for the grove, with its trees when asked; on failure the reason is
// recorded and nothing is returned.
std::shared_ptr<OMGroveViewController> openFirstGrove(Tour& tour, const CommunityTab& tab, bool withTrees) {
  const auto row = tab.root ? tab.root->tableView()->cellForRowAtIndexPath({1, 0}) : nullptr;
  if (!row) {
    (void)tour.fail(QStringLiteral("the first grove row is not on screen"));
    return nullptr;
  }
  tour.tap(row);
  std::shared_ptr<OMGroveViewController> grove;
  if (!tour.waitFor([&] {
        grove = tab.top<OMGroveViewController>();
        return grove && (!withTrees || !grove->groveNormalDataSource()->treeModels().empty());
      })) {
    (void)tour.fail(withTrees ? QStringLiteral("the grove did not open with its trees")
                              : QStringLiteral("the grove did not open"));
    return nullptr;
  }
  return grove;
}


// Pictures the shown screen asked for: every network load of the image loader has ended (bounded), then their
// fades run out.
void waitForPictures(Tour& tour, double seconds) {
  const auto loader = net::ImageDownloader::sharedDownloader();
  (void)tour.waitFor([&] { return loader->networkLoadCount() == 0; }, seconds);
  tour.settle(0.5);
}

// A web page's pictures: each <img> loaded (bounded), then a frame drawn after that.
bool waitForWebPictures(Tour& tour, ui::WebView& web, double seconds = 20) {
  struct Asked {
    bool pending = false;
    bool loaded = false;
  };
  const auto asked = std::make_shared<Asked>();
  const bool loaded = tour.waitFor([&] {
    if (!asked->pending && !asked->loaded) {
      asked->pending = true;
      web.evaluateJavaScript(
          QStringLiteral("Array.from(document.images).every(function(i){return i.complete && i.naturalWidth > 0;})"),
          [asked](const QVariant& answer) {
            asked->pending = false;
            asked->loaded = answer.toBool();
          });
    }
    return asked->loaded;
  }, seconds);
  if (!loaded) return false;
  const auto frames = web.frameCount();
  (void)tour.waitFor([&] { return web.frameCount() > frames; }, 3);
  tour.settle(0.5);
  return true;
}

// A web page drawn, pictures and all; true at once without a web engine, which draws none.
bool waitForWebPage(Tour& tour, ui::WebView& web) {
  if (!ui::hasWebEngine()) return true;
  return tour.waitFor([&] { return !web.isLoading() && web.frameCount() > 0; }, 30) && waitForWebPictures(tour, web);
}

// The screen on top of everything (presented or pushed), as the class asked.
template <class T>
std::shared_ptr<T> topScreen() {
  return std::dynamic_pointer_cast<T>(KRAppDelegate::topVC());
}

// The feed's root scrolled to its first note of a kind (1 text .. 6 saved chat), its pictures loaded.
Tour::Outcome feedKindStop(Tour& tour, int resourceType) {
  if (backToMain(tour) == Tour::Outcome::Failed || tabStop(tour, 0) == Tour::Outcome::Failed) {
    return Tour::Outcome::Failed;
  }
  const auto nav = feedNav();
  if (!nav) return Tour::Outcome::Skipped;
  (void)nav->popToRootViewControllerAnimated(false);
  tour.settle();
  const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
  if (!feed) return Tour::Outcome::Skipped;
  const auto find = [&] {
    for (int i = 0; i < static_cast<int>(feed->models().size()); ++i) {
      const auto activity = feed->feedAt(i);
      const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
      if (note && fnd::integerValueOf(note->resource_type()) == resourceType) return i;
    }
    return -1;
  };
  // Further down the feed's next page loads, as a finger scrolling to its end would load it.
  int row = find();
  for (int page = 0; page < 5 && row < 0 && !feed->models().empty(); ++page) {
    const std::size_t loaded = feed->models().size();
    feed->tableView()->scrollToRowAtIndexPath({static_cast<int>(loaded) - 1, 0}, ui::TableViewScrollPosition::Bottom, false);
    tour.settle(0.5);
    tour.swipe({187, 500}, {187, 150});
    if (!tour.waitFor([&] { return feed->models().size() > loaded; }, 10)) break;
    row = find();
  }
  if (row < 0) return tour.fail(QStringLiteral("the feed holds no note of kind %1").arg(resourceType));
  feed->tableView()->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
  tour.settle(0.5);
  waitForPictures(tour);
  return Tour::Outcome::Reached;
}

// A link handed to the application from outside, as `korrin --open` does, opening a screen of the class.
template <class T>
Tour::Outcome linkStop(Tour& tour, const QString& link, const std::function<bool(T&)>& ready) {
  if (const auto responder = tour.window()->firstResponder()) (void)responder->resignFirstResponder();
  tour.settle(0.5);
  if (!AppSetup::routeLink(QUrl(link))) return tour.fail(QStringLiteral("the link %1 was not taken").arg(link));
  std::shared_ptr<T> screen;
  if (!tour.waitFor([&] {
        screen = topScreen<T>();
        return screen && ready(*screen);
      })) {
    return tour.fail(QStringLiteral("the link %1 did not open its screen").arg(link));
  }
  waitForPictures(tour);
  return Tour::Outcome::Reached;
}

// ---- the couple stops: both phones tour at the same time; each sends first and then waits for the other, so
// neither waits on a phone that is waiting too.

// How long a phone waits for its partner's message or note: the two tours drift apart by the time their
// earlier stops took on each phone.
constexpr double kPartnerWaitSeconds = 180;

struct CoupleLines {
  QString chat;
  QString note;
};

// What each partner says: hers answers his. `man` chooses the line.
CoupleLines coupleLines(bool man) {
  return man ? CoupleLines{QStringLiteral("下班啦，晚上一起吃饭？"), QStringLiteral("今晚的月亮好圆，想你了")}
             : CoupleLines{QStringLiteral("好呀，七点老地方见"), QStringLiteral("周末一起去爬山吧")};
}

bool tourSignsInTheMan() {
  return KRAppConfiguration::all().value(QStringLiteral("demo")).toObject().value(QStringLiteral("gender")).toInt(1) != 2;
}

std::shared_ptr<KRChatViewController> shownChat(const Tour& tour) {
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
  return nav ? std::dynamic_pointer_cast<KRChatViewController>(nav->topViewController()) : nullptr;
}

// The chat's row of a text sent (or received) during this tour, or none.
std::shared_ptr<MessageModel> chatRow(const KRChatViewController& chat, const QString& text, bool mine,
                                      qint64 sinceSeconds) {
  for (const auto& row : chat.dataSource()) {
    const auto* model = std::get_if<KRChatViewController::Model>(&row);
    if (!model || !*model || (*model)->isSender() != mine || (*model)->content() != text) continue;
    const auto& message = (*model)->message();
    if (message && message->timestamp() >= sinceSeconds * 1000) return *model;
  }
  return nullptr;
}

// The feed's note with this text by this user, written during this tour (the services keep earlier runs').
bool feedHoldsNote(const KRFeedViewController& feed, const QString& text, const QJsonValue& owner,
                   qint64 sinceSeconds) {
  for (int i = 0; i < static_cast<int>(feed.models().size()); ++i) {
    const auto activity = feed.feedAt(i);
    const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
    // The service's answer to a post names no owner: the phone's own note is known by its text.
    const auto absent = [](const QJsonValue& v) { return v.isUndefined() || v.isNull(); };
    const bool owned = note && (absent(note->owner_user_id()) ||
                                fnd::integerValueOf(note->owner_user_id()) == fnd::integerValueOf(owner));
    if (owned && note->text().toString() == text &&
        (absent(note->last_update_timestamp()) || fnd::integerValueOf(note->last_update_timestamp()) >= sinceSeconds)) {
      return true;
    }
  }
  return false;
}

// The feed's root on its tab, scrolled to its top, with nothing over the main interface.
std::shared_ptr<KRFeedViewController> feedAtTop(Tour& tour) {
  if (backToMain(tour) == Tour::Outcome::Failed || tabStop(tour, 0) == Tour::Outcome::Failed) return nullptr;
  const auto nav = feedNav();
  if (!nav) return nullptr;
  (void)nav->popToRootViewControllerAnimated(false);
  tour.settle(0.5);
  const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
  if (feed) feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
  return feed;
}

// The strip that tells of the partner's new note, while it shows.
std::shared_ptr<KRNavTipsView> newActivityTip() {
  const auto tip = KRNavTipsView::shareInstance();
  return tip && tip->superview() && tip->type() == KRNavTipsView::kTappable &&
                 tip->titleLabel()->text() == KRFeedViewController::kNewActivityTip
             ? tip
             : nullptr;
}

enum class CoupleStop { Chat, Note, NotePush, NoteFeed };

Tour::Outcome coupleStop(Tour& tour, CoupleStop which) {
  if (!tour.withPartner()) return Tour::Outcome::Skipped;
  const bool man = tourSignsInTheMan();
  const CoupleLines mine = coupleLines(man);
  const CoupleLines theirs = coupleLines(!man);
  const auto info = KRUserInfo::shareInfo();
  if (!info->me() || !info->other()) return tour.fail(QStringLiteral("no couple signed in"));
  // A little before the tour's start: the phones' clocks and the services' differ by a moment.
  const qint64 since = tour.startedAt() - 60;
  switch (which) {
    case CoupleStop::Chat: {
      // Mine goes out first, then the partner's is awaited in the same conversation.
      if (!feedAtTop(tour)) return tour.fail(QStringLiteral("the feed is not shown"));
      // Connected first: what the partner sent meanwhile is in the store before the chat opens.
      const auto client = clients::IMClient::sharedClient();
      if (!tour.waitFor([&] { return client->messageStore() != nullptr && client->isConnected(); }, 60)) {
        return tour.fail(QStringLiteral("the chat never signed in"));
      }
      tour.settle(1.0);
      const auto tabs = tabBarController(tour);
      const auto centre = tabs ? tabs->centerItem() : nullptr;
      if (!centre || centre->isHidden()) return tour.fail(QStringLiteral("no centre item to open the chat"));
      tour.tap(centre);
      if (!tour.waitFor([&] { return shownChat(tour) != nullptr; })) {
        return tour.fail(QStringLiteral("the centre item did not open the chat"));
      }
      tour.settle();
      const auto chat = shownChat(tour);
      tour.tap(chat->inputToolbar()->textView());
      tour.settle(0.5);
      if (!tour.type(mine.chat + QLatin1Char('\n'))) return tour.fail(QStringLiteral("the chat's bar took no text"));
      if (!tour.waitFor([&] {
            const auto row = chatRow(*chat, mine.chat, true, since);
            return row && row->status() == 2;
          }, 60)) {
        return tour.fail(QStringLiteral("the chat message \"%1\" was not delivered to the chat server").arg(mine.chat));
      }
      // The partner's message reaches the phone's message store, and the open chat shows it.
      const QString partner = NSString_Extension::decimalID(info->other()->id()).value_or(QString());
      const auto stored = [&] {
        for (const auto& message : client->messageStore()->messagesBefore(partner, 20, 0)) {
          const auto& bodies = message->messageBodies();
          const auto text = bodies.empty() ? nullptr : std::dynamic_pointer_cast<clients::IMTextMessageBody>(bodies.front());
          if (message->from() == partner && text && text->text() == theirs.chat && message->timestamp() >= since * 1000) {
            return true;
          }
        }
        return false;
      };
      if (!tour.waitFor([&] { return stored(); }, kPartnerWaitSeconds)) {
        return tour.fail(QStringLiteral("the partner's chat message \"%1\" did not arrive within %2 s (is the "
                                        "partner's tour running?)")
                             .arg(theirs.chat)
                             .arg(kPartnerWaitSeconds));
      }
      if (!tour.waitFor([&] { return chatRow(*chat, theirs.chat, false, since) != nullptr; }, 5)) {
        return tour.fail(QStringLiteral("the partner's chat message \"%1\" reached the phone but not its open chat")
                             .arg(theirs.chat));
      }
      // The keyboard goes, so the conversation shows whole.
      if (const auto responder = tour.window()->firstResponder()) (void)responder->resignFirstResponder();
      tour.settle(1.5);
      return Tour::Outcome::Reached;
    }
    case CoupleStop::Note: {
      const auto feed = feedAtTop(tour);
      if (!feed) return tour.fail(QStringLiteral("the feed is not shown"));
      const auto composer = openComposer(tour);
      if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
      tour.tap(composer->textView());
      if (!tour.type(mine.note)) return tour.fail(QStringLiteral("the composer took no text"));
      const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
      const auto& right = nav ? nav->navigationBar()->rightViews() : std::vector<ui::View::Ptr>{};
      if (right.empty()) return tour.fail(QStringLiteral("the composer has no send button"));
      tour.tap(right.front());
      const auto tabs = tabBarController(tour);
      if (!tour.waitFor([&] {
            return !tabs->presentedViewController() && feedHoldsNote(*feed, mine.note, info->me()->id(), since);
          }, 60)) {
        QStringList top;
        for (int i = 0; i < std::min<int>(3, static_cast<int>(feed->models().size())); ++i) {
          const auto activity = feed->feedAt(i);
          const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
          if (note) {
            top << QStringLiteral("%1/%2/%3").arg(note->text().toString(), note->owner_user_id().toVariant().toString(),
                                                  note->last_update_timestamp().toVariant().toString());
          }
        }
        return tour.fail(QStringLiteral("the note \"%1\" was not posted to the feed (%2 presented; the feed's first "
                                        "notes: %3)")
                             .arg(mine.note)
                             .arg(tabs->presentedViewController() ? QStringLiteral("a screen is") : QStringLiteral("nothing is"))
                             .arg(top.join(QStringLiteral(", "))));
      }
      feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
      tour.settle(1.5);
      return Tour::Outcome::Reached;
    }
    case CoupleStop::NotePush: {
      // The partner's note comes by push: the feed's strip says so. A feed that fetched it already with this
      // phone's own note has nothing left to be told.
      const auto feed = feedAtTop(tour);
      if (!feed) return tour.fail(QStringLiteral("the feed is not shown"));
      if (!tour.waitFor([&] {
            return newActivityTip() != nullptr || feedHoldsNote(*feed, theirs.note, info->other()->id(), since);
          }, kPartnerWaitSeconds)) {
        return tour.fail(QStringLiteral("the push of the partner's note \"%1\" did not arrive within %2 s (is the "
                                        "partner's tour running?)")
                             .arg(theirs.note)
                             .arg(kPartnerWaitSeconds));
      }
      tour.settle(1.0);
      return Tour::Outcome::Reached;
    }
    case CoupleStop::NoteFeed: {
      const auto nav = feedNav();
      const auto feed = nav ? std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController()) : nullptr;
      if (!feed) return tour.fail(QStringLiteral("the feed is not shown"));
      if (const auto tip = newActivityTip()) tour.tap(tip);
      if (!tour.waitFor([&] { return feedHoldsNote(*feed, theirs.note, info->other()->id(), since); }, 30)) {
        return tour.fail(QStringLiteral("the feed did not show the partner's note \"%1\"").arg(theirs.note));
      }
      feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
      tour.settle(1.5);
      return Tour::Outcome::Reached;
    }
  }
  return Tour::Outcome::Skipped;
}
}  // namespace

Tour::Tour(std::shared_ptr<KRAppDelegate> delegate, QString folder, bool withPartner)
    : delegate_(std::move(delegate)), folder_(std::move(folder)), withPartner_(withPartner) {}

std::vector<Tour::Stop> Tour::stops() {
  // Screens that land later add their rows here, reached from the stop before them.
  return {
      {QStringLiteral("intro"),
       [](Tour& tour) {
         // Only the first launch of a phone shows the intro.
         return tour.delegate()->intro() ? Outcome::Reached : Outcome::Skipped;
       }},
      {QStringLiteral("welcome"),
       [](Tour& tour) {
         if (const auto intro = tour.delegate()->intro()) {
           const auto bounds = tour.window()->bounds();
           const ui::Point right{bounds.size.width * 0.85, bounds.size.height / 2};
           const ui::Point left{bounds.size.width * 0.15, bounds.size.height / 2};
           for (int page = 1; page < static_cast<int>(intro->pages().size()); ++page) {
             tour.swipe(right, left);
             if (!tour.waitFor([&] { return intro->currentPageIndex() == page; })) {
               return tour.fail(QStringLiteral("the intro did not turn to page %1").arg(page + 1));
             }
           }
           const auto last = std::dynamic_pointer_cast<KRToturialView>(intro->pages().back());
           if (!last || !last->doneButton()) return tour.fail(QStringLiteral("the intro has no start button"));
           tour.settle(0.5);
           tour.tap(last->doneButton());
           if (!tour.waitFor([&] { return !tour.delegate()->intro(); })) {
             return tour.fail(QStringLiteral("the intro did not close"));
           }
         }
         if (mainInterfaceShown(tour)) return Outcome::Skipped;  // this phone is signed in already
         if (!tour.waitFor([] { return topAs<KRStartViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the welcome page is not shown"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("register"),
       [](Tour& tour) {
         const auto welcome = topAs<KRStartViewController>();
         if (!welcome) return mainInterfaceShown(tour) ? Outcome::Skipped : tour.fail(QStringLiteral("not on the welcome page"));
         tour.tap(welcome->registerButton());
         if (!tour.waitFor([] { return topAs<KRRegisterViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the sign-up page is not shown"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // The user agreement from the sign-up page's agreement line, in the browser with its own bar, and back.
      {QStringLiteral("sign-up-agreement"),
       [](Tour& tour) {
         const auto page = topAs<KRRegisterViewController>();
         if (!page) return Outcome::Skipped;
         tour.tap(page->protocolLabel());
         std::shared_ptr<KRWebViewController> agreement;
         if (!tour.waitFor([&] { return (agreement = topAs<KRWebViewController>()) != nullptr; })) {
           return tour.fail(QStringLiteral("the agreement line opened no browser"));
         }
         if (!waitForWebPage(tour, *agreement->webView())) return tour.fail(QStringLiteral("the agreement was not drawn"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("sign-up-agreement-back"),
       [](Tour& tour) {
         const auto agreement = topAs<KRWebViewController>();
         if (!agreement) return Outcome::Skipped;
         const auto nav = agreement->navigationController();
         if (!nav || nav->isNavigationBarHidden() || nav->navigationBar()->leftViews().empty()) {
           return tour.fail(QStringLiteral("the agreement has no way back"));
         }
         tour.tap(nav->navigationBar()->leftViews().front());
         if (!tour.waitFor([] {
               const auto page = topAs<KRRegisterViewController>();
               return page && !page->presentedViewController();
             })) {
           return tour.fail(QStringLiteral("the agreement did not go back to the sign-up page"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // A newcomer first: a new account made on the sign-up pages opens the main interface under the partner
      // invitation; it signs out from the account page, and the demo partner signs in.
      {QStringLiteral("sign-up-details"),
       [](Tour& tour) {
         const auto page = topAs<KRRegisterViewController>();
         if (!page) return Outcome::Skipped;
         const QString email =
             QStringLiteral("newcomer%1@korrin.example").arg(static_cast<qint64>(QDateTime::currentMSecsSinceEpoch()));
         page->usernameField()->setText(QString());
         tour.tap(page->usernameField());
         if (!tour.type(email)) return tour.fail(QStringLiteral("the sign-up e-mail field took no typing"));
         tour.tap(page->passwordField());
         if (!tour.type(QStringLiteral("together2026"))) return tour.fail(QStringLiteral("the password field took no typing"));
         tour.tap(page->nextButton());
         // The service finds the address free, and the page asks whether address and password are right.
         if (!tour.waitFor([] { return !ui::AlertView::visibleAlerts().empty(); }, 30)) {
           return tour.fail(QStringLiteral("the sign-up page did not ask to confirm the address"));
         }
         const auto confirm = ui::AlertView::visibleAlerts().back();
         confirm->dismissWithClickedButtonIndex(confirm->firstOtherButtonIndex(), false);
         if (!tour.waitFor([] { return topAs<KRRegisterDetailInfoViewController>() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the sign-up page did not lead to its details"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // The sign-up's avatar from the phone's album: the picker in its square-crop mode, then the details page
      // with the cropped photo.
      {QStringLiteral("sign-up-avatar-picker"),
       [](Tour& tour) {
         const auto details = topAs<KRRegisterDetailInfoViewController>();
         if (!details) return Outcome::Skipped;
         tour.tap(details->headButton());
         if (!tour.waitFor([] { return !ui::ActionSheet::visibleSheets().empty(); })) {
           return tour.fail(QStringLiteral("the avatar button offered no choice"));
         }
         const auto sheet = ui::ActionSheet::visibleSheets().back();
         int album = -1;
         for (int i = 0; i < sheet->numberOfButtons(); ++i) {
           if (sheet->buttonTitleAtIndex(i) == QStringLiteral("图库")) album = i;
         }
         if (album < 0) return tour.fail(QStringLiteral("the avatar choice has no \"图库\""));
         sheet->dismissWithClickedButtonIndex(album);
         std::shared_ptr<KRAssetsPickerController> picker;
         if (!tour.waitFor([&] {
               picker = std::dynamic_pointer_cast<KRAssetsPickerController>(details->presentedViewController());
               const auto grid = picker ? picker->assetsViewController() : nullptr;
               return grid && grid->collectionView()->numberOfItemsInSection(0) > 1;
             })) {
           return tour.fail(QStringLiteral("\"图库\" did not open the album picker with the phone's photos"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("sign-up-avatar"),
       [](Tour& tour) {
         const auto details = startPageAs<KRRegisterDetailInfoViewController>();
         const auto picker = details ? std::dynamic_pointer_cast<KRAssetsPickerController>(details->presentedViewController())
                                     : nullptr;
         if (!picker) return Outcome::Skipped;
         // The newest photo, behind the grid's camera item, then the crop screen's "use".
         tour.tap(picker->assetsViewController()->collectionView()->cellForItemAtIndexPath(
             ui::IndexPath::indexPathForItem(1, 0)));
         std::shared_ptr<KRCameraSegueViewController> crop;
         if (!tour.waitFor([&] {
               const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(picker->presentedViewController());
               crop = nav && !nav->viewControllers().empty()
                          ? std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->viewControllers().front())
                          : nullptr;
               return crop != nullptr;
             })) {
           return tour.fail(QStringLiteral("the photo did not open the crop screen"));
         }
         tour.settle(0.5);
         tour.tap(crop->useButton());
         if (!tour.waitFor([&] { return details->hasSetHead() && !details->presentedViewController(); })) {
           return tour.fail(QStringLiteral("the cropped photo did not become the avatar"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("invite"),
       [](Tour& tour) {
         const auto details = topAs<KRRegisterDetailInfoViewController>();
         if (!details) return Outcome::Skipped;
         tour.tap(details->girlButton());
         tour.tap(details->nextButton());
         std::shared_ptr<KRRegisterInviteViewController> invite;
         if (!tour.waitFor([&] {
               const auto main = tabBarController(tour);
               if (!main || !mainInterfaceShown(tour)) return false;
               for (const auto& child : main->childViewControllers()) {
                 if ((invite = std::dynamic_pointer_cast<KRRegisterInviteViewController>(child))) return true;
               }
               return false;
             }, 60)) {
           return tour.fail(QStringLiteral("the sign-up did not end on the main interface with the invitation"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("settings-account"),
       [](Tour& tour) {
         // The invitation steps aside first, by its skip button.
         const auto main = tabBarController(tour);
         for (const auto& child : main ? main->childViewControllers() : std::vector<ui::ViewController::Ptr>{}) {
           const auto overlay = std::dynamic_pointer_cast<KRRegisterInviteViewController>(child);
           if (!overlay) continue;
           tour.tap(overlay->skipButton());
           if (!tour.waitFor([&] { return overlay->parentViewController() == nullptr; })) {
             return tour.fail(QStringLiteral("the invitation's skip button did not close it"));
           }
           tour.settle();
         }
         return settingsStop<KRAccountInfoViewController>(tour, 0, 0);
       }},
      {QStringLiteral("signed-out"),
       [](Tour& tour) {
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         const auto nav = tabs.size() > 3 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[3]) : nullptr;
         const auto account = nav ? std::dynamic_pointer_cast<KRAccountInfoViewController>(nav->topViewController()) : nullptr;
         if (!account) return Outcome::Skipped;
         const auto& table = account->tableView();
         const int last = table->numberOfSections() - 1;
         table->scrollToRowAtIndexPath({0, last}, ui::TableViewScrollPosition::Middle, false);
         tour.settle();
         tour.tap(table->cellForRowAtIndexPath({0, last}));
         if (!tour.waitFor([] { return !ui::AlertView::visibleAlerts().empty(); })) {
           return tour.fail(QStringLiteral("the log-out row asked nothing"));
         }
         const auto alert = ui::AlertView::visibleAlerts().back();
         alert->dismissWithClickedButtonIndex(alert->firstOtherButtonIndex(), false);
         if (!tour.waitFor([] { return topAs<KRLoginViewController>() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the log-out did not end on the log-in page"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("login"),
       [](Tour& tour) {
         if (mainInterfaceShown(tour)) return Outcome::Skipped;
         if (const auto signUp = topAs<KRRegisterViewController>()) {
           tour.tap(signUp->backButton());
           if (!tour.waitFor([] { return topAs<KRStartViewController>() != nullptr; })) {
             return tour.fail(QStringLiteral("the sign-up page did not lead back to the welcome page"));
           }
           tour.settle();
         }
         if (const auto welcome = topAs<KRStartViewController>()) tour.tap(welcome->loginButton());
         if (!tour.waitFor([] { return topAs<KRLoginViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the log-in page is not shown"));
         }
         tour.settle();
         const QJsonObject demo = KRAppConfiguration::all().value(QStringLiteral("demo")).toObject();
         const QString email = demo.value(QStringLiteral("email")).toString();
         const QString password = demo.value(QStringLiteral("password")).toString();
         if (email.isEmpty() || password.isEmpty()) {
           return tour.fail(QStringLiteral("the configuration names no demo sign-in (section \"demo\")"));
         }
         const auto page = topAs<KRLoginViewController>();
         page->usernameField()->setText(QString());
         tour.tap(page->usernameField());
         if (!tour.type(email)) return tour.fail(QStringLiteral("the e-mail field took no typing"));
         tour.tap(page->passwordField());
         if (!tour.type(password)) return tour.fail(QStringLiteral("the password field took no typing"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("main"),
       [](Tour& tour) {
         if (const auto page = topAs<KRLoginViewController>()) {
           const int gender = KRAppConfiguration::all().value(QStringLiteral("demo")).toObject().value(QStringLiteral("gender")).toInt(1);
           tour.tap(gender == 2 ? page->girlButton() : page->boyButton());
         }
         if (!tour.waitFor([&] { return mainInterfaceShown(tour); })) {
           return tour.fail(QStringLiteral("the sign-in did not reach the main interface"));
         }
         // The couple's profile comes a moment after the sign-in: the cover counts their days from it.
         (void)tour.waitFor([] {
           const auto lover = KRUserInfo::shareInfo()->lover();
           return lover && !lover->fell_in_love_date().toString().isEmpty();
         }, 20);
         tour.settle(1.5);
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("tab-feed"), [](Tour& tour) { return tabStop(tour, 0); }},
      {QStringLiteral("tab-community"),
       [](Tour& tour) {
         // The groves' banners come from the cloud store.
         const Outcome reached = tabStop(tour, 1);
         if (reached == Outcome::Reached) waitForPictures(tour);
         return reached;
       }},
      {QStringLiteral("tab-discover"), [](Tour& tour) { return tabStop(tour, 2); }},
      {QStringLiteral("tab-settings"), [](Tour& tour) { return tabStop(tour, 3); }},
      // With the partner's phone touring beside this one: a chat message each way, then a note each way, each
      // told to the other by push.
      {QStringLiteral("couple-chat"), [](Tour& tour) { return coupleStop(tour, CoupleStop::Chat); }},
      {QStringLiteral("couple-note"), [](Tour& tour) { return coupleStop(tour, CoupleStop::Note); }},
      {QStringLiteral("couple-note-push"), [](Tour& tour) { return coupleStop(tour, CoupleStop::NotePush); }},
      {QStringLiteral("couple-note-feed"), [](Tour& tour) { return coupleStop(tour, CoupleStop::NoteFeed); }},
      {QStringLiteral("chat"),
       [](Tour& tour) {
         const auto tabs = tabBarController(tour);
         const auto centre = tabs ? tabs->centerItem() : nullptr;
         if (!centre || centre->isHidden()) return Outcome::Skipped;
         // The chat reads the phone's history once it has signed in to the chat server.
         const auto client = clients::IMClient::sharedClient();
         if (!tour.waitFor([&] { return client->messageStore() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the chat never signed in"));
         }
         tour.tap(centre);
         if (!tour.waitFor([&] { return presentedIs<KRChatViewController>(tour); })) {
           return tour.fail(QStringLiteral("the centre item did not open the chat"));
         }
         // A phone the run filled shows its conversation; a phone without history shows none.
         (void)tour.waitFor([&] {
           const auto chat = shownChat(tour);
           return chat && !chat->dataSource().empty();
         }, 10);
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("composer"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed) return Outcome::Failed;
         const auto tabs = tabBarController(tour);
         const auto drawer = KRDrawerManager::shareManager();
         if (!tabs || drawer->viewControllers().empty()) return Outcome::Skipped;
         if (tabs->selectedIndex() != 0 && tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         // The feed's bar button writes a note.
         const auto feed = std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
         const auto& left = feed ? feed->navigationBar()->leftViews() : std::vector<ui::View::Ptr>{};
         if (left.empty()) return Outcome::Skipped;
         tour.tap(left.front());
         if (!tour.waitFor([&] { return presentedIs<KRCreateNoteViewController>(tour); })) {
           return tour.fail(QStringLiteral("the feed's button did not open the composer"));
         }
         tour.settle();
         const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
         const auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
         if (composer->textView()) {
           tour.tap(composer->textView());
           (void)tour.type(QStringLiteral("今天一起去看海"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("album-picker"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed) return Outcome::Failed;
         // The picture entrance, as the album's upload button opens it.
         KRDrawerManager::shareManager()->openCreationUIWithType(2, {});
         if (!tour.waitFor([&] { return std::dynamic_pointer_cast<KRAssetsPickerController>(presentedOverMain(tour)) != nullptr; })) {
           return tour.fail(QStringLiteral("the picture entrance did not open the album picker"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // Writing notes: the drafts box on the settings tab (holding the draft the tour saves first), then a
      // composer with text, an emoticon and two photos, and its emoticon keyboard.
      {QStringLiteral("drafts"), [](Tour& tour) { return notesStop(tour, NotesStop::Drafts); }},
      {QStringLiteral("composer-pictures"), [](Tour& tour) { return notesStop(tour, NotesStop::Pictures); }},
      {QStringLiteral("emoticons"), [](Tour& tour) { return notesStop(tour, NotesStop::Emoticons); }},
      // A clip for a note: the composer's camera button opens the recorder, whose album button shows the phone's
      // clips; the clip picked comes back into the composer, and a touch on it plays it full screen with no way
      // back but a touch.
      {QStringLiteral("album-picker-clip"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto composer = openComposer(tour);
         if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
         tour.tap(composer->controlBar()->cameraButton());
         std::shared_ptr<KRVideoRecordViewController> recorder;
         if (!tour.waitFor([&] {
               const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(composer->presentedViewController());
               recorder = nav ? std::dynamic_pointer_cast<KRVideoRecordViewController>(nav->topViewController()) : nullptr;
               return recorder != nullptr;
             })) {
           return tour.fail(QStringLiteral("the composer's camera button did not open the recorder"));
         }
         tour.settle();
         // A first visit shows a guide over the album button, which any touch takes away.
         if (recorder->guideView() && recorder->guideView()->superview()) {
           tour.tapAt({20, 300});
           tour.settle(0.5);
         }
         tour.tap(recorder->localVideoButton());
         std::shared_ptr<KRImagePickerViewController> picker;
         if (!tour.waitFor([&] {
               picker = topScreen<KRImagePickerViewController>();
               return picker && !picker->itemButtons().empty();
             })) {
           return tour.fail(QStringLiteral("the recorder's album button did not show the phone's clip"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("composer-video"),
       [](Tour& tour) {
         const auto picker = topScreen<KRImagePickerViewController>();
         if (!picker || picker->itemButtons().empty()) return Outcome::Skipped;
         tour.tap(picker->itemButtons().front());
         std::shared_ptr<KRCreateNoteViewController> composer;
         if (!tour.waitFor([&] {
               const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
               composer = nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
               return composer && !composer->presentedViewController() && composer->videoView()->videoPath().has_value();
             }, 60)) {
           return tour.fail(QStringLiteral("the picked clip did not come back into the composer"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("composer-video-playing"),
       [](Tour& tour) {
         const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
         const auto composer = nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
         if (!composer || !composer->videoView()->videoPath()) return Outcome::Skipped;
         tour.tap(composer->videoView());
         std::shared_ptr<KRVideoPlayerController> player;
         if (!tour.waitFor([&] {
               player = std::dynamic_pointer_cast<KRVideoPlayerController>(composer->presentedViewController());
               return player && player->playbackState() == KRVideoPlayerPlaybackState::Playing;
             })) {
           return tour.fail(QStringLiteral("a touch on the composer's clip did not play it"));
         }
         if (!player->hideBackButton()) return tour.fail(QStringLiteral("the composer's player shows a back button"));
         tour.settle(1.0);
         return Outcome::Reached;
       }},
      {QStringLiteral("back"),
       [](Tour& tour) {
         // The composer's full-screen player has no bar: the tour closes it as its touch would.
         const auto tabs = tabBarController(tour);
         const auto nav = tabs ? std::dynamic_pointer_cast<ui::NavigationController>(tabs->presentedViewController()) : nullptr;
         const auto composer = nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
         if (const auto player = composer ? composer->presentedViewController() : nullptr) {
           player->dismissViewControllerAnimated(false);
           if (!tour.waitFor([&] { return !composer->presentedViewController(); })) {
             return tour.fail(QStringLiteral("the composer's player did not close"));
           }
           tour.settle();
         }
         return backToMain(tour);
       }},
      // The feed's notes: a note's detail with its comments, then a saved chat, each opened with a finger.
      {QStringLiteral("note-detail"), [](Tour& tour) { return feedNoteStop(tour, false); }},
      {QStringLiteral("chat-record"), [](Tour& tour) { return feedNoteStop(tour, true); }},
      // The feed's notes with nine pictures and with a clip, each scrolled into the middle once drawn.
      {QStringLiteral("feed-pictures"), [](Tour& tour) { return feedKindStop(tour, KRNoteResourceTypeMultiImage); }},
      {QStringLiteral("feed-video"), [](Tour& tour) { return feedKindStop(tour, KRNoteResourceTypeVideo); }},
      // The community tab: the groves page, a grove, a search in it and its rank list.
      {QStringLiteral("community-groves"),
       [](Tour& tour) {
         if (tabStop(tour, 1) == Outcome::Failed) return Outcome::Failed;
         const auto root = communityTab(tour, false).root;
         if (!root) return Outcome::Skipped;
         if (!tour.waitFor([&] { return root->tableView()->numberOfRowsInSection(0) > 1; })) {
           return tour.fail(QStringLiteral("the groves page shows no grove"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-grove"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         if (!tab.root) return Outcome::Skipped;
         if (!openFirstGrove(tour, tab, true)) return Outcome::Failed;
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-search"),
       [](Tour& tour) {
         const auto grove = communityTab(tour, false).top<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         // The first touch takes the plant guide away.
         if (tour.find<ui::SpotlightOverlay>()) tour.tapAt({20, 400});
         tour.settle(0.5);
         const auto& list = grove->tableView1();
         list->setContentOffset({0, OMMainViewController::kTopOffset}, false);
         tour.settle(0.5);
         const auto& bar = grove->search()->searchController()->searchBar();
         tour.tap(bar);
         tour.settle(0.5);
         if (!tour.type(QStringLiteral("的"))) return tour.fail(QStringLiteral("the search bar took no text"));
         // The keyboard's search key.
         grove->search()->searchBarSearchButtonClicked(*bar);
         if (!tour.waitFor([&] { return !grove->search()->groveSearchDataSource()->treeModels().empty(); })) {
           return tour.fail(QStringLiteral("the search found nothing"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-rank"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         const auto& nav = tab.nav;
         const auto grove = tab.top<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         grove->search()->searchController()->setActive(false, false);
         tour.settle(0.5);
         const auto profile =
             std::dynamic_pointer_cast<OMGroveProfileCell>(grove->tableView1()->cellForRowAtIndexPath({0, 0}));
         if (!profile) return tour.fail(QStringLiteral("the grove's profile row is not on screen"));
         profile->rankBtnClicked();
         std::shared_ptr<OMRankListViewController> rank;
         if (!tour.waitFor([&] {
               rank = std::dynamic_pointer_cast<OMRankListViewController>(nav->topViewController());
               return rank && !rank->rankInfos().empty();
             })) {
           return tour.fail(QStringLiteral("the rank list did not open with its rows"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("settings-personalisation"),
       [](Tour& tour) { return settingsStop<KRIndividuationViewController>(tour, 0, 2); }},
      {QStringLiteral("settings-profile"), [](Tour& tour) { return settingsStop<KRProfileViewController>(tour, 0, 1); }},
      {QStringLiteral("settings-feedback"),
       [](Tour& tour) { return settingsStop<KRFeedBackViewController>(tour, 1, 1); }},
      {QStringLiteral("settings-about"), [](Tour& tour) { return settingsStop<KRAboutViewController>(tour, 2, 1); }},
      // The help row: the service's help page in the in-app browser, titled "使用帮助".
      {QStringLiteral("settings-help"),
       [](Tour& tour) {
         const auto outcome = settingsStop<KRQuestionViewController>(tour, 1, 0);
         if (outcome != Outcome::Reached) return outcome;
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         const auto help = std::dynamic_pointer_cast<KRQuestionViewController>(
             std::dynamic_pointer_cast<ui::NavigationController>(tabs[3])->topViewController());
         if (!waitForWebPage(tour, *help->webView())) return tour.fail(QStringLiteral("the help page was not drawn"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("showoff"),
       [](Tour& tour) {
         // A tap on the feed cover's photo opens the show-off page. The settings page left open hides the tab
         // bar, so its tab goes back to its root first.
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         if (tabs.size() > 3) {
           if (const auto settings = std::dynamic_pointer_cast<ui::NavigationController>(tabs[3])) {
             settings->popToRootViewControllerAnimated(false);
             tour.settle();
           }
         }
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto nav = tabs.empty() ? nullptr : std::dynamic_pointer_cast<ui::NavigationController>(tabs.front());
         if (!nav) return Outcome::Skipped;
         const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
         const auto cover = feed ? UIScrollView_KRScrollCover::coverView(*feed->tableView()) : nullptr;
         if (!cover) return Outcome::Skipped;
         feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
         tour.settle();
         const auto photo = cover->imageView();
         tour.tapAt(photo->convertPointToView(photo->bounds().center(), nullptr));
         std::shared_ptr<KRShowOffViewController> page;
         // Shown with the couple's statistics, so no request is left open when the tour ends.
         if (!tour.waitFor([&] {
               page = std::dynamic_pointer_cast<KRShowOffViewController>(nav->topViewController());
               return page && page->stats() != nullptr;
             })) {
           return tour.fail(QStringLiteral("the show-off page is not shown with its statistics"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      // The mall page in the in-app browser, on the discover tab's stack, once the engine drew it.
      {QStringLiteral("mall"),
       [](Tour& tour) {
         if (tabStop(tour, 2) == Outcome::Failed) return Outcome::Failed;
         const auto drawer = KRDrawerManager::shareManager();
         const auto nav = drawer->viewControllers().size() > 2
                              ? std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers()[2])
                              : nullptr;
         if (!nav || !ui::hasWebEngine()) return Outcome::Skipped;
         const auto mall = std::make_shared<KRBookViewController>();
         nav->pushViewController(mall, false);
         if (!tour.waitFor([&] { return !mall->webView()->isLoading() && mall->webView()->frameCount() > 0 &&
                                       mall->title() == QStringLiteral("晴川商城"); }, 30)) {
           return tour.fail(QStringLiteral("the mall page was not drawn"));
         }
         if (!waitForWebPictures(tour, *mall->webView())) {
           return tour.fail(QStringLiteral("the mall page's product picture was not drawn"));
         }
         return Outcome::Reached;
       }},
      // The lock as the personalisation screen sets it: the first code typed halfway.
      {QStringLiteral("lock"),
       [](Tour& tour) {
         const auto drawer = KRDrawerManager::shareManager();
         const auto nav = drawer->viewControllers().size() > 2
                              ? std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers()[2])
                              : nullptr;
         if (!nav) return Outcome::Skipped;
         const auto lock = std::make_shared<KRPasscodeViewController>(KRPasscodeActionSet);
         nav->pushViewController(lock, false);
         tour.settle();
         (void)tour.type(QStringLiteral("12"));
         tour.settle();
         return lock->shownDots() == 2 ? Outcome::Reached : tour.fail(QStringLiteral("the lock took no digits"));
       }},
      // Last, over the feed: a QR note read by the scanner.
      {QStringLiteral("qr-note"), [](Tour& tour) { return notesStop(tour, NotesStop::QRNote); }},
      // Memories, from the feed cover's shortcuts: the month, the folded week, the anniversaries, a search and the
      // album.
      {QStringLiteral("memories"),
       [](Tour& tour) {
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         if (const auto feed = feedNav()) (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto button = coverShortcut(tour, 0);
         if (!button) return Outcome::Skipped;
         tour.tap(button);
         if (!tour.waitFor([&] { return topOfFeed<KRAllMemoryViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the cover's shortcut did not open the memories"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      // The calendar's title drops the date panel over the window; the next stop cancels it.
      {QStringLiteral("calendar-date-panel"),
       [](Tour& tour) {
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all) return Outcome::Skipped;
         const auto& title = all->memoryViewController()->calendarPicker()->dateSelectLabel();
         if (!title) return Outcome::Skipped;
         tour.tap(title);
         if (!tour.waitFor([&] { return tour.find<KRDatePicker>() != nullptr; })) {
           return tour.fail(QStringLiteral("the calendar's title did not open the date panel"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("memories-folded"),
       [](Tour& tour) {
         if (const auto panel = tour.find<KRDatePicker>()) {
           tour.tap(panel->cancelButton());
           if (!tour.waitFor([&] { return tour.find<KRDatePicker>() == nullptr; })) {
             return tour.fail(QStringLiteral("the date panel's cancel did not close it"));
           }
           tour.settle();
         }
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all) return Outcome::Skipped;
         const auto& page = all->memoryViewController();
         const double y = page->cycleScrollView()->frame().midY();
         tour.swipe({187, y + 100}, {187, y - 150});
         if (!tour.waitFor([&] { return page->calendarPicker()->currentState() == KRCalendarPickerStateWeek; })) {
           return tour.fail(QStringLiteral("pulling up did not fold the calendar"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("anniversaries"),
       [](Tour& tour) {
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all || !all->titleView()) return Outcome::Skipped;
         const auto segments = all->titleView()->segmentControl();
         const auto b = segments->bounds();
         tour.tapAt(segments->convertPointToView({b.width() * 0.75, b.height() / 2}, nullptr));
         if (!tour.waitFor([&] { return all->selectedIndex() == 1; })) {
           return tour.fail(QStringLiteral("the segment did not switch to the anniversaries"));
         }
         // The list reads the store off the main thread: the couple's anniversaries, once read.
         const auto anniversaries = all->anniversaryViewController();
         if (anniversaries && !tour.waitFor([&] { return !anniversaries->favoriteDataSource()->favoriteModels().empty(); }, 10)) {
           return tour.fail(QStringLiteral("the anniversaries list stayed empty"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("memory-search"),
       [](Tour& tour) {
         const auto all = topOfFeed<KRAllMemoryViewController>();
         if (!all) return Outcome::Skipped;
         all->setSelectedIndex(0);
         all->search();
         if (!tour.waitFor([&] { return topOfFeed<KRMemorySearchViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the search did not open"));
         }
         tour.settle();
         const auto search = topOfFeed<KRMemorySearchViewController>();
         if (!tour.type(QStringLiteral("海"))) {
           tour.tap(search->searchBar());
           if (!tour.type(QStringLiteral("海"))) return tour.fail(QStringLiteral("the search bar took no text"));
         }
         if (!tour.waitFor([&] { return !search->resultArray().empty(); }, 10)) {
           return tour.fail(QStringLiteral("the search found no note"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("album"),
       [](Tour& tour) {
         const auto feed = feedNav();
         if (!feed) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto button = coverShortcut(tour, 2);
         if (!button) return Outcome::Skipped;
         tour.tap(button);
         std::shared_ptr<KRAlbumViewController> album;
         if (!tour.waitFor([&] {
               album = topOfFeed<KRAlbumViewController>();
               return album && !album->album().groups.empty();
             })) {
           return tour.fail(QStringLiteral("the cover's shortcut did not open the album with its photos"));
         }
         tour.settle(1.5);
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // The scanner's camera sees the service's demo video code and opens its result; then the composer's place
      // list at a fixed position.
      {QStringLiteral("qr-result"),
       [](Tour& tour) {
         // The scanner reads only while it is on screen: the feed's tab first.
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto feed = feedNav();
         const auto hosts = KRHttpClient::domainArray();
         if (!feed || hosts.isEmpty()) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         QImage paper(1080, 1920, QImage::Format_RGB32);
         paper.fill(QColor(120, 118, 110));
         {
           QPainter painter(&paper);
           painter.drawImage(QRectF(290, 700, 500, 500),
                             KRQRCode::imageWithText(QStringLiteral("http://%1/qr/demovideo/").arg(hosts.front()), 300));
         }
         KRCameraDevice::setPicture(paper);
         feed->pushViewController(std::make_shared<KRQRViewController>(), true);
         const bool shown = tour.waitFor([&] { return topOfFeed<KRQRResultViewController>() != nullptr; }, 20);
         KRCameraDevice::setPicture(QImage());
         if (!shown) return tour.fail(QStringLiteral("the scanned video code did not open its result"));
         tour.settle(1.0);
         return Outcome::Reached;
       }},
      {QStringLiteral("poi"),
       [](Tour& tour) {
         const auto feed = feedNav();
         if (!feed) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::AuthorizedWhenInUse);
         fnd::Location here;
         here.latitude = 39.9163;
         here.longitude = 116.3972;
         fnd::LocationManager::setFixedPosition(here);
         // Two spots where the phone is, in the map's coordinates as the location manager will ask for them.
         const auto mapped = KRLocationManager::convertCoordinate({here.latitude, here.longitude})
                                 .value_or(KRCoordinate2D{here.latitude, here.longitude});
         clients::MapSearch::setPlaces({{QStringLiteral("北京市"), QStringLiteral("北京市"), QStringLiteral("东城区"),
                                         QStringLiteral("东华门街道"), mapped.latitude, mapped.longitude,
                                         {{QStringLiteral("故宫博物院"), mapped.latitude, mapped.longitude, 0},
                                          {QStringLiteral("劳动人民文化宫"), mapped.latitude - 0.002, mapped.longitude, 0}}}});
         const auto composer = std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText));
         KRDrawerManager::shareManager()->presentComposer(composer, true);
         if (!tour.waitFor([&] { return presentedIs<KRCreateNoteViewController>(tour); })) {
           return tour.fail(QStringLiteral("the composer is not shown"));
         }
         tour.settle();
         const auto nav = composer->navigationController();
         tour.tap(composer->controlBar()->locationButton());
         if (!tour.waitFor([&] { return composer->located(); }, 20)) return tour.fail(QStringLiteral("no place was found"));
         tour.settle();
         tour.tap(composer->controlBar()->locationButton());
         std::shared_ptr<KRPoiViewController> list;
         if (!tour.waitFor([&] {
               list = nav ? std::dynamic_pointer_cast<KRPoiViewController>(nav->topViewController()) : nullptr;
               return list && list->rowCount() > 0;
             })) {
           return tour.fail(QStringLiteral("the place list is not shown"));
         }
         // The fix's report to the service ends before the tour does.
         (void)tour.waitFor([] { return !KRLocationManager::shareManager()->isReporting(); }, 10);
         tour.settle(1.0);
         return Outcome::Reached;
       }},
      // Date plans, from the cover's middle shortcut: this month's list (two plans made through the service when
      // the month has none), then the first plan's detail opened by a touch on its card.
      {QStringLiteral("date-list"),
       [](Tour& tour) {
         // The place list's composer is still over the main interface: closed unsaved, as the tour keeps nothing.
         if (const auto tabs = tabBarController(tour); tabs && tabs->presentedViewController()) {
           tabs->dismissViewControllerAnimated(false);
           if (!tour.waitFor([&] { return !tabs->presentedViewController(); })) {
             return tour.fail(QStringLiteral("the composer over the main interface did not close"));
           }
           tour.settle();
         }
         const auto feed = feedNav();
         const auto info = KRUserInfo::shareInfo();
         if (!feed || !info->me() || !info->lover()) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         // The answers may come after a failed wait: they write into shared state, never into this frame.
         const auto asked = std::make_shared<bool>(false);
         const auto empty = std::make_shared<bool>(false);
         KRHttpApi::apiDatingWithData({{QStringLiteral("lover_id"), info->lover()->id()},
                                       {QStringLiteral("date"), NSDate_Extension::getDateString(fnd::Date(fnd::Clock::now()))}},
                                      QStringLiteral("GET"))
             ->requestWithSuccess(
                 [asked, empty](const QJsonValue& data) {
                   *empty = data.toObject().value(QStringLiteral("datings")).toArray().isEmpty();
                   *asked = true;
                 },
                 [asked](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { *asked = true; });
         if (!tour.waitFor([&] { return *asked; })) return tour.fail(QStringLiteral("the date plans were not read"));
         const double now = fnd::Clock::now();
         const struct {
           double time;
           const char* theme;
           QString address;
           QString remark;
         } plans[] = {{now - 3600, "1,2", QStringLiteral("湖边的咖啡馆"), QStringLiteral("亲爱的，约吧!")},
                      {now + 1800, "5", QStringLiteral("西湖"), QStringLiteral("一起去看日落")}};
         const auto made = std::make_shared<int>(0);
         const int wanted = *empty ? 2 : 0;
         for (const auto& plan : plans) {
           if (wanted == 0) break;
           KRHttpApi::apiDatingWithData({{QStringLiteral("user_id"), info->me()->id()},
                                         {QStringLiteral("theme"), QString::fromLatin1(plan.theme)},
                                         {QStringLiteral("dating_time"), qint64(plan.time)},
                                         {QStringLiteral("address"), plan.address},
                                         {QStringLiteral("remark"), plan.remark}},
                                        QStringLiteral("POST"))
               ->requestWithSuccess([made](const QJsonValue&) { ++*made; },
                                    [made](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { ++*made; });
         }
         if (!tour.waitFor([&] { return *made == wanted; })) {
           return tour.fail(QStringLiteral("the date plans were not made"));
         }
         const auto button = coverShortcut(tour, 1);
         if (!button) return Outcome::Skipped;
         tour.tap(button);
         std::shared_ptr<KRDatingViewController> list;
         if (!tour.waitFor([&] {
               list = topOfFeed<KRDatingViewController>();
               return list && !list->datings().empty() && !list->dateTitle()->isHidden();
             })) {
           return tour.fail(QStringLiteral("the cover's shortcut did not show the date plans"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("date-detail"),
       [](Tour& tour) {
         const auto list = topOfFeed<KRDatingViewController>();
         if (!list || list->datings().empty()) return Outcome::Skipped;
         const auto& table = list->tableView();
         tour.window()->layoutIfNeeded();
         const ui::Rect r = table->rectForRowAtIndexPath({0, 0});
         tour.tapAt(table->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + 60}, nullptr));
         if (!tour.waitFor([&] { return topOfFeed<KRDatingDetailViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("touching a date did not open its detail"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // A passed date with its words and pictures: this month's list, or the month before it.
      {QStringLiteral("date-detail-pictures"),
       [](Tour& tour) {
         const auto nav = feedNav();
         std::shared_ptr<KRDatingViewController> list;
         for (const auto& screen : nav ? nav->viewControllers() : std::vector<ui::ViewController::Ptr>{}) {
           if (auto l = std::dynamic_pointer_cast<KRDatingViewController>(screen)) list = l;
         }
         if (!list) return Outcome::Skipped;
         (void)nav->popToViewController(list, false);
         tour.settle();
         const auto withPictures = [&] {
           for (int i = 0; i < static_cast<int>(list->datings().size()); ++i) {
             if (!list->datings()[std::size_t(i)]->images().empty()) return i;
           }
           return -1;
         };
         for (int back = 0; back < 2 && withPictures() < 0 && list->prev(); ++back) {
           const auto month = list->date();
           tour.tap(list->prevTitle());
           if (!tour.waitFor([&] { return list->date() != month && !list->dateTitle()->isHidden(); })) {
             return tour.fail(QStringLiteral("the date list did not turn to the month before"));
           }
           tour.settle(0.5);
         }
         const int row = withPictures();
         if (row < 0) return tour.fail(QStringLiteral("no date with pictures in this month or the two before"));
         const auto& table = list->tableView();
         table->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Top, false);
         tour.settle(0.5);
         tour.window()->layoutIfNeeded();
         const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
         tour.tapAt(table->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + 60}, nullptr));
         if (!tour.waitFor([&] { return topOfFeed<KRDatingDetailViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("touching the date did not open its detail"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // The community user's own pages: the notification centre and the profile from the tab root's bar, then
      // planting from a grove's plant button (with a title typed), each closed again.
      {QStringLiteral("community-notifications"),
       [](Tour& tour) {
         if (tabStop(tour, 1) == Outcome::Failed) return Outcome::Failed;
         const auto tab = communityTab(tour, true);
         const auto& nav = tab.nav;
         const auto& root = tab.root;
         if (!root) return Outcome::Skipped;
         OMUserInfo::refreshInfoFromNetWork();
         if (!tour.waitFor([] { return OMUserInfo::shareInfo()->isValidity(); })) {
           return tour.fail(QStringLiteral("the demo partner has no community user"));
         }
         // The community's messages are fetched once its user is known: the demo's replies reach the store.
         const auto messages = KRMessageCenter::shareCenter();
         messages->fetchOMMessages();
         (void)tour.waitFor([&] { return messages->getOMMessageCount() > 0 && !messages->isFetchingOMMessages(); }, 5);
         root->messageCenterClicked();
         if (!tour.waitFor([&] { return std::dynamic_pointer_cast<OMNotificationCenterViewController>(nav->topViewController()) != nullptr; })) {
           return tour.fail(QStringLiteral("the message button did not open the notification centre"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // A reply in the notification centre opens its bud, ready to answer it.
      {QStringLiteral("community-bud"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         const auto centre = tab.top<OMNotificationCenterViewController>();
         if (!centre) return Outcome::Skipped;
         const auto& table = centre->tableView();
         if (table->numberOfSections() == 0 || table->numberOfRowsInSection(0) == 0) {
           return tour.fail(QStringLiteral("the notification centre lists no reply"));
         }
         tour.tap(table->cellForRowAtIndexPath({0, 0}));
         std::shared_ptr<OMBudViewController> bud;
         if (!tour.waitFor([&] {
               bud = tab.top<OMBudViewController>();
               return bud && bud->bud() && bud->budInfo();
             })) {
           return tour.fail(QStringLiteral("the reply did not open its bud"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("community-profile"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, true);
         const auto& nav = tab.nav;
         const auto& root = tab.root;
         if (!root) return Outcome::Skipped;
         root->coverUserClicked();
         std::shared_ptr<OMProfileViewController> profile;
         if (!tour.waitFor([&] {
               profile = std::dynamic_pointer_cast<OMProfileViewController>(nav->topViewController());
               return profile && OMUserInfo::shareInfo()->stats() != nullptr;
             })) {
           return tour.fail(QStringLiteral("the avatar button did not open the profile with its counts"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-plant"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, true);
         if (!tab.root) return Outcome::Skipped;
         const auto grove = openFirstGrove(tour, tab, false);
         if (!grove) return Outcome::Failed;
         tour.settle(0.5);
         if (tour.find<ui::SpotlightOverlay>()) tour.tapAt({20, 400});
         tour.settle(0.5);
         grove->plantTree();
         std::shared_ptr<OMCreateViewController> plant;
         if (!tour.waitFor([&] {
               const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(grove->presentedViewController());
               plant = presented ? std::dynamic_pointer_cast<OMCreateViewController>(presented->topViewController()) : nullptr;
               return plant && plant->textField()->isFirstResponder();
             })) {
           return tour.fail(QStringLiteral("the plant button did not open planting with the title's keyboard"));
         }
         if (!tour.type(QStringLiteral("林中新种的一棵树"))) return tour.fail(QStringLiteral("the title took no text"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("community-back"),
       [](Tour& tour) {
         const auto tab = communityTab(tour, false);
         const auto& nav = tab.nav;
         const auto grove = tab.top<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         grove->dismissViewControllerAnimated(false);
         (void)nav->popToRootViewControllerAnimated(false);
         tour.settle();
         return Outcome::Reached;
       }},
      // The community's conversation: a tree with its buds, opened by a finger from its grove, then a reply
      // being written in its bar.
      {QStringLiteral("community-tree"),
       [](Tour& tour) {
         // The album stays open on the feed's tab; the community tab is chosen without leaving it.
         const auto tabs = tabBarController(tour);
         if (!tabs) return tour.fail(QStringLiteral("the main interface is not shown"));
         tabs->setSelectedIndex(1);
         tour.settle();
         const auto tab = communityTab(tour, false);
         const auto& nav = tab.nav;
         if (!nav) return Outcome::Skipped;
         std::shared_ptr<OMGroveViewController> grove;
         for (const auto& screen : nav->viewControllers()) {
           if (auto g = std::dynamic_pointer_cast<OMGroveViewController>(screen)) grove = g;
         }
         if (grove) {
           (void)nav->popToViewController(grove, false);
           tour.settle();
         } else {
           // The tab was taken back to its root meanwhile: its first grove row opens the grove again.
           grove = openFirstGrove(tour, tab, true);
           if (!grove) return Outcome::Failed;
           tour.settle();
         }
         const auto& source = grove->groveNormalDataSource();
         const int bells = int(source->bellModels().size());
         int row = -1;
         for (std::size_t i = 0; i < source->treeModels().size(); ++i) {
           const auto tree = OMListSupport::treeOf(source->treeModels()[i]);
           if (tree && fnd::integerValueOf(tree->comments_count()) > 0) {
             row = 1 + bells + int(i);
             break;
           }
         }
         // Any tree will do when none of the grove's has buds yet.
         if (row < 0 && !source->treeModels().empty()) row = 1 + bells;
         if (row < 0) return tour.fail(QStringLiteral("the grove lists no tree"));
         const auto& list = grove->tableView1();
         list->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
         tour.settle(0.5);
         tour.tap(list->cellForRowAtIndexPath({row, 0}));
         std::shared_ptr<OMTreeViewController> tree;
         if (!tour.waitFor([&] {
               tree = std::dynamic_pointer_cast<OMTreeViewController>(nav->topViewController());
               return tree && tree->treeLayoutInfo() != nullptr;
             })) {
           return tour.fail(QStringLiteral("the tree did not open"));
         }
         (void)tour.waitFor([&] { return !tree->budModels().empty(); }, 3);
         tour.settle(1.5);
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      {QStringLiteral("community-reply"),
       [](Tour& tour) {
         const auto tree = communityTab(tour, false).top<OMTreeViewController>();
         if (!tree) return Outcome::Skipped;
         tour.tap(tree->inputToolbar()->textView());
         tour.settle(0.5);
         if (!tour.type(QStringLiteral("一起去看海吧"))) return tour.fail(QStringLiteral("the reply bar took no text"));
         tour.settle();
         return Outcome::Reached;
       }},
      // Links handed to the application: a grove's opens the grove with its trees, a tree's (the grove's tree
      // with pictures) opens the tree, and a web address opens the in-app browser.
      {QStringLiteral("link-grove"),
       [](Tour& tour) {
         return linkStop<OMGroveViewController>(tour, QStringLiteral("omeladao://open?block_id=3"),
                                                [](OMGroveViewController& grove) {
                                                  return !grove.groveNormalDataSource()->treeModels().empty();
                                                });
       }},
      {QStringLiteral("link-tree"),
       [](Tour& tour) {
         const auto grove = topScreen<OMGroveViewController>();
         if (!grove) return Outcome::Skipped;
         QString id;
         for (const auto& card : grove->groveNormalDataSource()->treeModels()) {
           const auto tree = OMListSupport::treeOf(card);
           if (tree && !tree->resource().empty() && id.isEmpty()) {
             id = NSString_Extension::decimalID(tree->id()).value_or(QString());
           }
         }
         if (id.isEmpty()) return tour.fail(QStringLiteral("the grove lists no tree with pictures"));
         return linkStop<OMTreeViewController>(tour, QStringLiteral("omeladao://open?post_id=") + id,
                                               [](OMTreeViewController& tree) { return tree.treeLayoutInfo() != nullptr; });
       }},
      {QStringLiteral("link-web"),
       [](Tour& tour) {
         const QString host = KRAppConfiguration::string(QStringLiteral("settings"), QStringLiteral("web_host"));
         if (host.isEmpty()) return Outcome::Skipped;
         if (!Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("http://%1/qa.html").arg(host)))) {
           return tour.fail(QStringLiteral("the web link was not taken"));
         }
         std::shared_ptr<KRWebViewController> page;
         if (!tour.waitFor([&] { return (page = topScreen<KRWebViewController>()) != nullptr; })) {
           return tour.fail(QStringLiteral("the web link did not open the in-app browser"));
         }
         if (!waitForWebPage(tour, *page->webView())) return tour.fail(QStringLiteral("the linked page was not drawn"));
         tour.settle();
         return Outcome::Reached;
       }},
      // The notification centre from the feed's message button, then the daily companion page from the discover
      // tab's row, each once its request has answered.
      {QStringLiteral("message-centre"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto nav = feedNav();
         if (!nav) return Outcome::Skipped;
         (void)nav->popToRootViewControllerAnimated(false);
         tour.settle();
         // A touch on the message button, which the bar lays out again once the album has been popped.
         const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
         if (!feed) return Outcome::Skipped;
         const auto& right = nav->navigationBar()->rightViews();
         if (right.empty()) return tour.fail(QStringLiteral("the feed's bar shows no message button"));
         tour.tap(right.front());
         if (!tour.waitFor([&] {
               const auto centre = std::dynamic_pointer_cast<KRMessageCenterViewController>(nav->topViewController());
               const auto pull = centre ? ui::PullToRefreshView::pullToRefreshViewOf(*centre->tableView()) : nullptr;
               return pull && !pull->isRefreshing();
             })) {
           const bool shown = std::dynamic_pointer_cast<KRMessageCenterViewController>(nav->topViewController()) != nullptr;
           return tour.fail(shown ? QStringLiteral("the notification centre's first pull did not end")
                                  : QStringLiteral("the message button did not open the notification centre"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("discover-companion"),
       [](Tour& tour) {
         if (tabStop(tour, 2) == Outcome::Failed) return Outcome::Failed;
         const auto& tabs = KRDrawerManager::shareManager()->viewControllers();
         const auto nav = tabs.size() > 2 ? std::dynamic_pointer_cast<ui::NavigationController>(tabs[2]) : nullptr;
         if (!nav) return Outcome::Skipped;
         (void)nav->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto discover = std::dynamic_pointer_cast<KRDiscoverViewController>(nav->topViewController());
         const auto row = discover ? discover->tableView()->cellForRowAtIndexPath({1, 0}) : nullptr;
         if (!row) return Outcome::Skipped;
         tour.tap(row);
         if (!tour.waitFor([&] {
               const auto page = std::dynamic_pointer_cast<KRSunshineBoyViewController>(nav->topViewController());
               return page && page->loadEnded() && page->weather();
             })) {
           return tour.fail(QStringLiteral("the companion row did not open the page with its weather"));
         }
         tour.settle(1.5);
         // The films' posters.
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // The chat with a conversation of every kind of message and an invitation, written into this phone's
      // message store as if it had come and gone earlier, then opened by the centre item.
      {QStringLiteral("chat-conversation"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed) return Outcome::Failed;
         const auto client = clients::IMClient::sharedClient();
         if (!tour.waitFor([&] { return client->messageStore() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the chat never signed in"));
         }
         const auto info = KRUserInfo::shareInfo();
         const QString me = info->me() ? NSString_Extension::decimalID(info->me()->id()).value_or(QString()) : QString();
         const QString her = info->other() ? NSString_Extension::decimalID(info->other()->id()).value_or(QString()) : QString();
         if (me.isEmpty() || her.isEmpty()) return tour.fail(QStringLiteral("no couple for the chat"));
         const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/tour");
         QDir().mkpath(folder);
         const auto photo = [&](const QString& name, QColor sky, QColor hill, int w, int h) {
           QImage image(w, h, QImage::Format_RGB32);
           image.fill(sky);
           QPainter p(&image);
           p.setRenderHint(QPainter::Antialiasing);
           p.setBrush(hill);
           p.setPen(Qt::NoPen);
           p.drawEllipse(QRectF(-w * 0.2, h * 0.55, w * 1.4, h * 0.9));
           p.end();
           const QString path = folder + QLatin1Char('/') + name;
           image.save(path, "JPG");
           return path;
         };
         const qint64 start = static_cast<qint64>(fnd::Clock::now() * 1000) - 3'600'000;
         int n = 0;
         const auto add = [&](bool mine, const std::shared_ptr<clients::IMMessageBody>& body,
                              const std::optional<QJsonObject>& ext = std::nullopt,
                              clients::IMDeliveryState state = clients::IMDeliveryState::Delivered) {
           auto m = std::make_shared<clients::IMMessage>(mine ? her : me, clients::IMMessage::Bodies{body});
           m->setMessageId(QStringLiteral("%1_tour%2").arg(start).arg(++n));
           m->setFrom(mine ? me : her);
           m->setTo(mine ? her : me);
           m->setConversationChatter(her);
           m->setTimestamp(start + n * 20'000);
           m->setIsRead(true);
           m->setDeliveryState(state);
           if (ext) m->setExt(*ext);
           (void)client->messageStore()->insert(*m);  // already there from an earlier run: kept
         };
         const auto text = [](const QString& t) { return std::make_shared<clients::IMTextMessageBody>(t); };
         auto sunset = std::make_shared<clients::IMImageMessageBody>();
         sunset->setLocalPath(photo(QStringLiteral("sunset.jpg"), QColor(0xFF, 0xC3, 0x8F), QColor(0x79, 0x55, 0x48), 188, 250));
         sunset->setThumbnailLocalPath(sunset->localPath());
         sunset->setSize({300, 400});
         sunset->setThumbnailSize({188, 250});
         sunset->setThumbnailDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
         add(false, sunset);
         auto video = std::make_shared<clients::IMVideoMessageBody>();
         video->setThumbnailLocalPath(photo(QStringLiteral("lake.jpg"), QColor(0x30, 0x3F, 0x9F), QColor(0x9F, 0xA8, 0xDA), 250, 250));
         video->setSize({480, 480});
         video->setDuration(9);
         add(true, video);
         auto voice = std::make_shared<clients::IMVoiceMessageBody>();
         voice->setDuration(8);
         add(true, voice, QJsonObject{{"isPlayed", true}});
         auto place = std::make_shared<clients::IMLocationMessageBody>();
         place->setAddress(QStringLiteral("湖滨路 18 号"));
         place->setLatitude(30.25);
         place->setLongitude(120.16);
         add(false, place);
         add(false, text(QString()),
             QJsonObject{{"type", 1}, {"content", QJsonObject{{"package", "bunny"}, {"name", "1"}, {"desc", "害羞"}}}});
         add(false, text(QStringLiteral("早安[/微笑] 今天去 www.korrin.example 看看?")));
         add(true, text(QStringLiteral("好呀, 下午三点见")));
         add(true, text(QStringLiteral("这条没发出去")), std::nullopt, clients::IMDeliveryState::Failed);
         const auto invitation = [&](int status) {
           return QJsonObject{{"type", 2},
                              {"content", QJsonObject{{"theme", "1,3"},
                                                      {"time", qint64(std::floor(fnd::Clock::now())) + 86400},
                                                      {"place", "湖边的小咖啡馆"},
                                                      {"content", "带上相机"},
                                                      {"status", status}}}};
         };
         add(true, text(QString()), invitation(2));
         add(false, text(QString()), invitation(1));
         // A page pushed on the current tab hides the tab bar: back to the feed's root first.
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         if (const auto feed = feedNav()) (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto tabs = tabBarController(tour);
         const auto centre = tabs ? tabs->centerItem() : nullptr;
         if (!centre || centre->isHidden()) return tour.fail(QStringLiteral("no centre item to open the chat"));
         tour.tap(centre);
         std::shared_ptr<KRChatViewController> chat;
         if (!tour.waitFor([&] {
               const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
               chat = nav ? std::dynamic_pointer_cast<KRChatViewController>(nav->topViewController()) : nullptr;
               return chat && chat->dataSource().size() >= 10;
             })) {
           return tour.fail(QStringLiteral("the chat did not show the conversation (%1 rows)")
                                .arg(chat ? int(chat->dataSource().size()) : -1));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      // A system notice that the push service delivers while the application is open: its alert, then the page
      // its "去看看" opens a second later.
      {QStringLiteral("notice"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed || tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const QString host = KRAppConfiguration::string(QStringLiteral("settings"), QStringLiteral("web_host"));
         if (host.isEmpty()) return Outcome::Skipped;
         fnd::Application::sharedApplication()->receiveRemoteNotification(
             {{QStringLiteral("t"), 10},
              {QStringLiteral("c"), QStringLiteral("今晚十点到十一点系统维护,期间可能无法发送纪念")},
              {QStringLiteral("url"), QStringLiteral("http://%1/qa.html").arg(host)}});
         if (!tour.waitFor([] { return !ui::AlertView::visibleAlerts().empty(); })) {
           return tour.fail(QStringLiteral("the notice showed no alert"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("notice-page"),
       [](Tour& tour) {
         const auto alerts = ui::AlertView::visibleAlerts();
         if (alerts.empty()) return Outcome::Skipped;
         std::shared_ptr<ui::Button> look;
         std::vector<ui::View::Ptr> views{alerts.back()};
         while (!views.empty() && !look) {
           const auto view = views.back();
           views.pop_back();
           if (const auto button = std::dynamic_pointer_cast<ui::Button>(view);
               button && button->titleForState(ui::ControlStateNormal) == QStringLiteral("去看看")) {
             look = button;
           }
           for (const auto& sub : view->subviews()) views.push_back(sub);
         }
         if (!look) return tour.fail(QStringLiteral("the notice has no \"去看看\""));
         tour.tap(look);
         const auto nav = feedNav();
         if (!tour.waitFor([&] { return nav && std::dynamic_pointer_cast<KRWebViewController>(nav->topViewController()); })) {
           return tour.fail(QStringLiteral("\"去看看\" did not open the notice's page"));
         }
         const auto page = std::dynamic_pointer_cast<KRWebViewController>(nav->topViewController());
         if (ui::hasWebEngine()) {
           (void)tour.waitFor([&] { return !page->webView()->isLoading() && page->webView()->frameCount() > 0; }, 30);
         }
         tour.settle();
         return Outcome::Reached;
       }},
  };
}

int Tour::run() {
  QDir().mkpath(folder_);
  QTextStream out(stdout);
  QTextStream err(stderr);
  startedAt_ = QDateTime::currentSecsSinceEpoch();
  lastTurn_ = realNow();
  settle();
  int number = 0;
  for (const Stop& stop : stops()) {
    failure_.clear();
    const Outcome outcome = stop.go(*this);
    if (outcome == Outcome::Failed) {
      err << "tour: stop \"" << stop.name << "\" failed: " << failure_ << Qt::endl;
      return 1;
    }
    if (outcome == Outcome::Skipped) {
      out << "tour: " << stop.name << " skipped" << Qt::endl;
      continue;
    }
    // The screen as it settled shows all its text whole.
    if (const auto cuts = ui::TextFit::check(*window()); !cuts.empty()) {
      err << "tour: stop \"" << stop.name << "\" shows text cut:\n" << ui::TextFit::describe(cuts) << Qt::endl;
      return 1;
    }
    const QString path = QDir(folder_).filePath(QStringLiteral("%1-%2.png").arg(++number, 2, 10, QLatin1Char('0')).arg(stop.name));
    if (!window()->renderImage().save(path, "PNG")) {
      err << "tour: cannot write " << path << Qt::endl;
      return 1;
    }
    out << "tour: " << stop.name << " " << path << Qt::endl;
  }
  out << "tour: done" << Qt::endl;
  return 0;
}

Tour::Outcome Tour::fail(const QString& why) {
  failure_ = why;
  return Outcome::Failed;
}

void Tour::settle(double seconds) {
  auto& loop = fnd::RunLoop::main();
  for (double spent = 0; spent < seconds; spent += kStep) {
    QCoreApplication::processEvents();
    loop.drain();
    loop.advance(kStep);
  }
  QCoreApplication::processEvents();
  loop.drain();
  lastTurn_ = realNow();
}

bool Tour::waitFor(const std::function<bool()>& condition, double realSeconds) {
  auto& loop = fnd::RunLoop::main();
  const double deadline = realNow() + realSeconds;
  for (;;) {
    QCoreApplication::processEvents();
    loop.drain();
    if (condition()) return true;
    const double now = realNow();
    if (now > deadline) return false;
    // Virtual time keeps pace with real time while the tour waits, so the services' time-outs mean what
    // they say.
    loop.advance(std::min(now - lastTurn_, kStep));
    lastTurn_ = now;
    QThread::usleep(500);
  }
}

void Tour::tapAt(const ui::Point& p) {
  auto& delivery = ui::TouchDelivery::forWindow(window());
  delivery.touchBegan(0, p);
  settle(kStep);
  delivery.touchEnded(0, p);
  settle(kStep);
}

void Tour::tap(const ui::View::Ptr& view) {
  if (!view) return;
  window()->layoutIfNeeded();
  tapAt(view->convertPointToView(view->bounds().center(), nullptr));
}

void Tour::swipe(const ui::Point& from, const ui::Point& to) {
  auto& delivery = ui::TouchDelivery::forWindow(window());
  constexpr int kMoves = 4;
  delivery.touchBegan(0, from);
  for (int i = 1; i <= kMoves; ++i) {
    fnd::RunLoop::main().advance(0.1 / kMoves);
    const double f = double(i) / kMoves;
    delivery.touchMoved(0, {from.x + (to.x - from.x) * f, from.y + (to.y - from.y) * f});
  }
  delivery.touchEnded(0, to);
  settle(0.5);
}

bool Tour::type(const QString& text) {
  auto* input = dynamic_cast<ui::TextInput*>(window()->firstResponder().get());
  if (!input) return false;
  for (const QChar c : text) {
    if (auto* current = dynamic_cast<ui::TextInput*>(window()->firstResponder().get())) current->insertText(QString(c));
  }
  settle(0.2);
  return true;
}
