/*
 * Shows a progress toast for upgrades that outlast one second and a success toast at the end.
 */
#include "Classes/DB/KRStoreUpgradeNotice.h"

#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/DispatchQueue.h"

std::shared_ptr<KRStoreUpgradeNotice> KRStoreUpgradeNotice::begin() {
  auto notice = std::make_shared<KRStoreUpgradeNotice>();
  // The block shares ownership of the notice, so finished_ can still be read after the caller
  // drops its pointer.
  fnd::DispatchQueue::mainQueue()->after(1.0, [notice] {
    if (notice->finished_) {
      return;
    }
    KRToast::showStatusWithString(QStringLiteral("数据升级中..."));
  });
  return notice;
}

void KRStoreUpgradeNotice::finish() {
  finished_ = true;
  KRToast::showSuccessWithString(QStringLiteral("数据升级完成"));
}
