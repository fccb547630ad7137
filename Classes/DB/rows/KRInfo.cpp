/*
 * Builds the store's information row; the caller supplies the version and the update count, the
 * rest is fixed.
 */
#include "Classes/DB/rows/KRInfo.h"

FND_DEFINE_MODEL(KRInfo, KRDBModel, KRInfo_FIELDS)

std::shared_ptr<KRInfo> KRInfo::initial(const QString& version, qint64 updateCount) {
  auto info = std::make_shared<KRInfo>();
  info->setVersion(version);
  info->setId(1);
  info->setLast_sync_time(0);
  info->setLast_update_count(updateCount);
  return info;
}
