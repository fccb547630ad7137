#pragma once

#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/layout/KRModelCellDelegate.h"
#include "Classes/community/OMRefreshListViewController.h"

#include <QJsonArray>
#include <QJsonObject>

#include <functional>
#include <memory>
#include <vector>

class KRHttpApi;
class OMRestStatInfo;

// What the community user's own lists share (my trees, my buds, favourite trees): the cached list at once, a
// refresh from the service that replaces it and rewrites the cache, and next pages by cursor appended below. A
// reply that is not a list (a failure in disguise) changes neither the rows nor the cache.
class OMMyListViewController : public OMRefreshListViewController, public KRModelCellDelegate {
 public:
  using Cards = std::vector<std::shared_ptr<KRLayoutInfo>>;

  [[nodiscard]] const Cards& cards() const { return cards_; }
  [[nodiscard]] const std::shared_ptr<ui::Label>& headerLabel() const { return headerLabel_; }

  void viewDidLoad() override;
  bool fetchFromCache();
  void fetchNewData() override;
  void insertAtBottom() override;

  [[nodiscard]] int numberOfRowsInSection(ui::TableView& tableView, int section) override;

 protected:
  struct Header {
    QString title;
    QString iconKey;
    ui::Rect iconFrame;
    // The user's statistic the list counts, the header's text for a count ("%1") and for none.
    std::function<QJsonValue(const OMRestStatInfo&)> count;
    QString countText;
    QString emptyText;
  };
  [[nodiscard]] virtual Header header() const = 0;
  // The header's text from the signed-in user's statistics.
  [[nodiscard]] static QString headerText(const Header& head);
  [[nodiscard]] virtual int cacheType() const = 0;
  [[nodiscard]] virtual QString listKey() const = 0;
  [[nodiscard]] virtual QJsonObject refreshParameters() const = 0;
  // The refresh's parameters with the cursor of the last row; `strict` only for lists that page inclusively.
  [[nodiscard]] virtual QJsonObject nextPageParameters(const std::shared_ptr<KRLayoutInfo>& last,
                                                       bool strict) const = 0;
  // Lists whose cursor includes the boundary drop rows they show already, and ask once strictly when a page
  // brought nothing new.
  [[nodiscard]] virtual bool pagesInclusively() const { return false; }
  // Two cards show the same row.
  [[nodiscard]] virtual bool sameRow(const KRLayoutInfo& a, const KRLayoutInfo& b) const;
  [[nodiscard]] virtual std::shared_ptr<KRHttpApi> request(const QJsonObject& parameters) const = 0;
  // The card of one dictionary of the list; nothing skips it.
  [[nodiscard]] virtual std::shared_ptr<KRLayoutInfo> cardOf(const QJsonValue& entry) const = 0;
  [[nodiscard]] Cards& mutableCards() { return cards_; }
  // {"id": the community user's id}: the cache info of the user's lists.
  [[nodiscard]] static QJsonObject userInfo();
  [[nodiscard]] static QJsonValue userId();
  // Removes the row showing the item with this id, wherever it is now, and writes the cache again.
  bool removeRowWithId(const QJsonValue& id);
  // Writes the rows back to the cache after a change of the list on the phone.
  void rewriteCache() const;
  void fill(const QJsonArray& array);

 private:
  void buildHeader();
  void loadPage(bool strict);
  Cards cards_;
  // The dictionary each card was made from, in the same order.
  std::vector<QJsonValue> entries_;
  std::shared_ptr<ui::Label> headerLabel_;
};
