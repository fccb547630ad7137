#pragma once

#include "Classes/Model/community/OMRestBanner.h"
#include "Classes/Model/community/OMRestGrove.h"
#include "Platform/Foundation/Error.h"
#include "Platform/UI/Lists/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OMMainCoverCell;

// The groves page's table: row 0 the banner carousel, then one row per grove. The lists change only on the main
// thread; the cache is read into a Content elsewhere and handed over with apply().
class OMMainGroveDataSource final : public ui::TableViewDataSource,
                                    public std::enable_shared_from_this<OMMainGroveDataSource> {
 public:
  using Success = std::function<void(bool changed)>;
  using Failure = std::function<void(const fnd::Error& error)>;
  using Banners = std::vector<std::shared_ptr<OMRestBanner>>;
  using Groves = std::vector<std::shared_ptr<OMRestGrove>>;
  struct Content {
    Banners banners;
    Groves groves;
  };

  static constexpr const char* kCoverIdentifier = "OMMainCoverCell";
  static constexpr const char* kGroveIdentifier = "OMGroveCell";

  [[nodiscard]] const Banners& bannerModels() const { return bannerModels_; }
  [[nodiscard]] const Groves& groveModels() const { return groveModels_; }
  [[nodiscard]] std::shared_ptr<OMMainCoverCell> coverCell() const { return coverCell_; }

  // Any thread: both cache files as models; nothing when neither holds an entry.
  [[nodiscard]] static std::optional<Content> readCache();
  void apply(Content content);
  // Reads and applies at once (main thread).
  bool fetchFromCache();
  // A reply without banners changes nothing; a reply with them replaces the list and the cache.
  void fetchBannerSuccess(Success success, Failure failure);
  // A reply whose "blocks" is an array replaces the list and the cache (an empty one empties both); a reply
  // without it, or with `ret` other than 0, changes nothing.
  void fetchGroveSuccess(Success success, Failure failure);

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;

 private:
  Banners bannerModels_;
  Groves groveModels_;
  std::shared_ptr<OMMainCoverCell> coverCell_;
};
