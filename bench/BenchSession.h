#pragma once

#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"

#include "Platform/Foundation/Bundle.h"

#include <QJsonObject>

#include <memory>

namespace bench {

// The session of a signed-in couple whose own id is 1001, as the store reads it, on program version 3.6; a token
// already set (by a benchmark that talks to the stand-in) is kept.
inline void signInCouple() {
  const auto info = KRUserInfo::shareInfo();
  if (info->access_token().isNull()) info->setAccess_token(QStringLiteral("token"));
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 1001}, {"gender", 1}}));
  info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 1002}, {"gender", 2}}));
  info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", 1}}));
  fnd::Bundle::setShortVersionString(QStringLiteral("3.6"));
}

}  // namespace bench
