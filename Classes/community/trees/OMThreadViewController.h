#pragma once

#include "Classes/community/trees/OMBudCell.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/community/OMRefreshListViewController.h"
#include "Libraries/input-bar/UIInputToolbar.h"
#include "Platform/Foundation/Error.h"

#include <QJsonValue>

#include <memory>
#include <vector>

// What the tree and bud screens share: a head card in row 0 above the replies loaded from the service and then
// those sent in this visit, pulled to refresh and paged at the bottom, with the reply bar under the table.
class OMThreadViewController : public OMRefreshListViewController,
                                               public UIInputToolbarDelegate,
                               public OMBudCellDelegate {
 public:
  using Cards = std::vector<std::shared_ptr<KRLayoutInfo>>;
  static constexpr double kInputBarHeight = 46;
  // What the reply bar says while it answers the head card.
  static inline const QString kPlaceholder = QStringLiteral("发个芽");
  // The service's word for a tree or bud its author pulled up.
  static constexpr int kGoneCode = 20013;
  static inline const QString kTreeGone = QStringLiteral("该树已被拔除");

  [[nodiscard]] const UIInputToolbar::Ptr& inputToolbar();
  [[nodiscard]] double inputbarHeight() const { return inputbarHeight_; }

  virtual void inputButtonPressed() = 0;
  // Fits the table above a reply bar of this height.
  virtual void changePositionWithInputbarHeight(double height, double duration) = 0;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;
  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;

  std::optional<bool> inputToolbarShouldReturn(UIInputToolbar& bar) override;
  void inputToolbarHeightForInputTool(UIInputToolbar& bar, double height) override;

 protected:
  // The reply bar joins the view at its resting height and the table fits above it.
  void addReplyBar();
  // The table's height animates to what a reply bar of `barHeight` leaves of the view, which is answered.
  double fitTableAboveReplyBar(double barHeight, double duration);
  // When the rows overflow `visible`, the row (1 or more; else the newest) scrolls down to sit just above the bar.
  void keepRowAboveReplyBar(double visible, int row);
  // What a screen's reply bar has beyond the common one.
  virtual void setUpReplyBar(UIInputToolbar& bar) { (void)bar; }
  // Row 0's cell, and a reply's.
  [[nodiscard]] virtual std::shared_ptr<OMBudCell> headCell(ui::TableView& tableView) = 0;
  [[nodiscard]] virtual std::shared_ptr<OMBudCell> replyCell(ui::TableView& tableView) = 0;
  // The card of a row: the head for row 0, else a loaded then a sent reply; nothing past the end.
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> cardAtRow(int row) const;
  // When the service answered that the thing is gone, says so with `text` in place of the central handling's
  // toast, and answers true.
  static bool toldGone(const fnd::Error& error, bool* handled, const QString& text);
  // The signed-in community user owns it.
  [[nodiscard]] static bool mine(const QJsonValue& ownerUserId);

  std::shared_ptr<KRLayoutInfo> head_;
  Cards loaded_;
  Cards sent_;
  double inputbarHeight_ = kInputBarHeight;

 private:
  UIInputToolbar::Ptr inputToolbar_;
};
