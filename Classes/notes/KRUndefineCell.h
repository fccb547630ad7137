#pragma once

#include "Classes/notes/KRFeedFramedCell.h"

// The card of an activity whose kind this version does not know.
class KRUndefineCell final : public KRFeedFramedCell {
 public:
  using KRFeedFramedCell::KRFeedFramedCell;
};
