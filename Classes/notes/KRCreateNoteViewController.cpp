#include "Classes/notes/KRCreateNoteViewController.h"

#include "Classes/Model/KRRestText.h"
#include "Classes/shell/KRNavManager.h"

#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Views/View.h"

KRCreateNoteViewController::KRCreateNoteViewController(int mode)
    : mode_(mode), note_(std::make_shared<KRRestNote>()) {}

KRCreateNoteViewController::KRCreateNoteViewController(const std::shared_ptr<KRRestNote>& note)
    : note_(note ? note->copy() : std::make_shared<KRRestNote>()) {}

void KRCreateNoteViewController::viewDidLoad() {
  KRSecondViewController::viewDidLoad();
  setTitle(QStringLiteral("记录"));
  textView_ = std::make_shared<ui::TextView>(view()->bounds());
  if (const auto text = note_->text(); text.isString()) textView_->setText(text.toString());
  view()->addSubview(textView_);
  const auto nav = KRNavManager::shareInstance();
  const std::weak_ptr<const void> self = sharedController();
  std::weak_ptr<ui::ViewController> weak = sharedController();
  navigationItem()->setLeftBarButtonItem(nav->createBarButtonItemWithTitle(QStringLiteral("取消"), self, [weak] {
    if (auto me = std::static_pointer_cast<KRCreateNoteViewController>(weak.lock())) me->cancel();
  }));
  navigationItem()->setRightBarButtonItem(nav->createBarButtonItemWithTitle(QStringLiteral("发送"), self, [weak] {
    if (auto me = std::static_pointer_cast<KRCreateNoteViewController>(weak.lock())) me->send();
  }));
}

void KRCreateNoteViewController::viewWillLayoutSubviews() {
  if (textView_) textView_->setFrame(view()->bounds());
}

void KRCreateNoteViewController::assetsPickerControllerDidFinishPickingAssets(
    const ui::ViewController::Ptr& picker, const std::vector<std::shared_ptr<ui::Asset>>& assets) {
  (void)picker;
  assets_ = assets;
}

void KRCreateNoteViewController::send() {
  // A text note carries what the text view shows.
  if (textView_ && fnd::integerValueOf(note_->resource_type()) == KRNoteResourceTypeText) {
    auto text = std::make_shared<KRRestText>();
    text->setContent(textView_->text());
    note_->setResource({text});
  }
  if (const auto target = delegate()) target->createNoteViewController(*this, note_->copy());
}

void KRCreateNoteViewController::cancel() {
  if (const auto target = delegate()) {
    target->createNoteViewControllerDismiss(*this);
    return;
  }
  dismissVC();
}
