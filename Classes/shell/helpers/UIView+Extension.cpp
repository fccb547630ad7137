/*
 * Walks up from a view to its controller, and answers alerts and action sheets through one
 * handler. showWithCompletionHandler wraps the handler in a delegate object and attaches it to the
 * alert or sheet before showing it; the free clickedButtonAtIndex functions fetch that object back
 * from the attachment and pass on the index.
 */
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/UI/Views/Window.h"

namespace UIView_Extension {

namespace {

// The alert or sheet's own delegate, kept alive by the alert or sheet itself.
class HandlerDelegate final : public ui::AlertViewDelegate, public ui::ActionSheetDelegate {
 public:
  explicit HandlerDelegate(CompletionHandler handler) : handler_(std::move(handler)) {}
  void clickedButtonAtIndex(ui::AlertView&, int index) override { call(index); }
  void clickedButtonAtIndex(ui::ActionSheet&, int index) override { call(index); }
  void call(int index) const {
    if (handler_) {
      // The copy keeps the callable alive through the call even if the handler lets go of the
      // alert or sheet, and with it this object.
      auto handler = handler_;
      handler(index);
    }
  }

 private:
  CompletionHandler handler_;
};

}  // namespace

std::shared_ptr<ui::ViewController> viewController(const ui::View& view) {
  for (auto v = view.superview(); v; v = v->superview()) {
    if (auto controller = std::dynamic_pointer_cast<ui::ViewController>(v->nextResponder())) {
      return controller;
    }
  }
  return nullptr;
}

std::shared_ptr<ui::Responder> findFirstResponder(const ui::View&) { return nullptr; }

void showWithCompletionHandler(const ui::View::Ptr& view, CompletionHandler handler) {
  if (auto alert = std::dynamic_pointer_cast<ui::AlertView>(view)) {
    // An empty handler leaves the attachment and delegate as they were.
    if (handler) {
      auto delegate = std::make_shared<HandlerDelegate>(std::move(handler));
      alert->setAttachment(delegate);
      alert->setDelegate(std::static_pointer_cast<ui::AlertViewDelegate>(delegate));
    }
    alert->show();
    return;
  }
  if (auto sheet = std::dynamic_pointer_cast<ui::ActionSheet>(view)) {
    if (handler) {
      auto delegate = std::make_shared<HandlerDelegate>(std::move(handler));
      sheet->setAttachment(delegate);
      sheet->setDelegate(std::static_pointer_cast<ui::ActionSheetDelegate>(delegate));
    }
    sheet->showInView(ui::Window::keyWindow());
  }
}

void clickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) {
  // The cast is unchecked, so an attachment found here must be the HandlerDelegate set above;
  // without one the index goes nowhere.
  if (auto delegate = std::static_pointer_cast<HandlerDelegate>(alertView.attachment())) {
    delegate->call(buttonIndex);
  }
}

void clickedButtonAtIndex(ui::ActionSheet& actionSheet, int buttonIndex) {
  if (auto delegate = std::static_pointer_cast<HandlerDelegate>(actionSheet.attachment())) {
    delegate->call(buttonIndex);
  }
}

}  // namespace UIView_Extension
