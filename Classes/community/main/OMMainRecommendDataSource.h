#pragma once

#include "Classes/community/KRTableViewDataSource.h"
#include "Classes/community/OMListSupport.h"

#include <memory>
#include <optional>

// The recommended page: cards of recommended trees, the first page cached, later pages by the recommendation
// time of the last card. A later page asks from that second inclusive and drops trees already listed, so trees
// sharing the boundary second are not lost; when that brings nothing new it asks once more past the second.
class OMMainRecommendDataSource final : public KRTableViewDataSource,
                                        public std::enable_shared_from_this<OMMainRecommendDataSource> {
 public:
  static constexpr int kLimit = 10;
  static constexpr const char* kIdentifier = "RecommendIdentifier";

  [[nodiscard]] const OMListSupport::Cards& recommendModels() const { return recommendModels_; }
  // Any thread: the cached first page as cards.
  [[nodiscard]] static std::optional<OMListSupport::Cards> readCache();
  void apply(OMListSupport::Cards cards) { recommendModels_ = std::move(cards); }

  bool fetchFromCache() override;
  void fetchNewDataSuccess(Success success, Failure failure) override;
  void fetchMoreDataSuccess(Success success, Failure failure) override;
  void fetchNewRecommendSuccess(Success success, Failure failure) { fetchNewDataSuccess(success, failure); }
  void fetchMoreRecommendSuccess(Success success, Failure failure) { fetchMoreDataSuccess(success, failure); }

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;

 private:
  void fetchPage(const QString& cursor, bool inclusive, int generation, Success success, Failure failure);

  OMListSupport::Cards recommendModels_;
};
