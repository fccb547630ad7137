#include "Classes/notes/KRFeedViewController.h"

#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRNavManager.h"

#include "Platform/UI/Controllers/NavigationItem.h"

void KRFeedViewController::viewDidLoad() {
  KRFirstTableViewController::viewDidLoad();
  setTitle(QStringLiteral("恋爱点滴"));
  std::weak_ptr<ui::ViewController> weak = sharedController();
  navigationItem()->setRightBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithTitle(
      QStringLiteral("记录"), weak, [weak] {
        if (auto me = std::static_pointer_cast<KRFeedViewController>(weak.lock())) me->createNote();
      }));
}

void KRFeedViewController::createNote() {
  auto composer = std::make_shared<KRCreateNoteViewController>(KRCreateNoteViewController::ModeText);
  KRDrawerManager::shareManager()->presentComposer(composer, true);
}

void KRFeedViewController::tabBarControllerDidSelectViewController(KRTabBarController& tabBarController,
                                                                   const ui::ViewController::Ptr& root) {
  (void)tabBarController;
  (void)root;
  const auto& list = tableView();
  if (list->contentOffset().y > kTopOffset) {
    list->setContentOffset({list->contentOffset().x, kTopOffset}, true);
  } else {
    ++refreshRequests_;
  }
}
