#pragma once

#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/groves/OMGroveTreeListSource.h"

// The grove's "strong" list: the profile row, then the trees by recommendation time.
class OMGroveStrongDataSource final : public OMGroveTreeListSource {
 public:
  // Any thread: the cached first page; nothing without a file.
  [[nodiscard]] static std::optional<OMListSupport::Cards> readCache(const std::shared_ptr<OMRestGrove>& grove);
  bool fetchFromCache() override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;

 protected:
  [[nodiscard]] QString orderBy() const override { return QStringLiteral("-recommend_timestamp"); }
  [[nodiscard]] QString cursorKey() const override { return QStringLiteral("recommend_timestamp_lt"); }
  [[nodiscard]] QJsonValue cursorOf(const OMRestTree& tree) const override { return tree.recommend_timestamp(); }
  [[nodiscard]] int cacheType() const override;
};
