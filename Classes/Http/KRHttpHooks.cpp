/*
 * Connects the HTTP code to analytics, alerts and URL opening, so that it need not use those
 * platform classes directly.
 */
#include "Classes/Http/KRHttpHooks.h"

#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Views/Window.h"

#include <QUrl>

void KRHttpHooks::event(const QString& name, const QString& label) { clients::AnalyticsClient::shared().event(name, label); }

// The callback receives the pressed button's index and may be empty. With no key window it is
// posted to the main run loop with index 0, so code waiting for the dismissal still goes on.
void KRHttpHooks::alert(const QString& title, const QString& message, const QString& cancel,
                        std::function<void(int index)> dismissed) {
  if (ui::Window::keyWindow()) {
    auto view = std::make_shared<ui::AlertView>(title, message, cancel);
    UIView_Extension::showWithCompletionHandler(view, [dismissed = std::move(dismissed)](int index) {
      if (dismissed) {
        dismissed(index);
      }
    });
    return;
  }
  // Without a window nobody can press the button: the alert counts as dismissed by it at once.
  fnd::RunLoop::main().post([dismissed = std::move(dismissed)] {
    if (dismissed) {
      dismissed(0);
    }
  });
}

void KRHttpHooks::openURL(const QString& url) { fnd::Application::sharedApplication()->openURL(QUrl(url)); }
