#pragma once

#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/groves/OMGroveTreeListSource.h"

#include <vector>

// The grove's "new" list: the profile row, the pinned trees, then the trees by last reply.
class OMGroveNormalDataSource final : public OMGroveTreeListSource {
 public:
  using Bells = std::vector<std::shared_ptr<OMRestTree>>;
  struct Content {
    Bells bells;
    OMListSupport::Cards trees;
  };
  static constexpr const char* kBellIdentifier = "OMGroveBellCellIdentifier";

  [[nodiscard]] const Bells& bellModels() const { return bellModels_; }
  void setBellModels(Bells bells) { bellModels_ = std::move(bells); }

  // Any thread: the pinned trees and the first page of the grove, as cached; nothing when neither file exists.
  [[nodiscard]] static std::optional<Content> readCache(const std::shared_ptr<OMRestGrove>& grove);
  void apply(Content content);
  bool fetchFromCache() override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;

 protected:
  [[nodiscard]] QString orderBy() const override { return QStringLiteral("-last_reply_timestamp"); }
  [[nodiscard]] QString cursorKey() const override { return QStringLiteral("last_reply_timestamp_lt"); }
  [[nodiscard]] QJsonValue cursorOf(const OMRestTree& tree) const override { return tree.last_reply_timestamp(); }
  [[nodiscard]] int cacheType() const override;
  [[nodiscard]] int headRows() const override { return 1 + int(bellModels_.size()); }

 private:
  Bells bellModels_;
};
