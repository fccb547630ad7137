#include "app/Tour.h"

#include "Classes/account/KRLoginViewController.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/account/KRStartViewController.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/media/KRAssetsPickerController.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRMemorySearchViewController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/KRAppConfiguration.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"

#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Gestures/TouchDelivery.h"
#include "Platform/UI/Input/TextInput.h"
#include "Platform/UI/Widgets/IntroPager.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QJsonObject>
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
  tour.tap(items[index]);
  if (!tour.waitFor([&] { return tabs->selectedIndex() == index; })) {
    return tour.fail(QStringLiteral("tab %1 was not selected").arg(index));
  }
  tour.settle();
  return Tour::Outcome::Reached;
}

// The topmost screen presented over the main interface, or none.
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

std::shared_ptr<ui::NavigationController> feedNav() {
  const auto drawer = KRDrawerManager::shareManager();
  return drawer->viewControllers().empty()
             ? nullptr
             : std::dynamic_pointer_cast<ui::NavigationController>(drawer->viewControllers().front());
}

template <class T>
std::shared_ptr<T> topOfFeed() {
  const auto nav = feedNav();
  return nav ? std::dynamic_pointer_cast<T>(nav->topViewController()) : nullptr;
}

}  // namespace

Tour::Tour(std::shared_ptr<KRAppDelegate> delegate, QString folder)
    : delegate_(std::move(delegate)), folder_(std::move(folder)) {}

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
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("tab-feed"), [](Tour& tour) { return tabStop(tour, 0); }},
      {QStringLiteral("tab-community"), [](Tour& tour) { return tabStop(tour, 1); }},
      {QStringLiteral("tab-discover"), [](Tour& tour) { return tabStop(tour, 2); }},
      {QStringLiteral("tab-settings"), [](Tour& tour) { return tabStop(tour, 3); }},
      {QStringLiteral("chat"),
       [](Tour& tour) {
         const auto tabs = tabBarController(tour);
         const auto centre = tabs ? tabs->centerItem() : nullptr;
         if (!centre || centre->isHidden() || !KRDrawerManager::hooks().showChat) return Outcome::Skipped;
         tour.tap(centre);
         if (!tour.waitFor([&] { return presentedIs<KRChatViewController>(tour); })) {
           return tour.fail(QStringLiteral("the centre item did not open the chat"));
         }
         tour.settle();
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
         const auto& right = feed ? feed->navigationBar()->rightViews() : std::vector<ui::View::Ptr>{};
         if (right.empty()) return Outcome::Skipped;
         tour.tap(right.front());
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
         if (!KRDrawerManager::hooks().makeAssetsPicker) return Outcome::Skipped;
         // The picture entrance, as the album's upload button opens it.
         KRDrawerManager::shareManager()->openCreationUIWithType(2, {});
         if (!tour.waitFor([&] { return std::dynamic_pointer_cast<KRAssetsPickerController>(presentedOverMain(tour)) != nullptr; })) {
           return tour.fail(QStringLiteral("the picture entrance did not open the album picker"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("back"), [](Tour& tour) { return backToMain(tour); }},
      // Memories, from the feed's bar: the month, the folded week, the anniversaries, a search and the album.
      {QStringLiteral("memories"),
       [](Tour& tour) {
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         const auto feed = feedNav();
         const auto& left = feed ? feed->navigationBar()->leftViews() : std::vector<ui::View::Ptr>{};
         if (left.empty()) return Outcome::Skipped;
         tour.tap(left.front());
         if (!tour.waitFor([&] { return topOfFeed<KRAllMemoryViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the feed's button did not open the memories"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("memories-folded"),
       [](Tour& tour) {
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
         (void)tour.type(QStringLiteral("海"));
         tour.settle();
         return Outcome::Reached;
       }},
      {QStringLiteral("album"),
       [](Tour& tour) {
         const auto feed = feedNav();
         if (!feed) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto& left = feed->navigationBar()->leftViews();
         if (left.size() >= 2) {
           tour.tap(left[1]);
         } else {
           feed->pushViewController(std::make_shared<KRAlbumViewController>(), true);
         }
         if (!tour.waitFor([&] { return topOfFeed<KRAlbumViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("the feed's button did not open the album"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
  };
}

int Tour::run() {
  QDir().mkpath(folder_);
  QTextStream out(stdout);
  QTextStream err(stderr);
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
