#pragma once

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/community/OMCardCell.h"
#include "Platform/UI/Lists/TableView.h"

#include <memory>
#include <vector>

// A row of the notification centre: one stored message drawn as its card, as wide as the screen.
class OMMessageCell : public OMCardCell {
 public:
  explicit OMMessageCell(const QString& reuseIdentifier);
  [[nodiscard]] static std::shared_ptr<OMMessageCell> make(const QString& reuseIdentifier);
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;

 private:
  void setUp();
};

// One segment of the notification centre over the store's `bird` rows: the unread messages (newest first, at
// most a page), then read ones a page at a time, and a last row that loads the next page.
class OMMessageDataSource : public ui::TableViewDataSource {
 public:
  static constexpr int kPageSize = 40;
  static constexpr const char* kCellIdentifier = "CellIdentifier";
  static constexpr const char* kMoreIdentifier = "CellIdentifier1";
  static constexpr double kMoreRowHeight = 44;

  OMMessageDataSource() = default;
  explicit OMMessageDataSource(std::optional<KRStoreCatalogue::KRBirdList> list) : list_(list) {}
  ~OMMessageDataSource() override = default;

  [[nodiscard]] std::optional<KRStoreCatalogue::KRBirdList> list() const { return list_; }
  [[nodiscard]] std::vector<std::shared_ptr<KRLayoutInfo>>& unreadMessages() { return unreadMessages_; }
  [[nodiscard]] std::vector<std::shared_ptr<KRLayoutInfo>>& moreMessages() { return moreMessages_; }
  [[nodiscard]] bool reachToBottom() const { return reachToBottom_; }
  // The screen that hears the message cards' links (a notice's "申诉"), so that it can name the notice.
  void setCellDelegate(std::weak_ptr<KRModelCellDelegate> delegate) { cellDelegate_ = std::move(delegate); }
  // The card of a message row; nothing for the last row.
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> cardAtRow(int row) const;

  // Unread rows of the segment, not capped by the page.
  [[nodiscard]] int unreadCount() const;
  void loadUnreadFromDB();
  void loadMoreFromDB();
  // Both bind their values; the base segment has none.
  [[nodiscard]] std::optional<KRStoreConstraint> loadUnreadConstraints() const;
  [[nodiscard]] std::optional<KRStoreConstraint> loadMoreConstraints() const;
  // "置为已读" of the segment.
  [[nodiscard]] std::optional<KRStoreConstraint> allReadConstraints() const;

  // Marks every unread entry's model read and recolours its message text.
  void markAllEntriesRead();
  // Recolours the message text of one card after its model changed.
  static void recolour(const KRLayoutInfo& card);

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;

 private:
  [[nodiscard]] std::vector<std::shared_ptr<KRLayoutInfo>> select(const KRStoreConstraint& constraint) const;

  std::optional<KRStoreCatalogue::KRBirdList> list_;
  std::vector<std::shared_ptr<KRLayoutInfo>> unreadMessages_;
  std::vector<std::shared_ptr<KRLayoutInfo>> moreMessages_;
  bool reachToBottom_ = false;
  std::weak_ptr<KRModelCellDelegate> cellDelegate_;
};

// "种的树": new buds on my trees.
class OMTreeMessageDataSource final : public OMMessageDataSource {
 public:
  OMTreeMessageDataSource() : OMMessageDataSource(KRStoreCatalogue::KRBirdList::Buds) {}
};

// "发的芽": sub-buds answering my buds or sub-buds.
class OMBudMessageDataSource final : public OMMessageDataSource {
 public:
  OMBudMessageDataSource() : OMMessageDataSource(KRStoreCatalogue::KRBirdList::Replies) {}
};

// "系统": notices and broadcasts.
class OMSystemMessageDataSource final : public OMMessageDataSource {
 public:
  OMSystemMessageDataSource() : OMMessageDataSource(KRStoreCatalogue::KRBirdList::Notices) {}
};
