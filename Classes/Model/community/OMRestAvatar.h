#pragma once

#include "Classes/Model/community/OMRestImage.h"

// The picture of a community user.
class OMRestAvatar final : public OMRestImage {
  FND_MODEL(OMRestAvatar, FND_NO_FIELDS)

  OMRestAvatar() = default;
  explicit OMRestAvatar(const QJsonValue& dictionary) : OMRestImage(dictionary) {}
};
