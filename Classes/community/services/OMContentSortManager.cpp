#include "Classes/community/services/OMContentSortManager.h"

std::shared_ptr<OMContentSortManager> OMContentSortManager::shareInstance() {
  static const auto manager = std::make_shared<OMContentSortManager>();
  return manager;
}
