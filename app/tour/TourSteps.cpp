#include "app/tour/TourSteps.h"

#include "Classes/chat/KRChatViewController.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Net/ImageDownloader.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/WebView.h"

namespace tour {

KRTabBarController::Ptr tabBarController(const Tour& tour) {
  const auto window = tour.window();
  return window ? std::dynamic_pointer_cast<KRTabBarController>(window->rootViewController()) : nullptr;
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

ui::ViewController::Ptr presentedOverMain(const Tour& tour) {
  const auto tabs = tabBarController(tour);
  ui::ViewController::Ptr top = tabs ? tabs->presentedViewController() : nullptr;
  while (top && top->presentedViewController()) top = top->presentedViewController();
  return top;
}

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

std::shared_ptr<ui::NavigationController> feedNav() {
  const auto drawer = KRDrawerManager::shareManager();
  return drawer->viewControllers().empty()
             ? nullptr
             : std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
}

ui::View::Ptr coverShortcut(Tour& tour, std::size_t index) {
  const auto nav = feedNav();
  const auto feed = nav ? std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController()) : nullptr;
  if (!feed) return nullptr;
  feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
  tour.settle();
  const auto cover = UIScrollView_KRScrollCover::coverView(*feed->tableView());
  return cover && index < cover->buttons().size() ? cover->buttons()[index] : nullptr;
}

void waitForPictures(Tour& tour, double seconds) {
  const auto loader = net::ImageDownloader::sharedDownloader();
  (void)tour.waitFor([&] { return loader->networkLoadCount() == 0; }, seconds);
  tour.settle(0.5);
}

bool waitForWebPictures(Tour& tour, ui::WebView& web, double seconds) {
  struct Asked {
    bool pending = false;
    bool loaded = false;
  };
  const auto asked = std::make_shared<Asked>();
  const bool loaded = tour.waitFor(
      [&] {
        if (!asked->pending && !asked->loaded) {
          asked->pending = true;
          web.evaluateJavaScript(
              QStringLiteral(
                  "Array.from(document.images).every(function(i){return i.complete && i.naturalWidth > 0;})"),
              [asked](const QVariant& answer) {
                asked->pending = false;
                asked->loaded = answer.toBool();
              });
        }
        return asked->loaded;
      },
      seconds);
  if (!loaded) return false;
  const auto frames = web.frameCount();
  (void)tour.waitFor([&] { return web.frameCount() > frames; }, 3);
  tour.settle(0.5);
  return true;
}

bool waitForWebPage(Tour& tour, ui::WebView& web) {
  if (!ui::hasWebEngine()) return true;
  return tour.waitFor([&] { return !web.isLoading() && web.frameCount() > 0; }, 30) && waitForWebPictures(tour, web);
}

std::shared_ptr<KRChatViewController> shownChat(const Tour& tour) {
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
  return nav ? std::dynamic_pointer_cast<KRChatViewController>(nav->topViewController()) : nullptr;
}

}  // namespace tour
