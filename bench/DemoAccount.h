#pragma once

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "standin/demo/StandinSet.h"

#include <QJsonObject>

#include <memory>

namespace bench {

// The demo woman's account as her sign-in leaves it, archived in the current sandbox; false when it was not kept.
inline bool archiveDemoWoman(standin::StandinSet& set, const standin::StandinSet::DemoCouple& demo) {
  const auto tokens = set.couple().issueTokens(demo.ids.femaleId);
  const auto info = KRUserInfo::shareInfo();
  info->setAccess_token(tokens.accessToken);
  info->setRefresh_token(tokens.refreshToken);
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", demo.ids.femaleId}, {"gender", 2}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", demo.ids.maleId}, {"gender", 1}}));
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", demo.ids.loversId}}));
  return info->archiveToDisk();
}

}  // namespace bench
