/*
 * Pairs a grove with the user's credit figures in it, as a plain record without derived values.
 */
#pragma once

#include "Classes/Model/community/OMRestGrove.h"

// The block is null when the JSON holds no object for it, so check it before use. The credits are
// raw JSON values, to be converted by the reader.
#define OMRestScore_FIELDS(F)                                                                \
  F(OBJECT, OMRestGrove, block, setBlock, "")                                                \
  F(JSON, QJsonValue, all_credit, setAll_credit, "all_credit")                               \
  F(JSON, QJsonValue, month_credit, setMonth_credit, "month_credit")                         \
  F(JSON, QJsonValue, month_post_credit, setMonth_post_credit, "month_post_credit")          \
  F(JSON, QJsonValue, month_comment_credit, setMonth_comment_credit, "month_comment_credit") \
  F(JSON, QJsonValue, month_hot_credit, setMonth_hot_credit, "month_hot_credit")             \
  F(JSON, QJsonValue, month_best_credit, setMonth_best_credit, "month_best_credit")          \
  F(JSON, QJsonValue, month_top_credit, setMonth_top_credit, "month_top_credit")             \
  F(JSON, QJsonValue, month_lover_credit, setMonth_lover_credit, "month_lover_credit")

// The signed-in user's credit in one grove; a missing dictionary gives an empty score.
class OMRestScore final : public KRRestfulModel {
  FND_MODEL(OMRestScore, OMRestScore_FIELDS)

  OMRestScore() = default;
  // There is no factory that returns null here: any non-object is accepted and leaves the block
  // null.
  explicit OMRestScore(const QJsonValue& dictionary);
};
