#pragma once

#include "Classes/notes/KRFeedFramedCell.h"

// The daily quote card of the feed.
class KRQuoteCell final : public KRFeedFramedCell {
 public:
  using KRFeedFramedCell::KRFeedFramedCell;
};
