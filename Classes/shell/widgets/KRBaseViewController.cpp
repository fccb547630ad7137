/*
 * Turns a screen's appearing and disappearing into a begin and an end page view for analytics,
 * both under the screen's run-time class name. The name is worked out on first need and cached in
 * the screen, where the destructor reads it for its log line.
 */
#include "Classes/shell/widgets/KRBaseViewController.h"

#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Clients/Analytics/AnalyticsClient.h"

#include <cxxabi.h>

#include <cstdlib>
#include <typeinfo>

void KRPageViews::record(bool begin, const QString& page) {
  auto& analytics = clients::AnalyticsClient::shared();
  if (begin) {
    analytics.beginLogPageView(page);
  } else {
    analytics.endLogPageView(page);
  }
}

QString KRPageViews::classNameOf(const void* /*object*/, const std::type_info& type) {
  int status = 0;
  // With no buffer passed in, the demangler allocates the result with malloc, so it has to go back
  // through free, which accepts null. If demangling fails, the mangled name is reported instead.
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString name = status == 0 && demangled ? QString::fromUtf8(demangled) : QString::fromUtf8(type.name());
  std::free(demangled);
  return name;
}

KRBaseViewController::~KRBaseViewController() {
  // The dynamic type is gone here; the name seen on screen (if any) is the one to trace.
  KRLogger::instance()->log(
      QStringLiteral("dealloc %1").arg(pageName_.isEmpty() ? QStringLiteral("KRBaseViewController") : pageName_));
}

QString KRBaseViewController::pageName() const {
  // Dereferencing this makes typeid look up the most derived class. The cached value keeps the
  // begin and end names the same.
  if (pageName_.isEmpty()) pageName_ = KRPageViews::classNameOf(this, typeid(*this));
  return pageName_;
}

void KRBaseViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  KRPageViews::record(true, pageName());
}

void KRBaseViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  KRPageViews::record(false, pageName());
}

std::shared_ptr<ui::Responder> KRFindFirstResponder(ui::ViewController& controller) {
  const auto v = controller.view();
  if (v->isFirstResponder()) return v;
  return UIView_Extension::findFirstResponder(*v);
}
