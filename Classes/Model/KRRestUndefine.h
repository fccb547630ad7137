#pragma once

#include "Classes/Model/KRRestfulModel.h"

// Stands in for a feed record of a kind this version does not know, so the activity still gets a row.
class KRRestUndefine final : public KRRestfulModel {
  FND_MODEL(KRRestUndefine, FND_NO_FIELDS)

  KRRestUndefine() = default;
  explicit KRRestUndefine(const QJsonValue&) {}
};
