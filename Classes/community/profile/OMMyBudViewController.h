/*
 * Declares the list of the user's own buds and the cell that draws one row of it. The base class
 * runs loading, caching and paging, and calls the protected overrides for the query, the reply's
 * key and the cards. Paging is inclusive here, so nextPageParameters, pagesInclusively and sameRow
 * depend on one another and have to be changed together.
 */
#pragma once

#include "Classes/community/profile/OMMyListViewController.h"
#include "Classes/community/OMCardCell.h"

// A row of my buds: the bud's card over a white background.
class OMMyBudCell final : public OMCardCell {
 public:
  explicit OMMyBudCell(const QString& reuseIdentifier);
  [[nodiscard]] static std::shared_ptr<OMMyBudCell> make(const QString& reuseIdentifier);
  // Also asks for a redraw, so a reused cell shows the new bud.
  void setInfo(const std::shared_ptr<KRLayoutInfo>& info) override;
  void layoutSubviews() override;
};

// "我发的芽": the buds and sub-buds the community user wrote, newest first. A tap opens the bud the row belongs
// to; a long press does nothing.
class OMOurMyBudViewController final : public OMMyListViewController {
 public:
  static constexpr int kPageSize = 10;
  static constexpr const char* kIdentifier = "OMMyBudCellIdentifier";

  [[nodiscard]] const Cards& budModels() const { return cards(); }

  [[nodiscard]] ui::TableViewCell::Ptr cellForRowAtIndexPath(ui::TableView& tableView,
                                                             const ui::IndexPath& indexPath) override;
  [[nodiscard]] std::optional<double> heightForRowAtIndexPath(ui::TableView& tableView,
                                                              const ui::IndexPath& indexPath) override;
  void didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) override;
  bool tableViewCellLongPressed(const std::shared_ptr<KRModelCell>& cell) override;

 protected:
  [[nodiscard]] Header header() const override;
  [[nodiscard]] int cacheType() const override;
  // The key under which the base class looks for the array of rows in a reply.
  [[nodiscard]] QString listKey() const override { return QStringLiteral("comments"); }
  [[nodiscard]] QJsonObject refreshParameters() const override;
  [[nodiscard]] QJsonObject nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last, bool strict) const override;
  // Makes the base class drop repeated rows through sameRow, which the cursor needs because it
  // fetches the last row's second again.
  [[nodiscard]] bool pagesInclusively() const override { return true; }
  [[nodiscard]] bool sameRow(const KRLayoutInfo& a, const KRLayoutInfo& b) const override;
  [[nodiscard]] std::shared_ptr<KRHttpApi> request(const QJsonObject& parameters) const override;
  [[nodiscard]] std::shared_ptr<KRLayoutInfo> cardOf(const QJsonValue& entry) const override;
};
