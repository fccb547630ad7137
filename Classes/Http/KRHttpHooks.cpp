#include "Classes/Http/KRHttpHooks.h"

#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Views/Window.h"

#include <QUrl>

namespace {

struct Hooks {
  KRHttpHooks::AnalyticsSink analytics;
  KRHttpHooks::AlertPresenter alert;
  KRHttpHooks::URLOpener opener;
};

Hooks& hooks() {
  static Hooks h;
  return h;
}

}  // namespace

void KRHttpHooks::event(const QString& name, const QString& label) {
  if (hooks().analytics) {
    hooks().analytics(name, label);
  }
}

void KRHttpHooks::alert(const QString& title, const QString& message, const QString& cancel,
                        std::function<void(int index)> dismissed) {
  if (hooks().alert) {
    hooks().alert(title, message, cancel, std::move(dismissed));
    return;
  }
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

void KRHttpHooks::openURL(const QString& url) {
  if (hooks().opener) {
    hooks().opener(url);
    return;
  }
  fnd::Application::sharedApplication()->openURL(QUrl(url));
}

void KRHttpHooks::setAnalyticsSink(AnalyticsSink sink) { hooks().analytics = std::move(sink); }
void KRHttpHooks::setAlertPresenter(AlertPresenter presenter) { hooks().alert = std::move(presenter); }
void KRHttpHooks::setURLOpener(URLOpener opener) { hooks().opener = std::move(opener); }
