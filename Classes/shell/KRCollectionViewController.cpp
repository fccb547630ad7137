/*
 * Reports a grid screen's appearances and disappearances as page views under a single name, and
 * colours its view on load. The name is worked out on first request and cached, so the destructor
 * can still log it.
 */
#include "Classes/shell/KRCollectionViewController.h"

#include "Classes/shell/KRBaseViewController.h"
#include "Classes/shell/KRLogger.h"
#include "Classes/shell/KRSkinManager.h"

#include <typeinfo>

KRCollectionViewController::~KRCollectionViewController() {
  // Reads the cached field instead of calling pageName(), because during this destructor
  // typeid(*this) already yields the base class, not the subclass.
  KRLogger::instance()->log(
      QStringLiteral("dealloc %1").arg(pageName_.isEmpty() ? QStringLiteral("KRCollectionViewController") : pageName_));
}

QString KRCollectionViewController::pageName() const {
  if (pageName_.isEmpty()) pageName_ = KRPageViews::classNameOf(this, typeid(*this));
  return pageName_;
}

void KRCollectionViewController::viewDidLoad() {
  ui::ViewController::viewDidLoad();
  view()->setBackgroundColor(KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kMainBackgroundColor")));
}

void KRCollectionViewController::viewWillAppear(bool animated) {
  ui::ViewController::viewWillAppear(animated);
  KRPageViews::record(true, pageName());
}

void KRCollectionViewController::viewWillDisappear(bool animated) {
  ui::ViewController::viewWillDisappear(animated);
  KRPageViews::record(false, pageName());
}
