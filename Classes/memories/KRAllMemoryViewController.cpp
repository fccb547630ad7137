#include "Classes/memories/KRAllMemoryViewController.h"

#include "Classes/memories/KRMemoryOperationViewController.h"
#include "Classes/memories/KRMemorySearchViewController.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/SegmentedControl.h"

KRAllMemoryViewController::~KRAllMemoryViewController() {
  if (observer_ != 0) fnd::NotificationCenter::defaultCenter().removeObserver(observer_);
}

void KRAllMemoryViewController::viewDidLoad() {
  KRSkinViewController::viewDidLoad();
  auto title = KRSkinNavigationTitleView::createWithType(4, {QStringLiteral("所有点滴"), QStringLiteral("纪念日")});
  setTitleView(title);
  navigationItem()->setTitleView(title);
  std::weak_ptr<KRAllMemoryViewController> weak = std::static_pointer_cast<KRAllMemoryViewController>(sharedController());
  title->segmentControl()->addTarget(weak, [weak](ui::Control& c) {
    if (auto s = weak.lock()) s->setSelectedIndex(static_cast<ui::SegmentedControl&>(c).selectedSegmentIndex());
  }, ui::ControlEventValueChanged);
  memory_ = std::make_shared<KRMemoryViewController>();
  anniversary_ = std::make_shared<KRAnniversaryViewController>();
  controllers_ = {memory_, anniversary_};
  setSelectedIndex(0);
  // The store learns of the partner's notes and anniversaries only from a synchronisation; the pages then hear of
  // them through the memory notices.
  observer_ = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshFeedNotification,
      [](const fnd::Notification& n) {
        if (NSNotification_KRNotification::type(n).value_or(0) == KRRefreshTypeNewActivity) {
          KRDataSyncManager::shareManager()->syncData();
        }
      },
      {}, fnd::DispatchQueue::mainQueue());
  KRDataSyncManager::shareManager()->syncData();
}

// The partner's deletions come with no push: what changed while an anniversary or a note was open shows on the way
// back.
void KRAllMemoryViewController::viewWillAppear(bool animated) {
  KRSkinViewController::viewWillAppear(animated);
  if (appeared_) KRDataSyncManager::shareManager()->syncData();
  appeared_ = true;
}

ui::ViewController::Ptr KRAllMemoryViewController::selectedViewController() const {
  return selectedIndex_ >= 0 && selectedIndex_ < static_cast<int>(controllers_.size())
             ? controllers_[std::size_t(selectedIndex_)]
             : nullptr;
}

void KRAllMemoryViewController::setSelectedIndex(int index) {
  if (static_cast<unsigned>(index) >= controllers_.size()) return;
  if (const auto old = selectedViewController()) {
    old->willMoveToParentViewController(nullptr);
    old->view()->removeFromSuperview();
    old->removeFromParentViewController();
  }
  selectedIndex_ = index;
  std::weak_ptr<KRAllMemoryViewController> weak = std::static_pointer_cast<KRAllMemoryViewController>(sharedController());
  const auto nav = KRNavManager::shareInstance();
  if (index == 1) {
    std::weak_ptr<KRAnniversaryViewController> list = anniversary_;
    navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonAddIcon"), list, [list] {
      if (auto l = list.lock()) l->createAnniversary();
    }));
  } else {
    navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithKey(QStringLiteral("kCommonSearchIcon"), weak, [weak] {
      if (auto s = weak.lock()) s->search();
    }));
  }
  const auto child = selectedViewController();
  addChildViewController(child);
  child->view()->setFrame(view()->bounds());
  view()->addSubview(child->view());
  child->didMoveToParentViewController(sharedController());
}

void KRAllMemoryViewController::search() {
  if (const auto n = navigationController()) n->pushViewController(std::make_shared<KRMemorySearchViewController>(), true);
}

void KRAllMemoryViewController::createAnniversary() {
  if (const auto n = navigationController()) n->pushViewController(std::make_shared<KRMemoryOperationViewController>(), true);
}
