/*
 * Adapts the note composer to QR notes: each view step runs the base class's version first, then
 * replaces its title or right button, while leaving skips the base class entirely.
 */
#include "Classes/notes/KRCreateQRNoteViewController.h"

#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/UI/Controllers/NavigationItem.h"

void KRCreateQRNoteViewController::viewDidLoad() {
  KRCreateNoteViewController::viewDidLoad();
  // A level other than 0 or 200 keeps the base class's title.
  if (level_ == kLevelOpen) setTitle(QStringLiteral("录入开放双鲤签"));
  if (level_ == kLevelPrivate) setTitle(QStringLiteral("录入私密双鲤签"));
}

void KRCreateQRNoteViewController::viewWillAppear(bool animated) {
  KRCreateNoteViewController::viewWillAppear(animated);
  std::weak_ptr<ui::ViewController> weak = sharedController();
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("预览"), weak, [weak] {
        if (const auto me = std::static_pointer_cast<KRCreateQRNoteViewController>(weak.lock())) me->commit();
      }));
}

void KRCreateQRNoteViewController::back() {
  stopTimer();
  leave();
}
