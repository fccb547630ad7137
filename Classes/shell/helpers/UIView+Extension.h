#pragma once

#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Views/View.h"

#include <functional>
#include <memory>

// Finding a view's controller, and alerts and action sheets answered through a handler.
namespace UIView_Extension {

using CompletionHandler = std::function<void(int buttonIndex)>;

// The nearest controller above the view: starting at its superview, the first view whose next responder is
// a controller. The view's own next responder does not count, so a controller's root view answers the
// controller of the view above it.
[[nodiscard]] std::shared_ptr<ui::ViewController> viewController(const ui::View& view);

// Always empty.
[[nodiscard]] std::shared_ptr<ui::Responder> findFirstResponder(const ui::View& view);

// An alert view is shown; an action sheet is shown in the key window; any other view does nothing and the
// handler is not kept. With a handler, the alert or sheet answers its own button presses by calling it with
// the pressed button's index (the handler lives as long as the alert or sheet).
void showWithCompletionHandler(const ui::View::Ptr& view, CompletionHandler handler);

// The delegate side: the stored handler hears the index.
void clickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex);
void clickedButtonAtIndex(ui::ActionSheet& actionSheet, int buttonIndex);

}  // namespace UIView_Extension
