#pragma once

#include "Classes/Model/KRRestfulModel.h"

#define KRRestQRResult_FIELDS(F)         \
  F(INT, int, res_type, setRes_type, "") \
  F(JSON, QJsonValue, href, setHref, "href")

// The resolved target of a scanned resource code: 3 voice, 4 video, 0 anything else.
class KRRestQRResult final : public KRRestfulModel {
  FND_MODEL(KRRestQRResult, KRRestQRResult_FIELDS)

  KRRestQRResult() = default;
  explicit KRRestQRResult(const QJsonValue& dictionary);
};
