/*
 * Supplies the mall page's address, clears its "new" mark once the view has loaded, and restores
 * the help page's fixed title; loading and the bridge stay with the base browser.
 */
#include "Classes/discover/KRWebPageScreens.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/Http/KRHttpClient.h"
#include "Platform/Foundation/Localization.h"

QString KRBookViewController::mallAddress() {
  return QStringLiteral("http://%1/mall/goods/show").arg(KRHttpClient::client_API()->domain());
}

// The address function is static, so it can run before the base is constructed.
KRBookViewController::KRBookViewController() : KRWebViewController(mallAddress()) {}

void KRBookViewController::viewDidLoad() {
  KRWebViewController::viewDidLoad();
  if (auto store = KRStoreEngine::shareInstance()) {
    store->updateModel<KRPlugin>(KRStoreCatalogue::clearBookNewMark());
  }
}

void KRQuestionViewController::viewWillAppear(bool animated) {
  KRWebViewController::viewWillAppear(animated);
  setTitle(fnd::Localization::localizedString(QStringLiteral("使用帮助")));
}
