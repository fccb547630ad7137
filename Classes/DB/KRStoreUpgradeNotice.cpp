#include "Classes/DB/KRStoreUpgradeNotice.h"

#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/DispatchQueue.h"

KRStoreUpgradeNotice::KRStoreUpgradeNotice(KRStoreHooks hooks) : hooks_(std::move(hooks)) {}

std::shared_ptr<KRStoreUpgradeNotice> KRStoreUpgradeNotice::begin(KRStoreHooks hooks) {
  auto notice = std::make_shared<KRStoreUpgradeNotice>(std::move(hooks));
  fnd::DispatchQueue::mainQueue()->after(1.0, [notice] {
    if (notice->finished_) {
      return;
    }
    const QString text = QStringLiteral("数据升级中...");
    notice->hooks_.showStatusToast ? notice->hooks_.showStatusToast(text) : KRToast::showStatusWithString(text);
  });
  return notice;
}

void KRStoreUpgradeNotice::finish() {
  finished_ = true;
  const QString text = QStringLiteral("数据升级完成");
  hooks_.showSuccessToast ? hooks_.showSuccessToast(text) : KRToast::showSuccessWithString(text);
}
