#pragma once

#include "Classes/layout/KRLayoutInfo.h"

#include <memory>

class KRRestComment;
class KRRestDating;
class KRRestFavorite;
class KRRestFeed;
class KRRestNote;
class KRRestQuote;
class KRRestResource;
class OMRestBud;
class OMRestGeneralBud;
class OMRestMessage;
class OMRestRankModel;
class OMRestSubBud;
class OMRestTree;

// Turns a record into a laid-out card: one entry per card kind, each building a new layout info from the top
// down at the main screen's current width. Layouts are built once per row by the screens and not kept here.
class KRLayoutManager final {
 public:
  using InfoPtr = std::shared_ptr<KRLayoutInfo>;

  [[nodiscard]] static std::shared_ptr<KRLayoutManager> shareManager();
  KRLayoutManager() = default;
  KRLayoutManager(const KRLayoutManager&) = delete;
  KRLayoutManager& operator=(const KRLayoutManager&) = delete;

  // A feed row by its content type; the info's model is the feed activity itself.
  [[nodiscard]] InfoPtr layoutWithNewFeedModel(const std::shared_ptr<KRRestFeed>& feed) const;
  [[nodiscard]] InfoPtr layoutWithNoteModel(const KRRestNote& note) const;
  [[nodiscard]] InfoPtr layoutWithDetailNoteModel(const KRRestNote& note) const;
  [[nodiscard]] InfoPtr layoutWithCommentModel(const KRRestComment& comment) const;
  [[nodiscard]] InfoPtr layoutWithVisibleMediaResourceModel(const KRRestResource& resource) const;
  [[nodiscard]] InfoPtr layoutWithDatingModel(const KRRestDating& dating) const;
  [[nodiscard]] InfoPtr layoutWithDetailDatingModel(const KRRestDating& dating) const;

  // Community cards (their own source file). Each info's model is a copy of the record.
  [[nodiscard]] InfoPtr layoutWithGroveTreeModel(const OMRestTree& tree) const;
  [[nodiscard]] InfoPtr layoutWithProfileTreeModel(const OMRestTree& tree) const;
  [[nodiscard]] InfoPtr layoutWithRecommendTreeModel(const OMRestTree& tree) const;
  [[nodiscard]] InfoPtr layoutWithTreeModel(const OMRestTree& tree) const;
  // With sub-buds: a row of the tree screen; without: the head of the bud screen.
  [[nodiscard]] InfoPtr layoutWithBudModel(const OMRestBud& bud, bool withSubBud) const;
  [[nodiscard]] InfoPtr layoutWithSubBudModel(const OMRestSubBud& subBud) const;
  [[nodiscard]] InfoPtr layoutWithMyBudModel(const OMRestGeneralBud& bud) const;
  [[nodiscard]] InfoPtr layoutWithRankModel(const OMRestRankModel& rank, bool isMe) const;
  // A reply or a notice; any other message gives an empty info.
  [[nodiscard]] InfoPtr layoutWithMessageModel(const OMRestMessage& message) const;

  // The workers: each fills the info it is given from its cursor down and returns it.
  InfoPtr layoutWithFeedNoteModel(const KRRestNote& note, InfoPtr info) const;
  InfoPtr layoutWithNoteModel(const KRRestNote& note, InfoPtr info, bool needFold) const;
  InfoPtr layoutWithCommentModel(const KRRestComment& comment, InfoPtr info) const;
  InfoPtr layoutWithFeedFavoriteModel(const KRRestFavorite& favorite, InfoPtr info) const;
  InfoPtr layoutWithQuoteModel(const KRRestQuote& quote, InfoPtr info) const;
  InfoPtr layoutWithFeedUndefineModel(InfoPtr info) const;
  InfoPtr layoutWithFeedDatingModel(const KRRestDating& dating, InfoPtr info) const;

 private:
  void noteHeader(const KRRestNote& note, KRLayoutInfo& info, const QString& time, bool showComments) const;
  InfoPtr datingCard(const KRRestDating& dating, bool detail) const;
};
