#pragma once

#include <memory>

// The toasts around a data upgrade: "数据升级中..." once the upgrade has lasted a second, "数据升级完成" when it
// ends. The first never comes after the second, however fast the upgrade is. Used on the main thread.
class KRStoreUpgradeNotice final {
 public:
  // Starts the second after which the status toast shows, unless the upgrade has finished by then.
  [[nodiscard]] static std::shared_ptr<KRStoreUpgradeNotice> begin();
  void finish();

 private:
  bool finished_ = false;
};
