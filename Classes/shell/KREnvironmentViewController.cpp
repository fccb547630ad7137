/*
 * Shows two lists of hosts as table sections and records the row tapped in each. viewDidLoad
 * copies both clients' lists into dataArray_, which the count and cell methods read, while a tap
 * takes its host from the clients' lists again. The check mark has no state of its own here: it is
 * worked out from the user defaults whenever a cell is filled, so a tap stores first and reloads
 * afterwards.
 */
#include "Classes/shell/KREnvironmentViewController.h"

#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/community/OMHttpClient.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Text/Font.h"

namespace {

// Keeps the order of the hosts, so a row number means the same host here and in the list a tap
// reads.
std::vector<QVariantMap> rowsOf(const QStringList& hosts) {
  std::vector<QVariantMap> rows;
  for (const QString& host : hosts) rows.push_back({{QStringLiteral("title"), host}});
  return rows;
}

// Section 0 has its own key; any other section number falls to the community key.
const QString& keyOfSection(int section) {
  return section == 0 ? KREnvironmentViewController::kCoupleKey : KREnvironmentViewController::kCommunityKey;
}

}  // namespace

void KREnvironmentViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  const auto& table = tableView();
  table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::SingleLine);
  table->setTableHeaderView(std::make_shared<ui::View>(ui::Rect()));
  table->setTableFooterView(std::make_shared<ui::View>(ui::Rect()));
  dataArray_ = {rowsOf(KRHttpClient::domainArray()), rowsOf(OMHttpClient::domainArray())};
}

void KREnvironmentViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  setTitle(QStringLiteral("环境选择"));
  // Fills the cells again on each appearance, so a choice stored while the page was hidden shows
  // up.
  tableView()->reloadData();
}

int KREnvironmentViewController::numberOfSectionsInTableView(ui::TableView& tableView) {
  (void)tableView;
  return static_cast<int>(dataArray_.size());
}

int KREnvironmentViewController::numberOfRowsInSection(ui::TableView& tableView, int section) {
  (void)tableView;
  // With two sections, section 2 gives 0 rows instead of reading past the end.
  if (section < 0 || static_cast<std::size_t>(section) >= dataArray_.size()) return 0;
  return static_cast<int>(dataArray_[static_cast<std::size_t>(section)].size());
}

ui::TableViewCell::Ptr KREnvironmentViewController::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                         const ui::IndexPath& indexPath) {
  auto cell = tableView.dequeueReusableCellWithIdentifier(kCellIdentifier);
  if (!cell) {
    cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
    cell->setBackgroundColor(ui::Color::white());
    cell->textLabel()->setFont(ui::Font::systemFontOfSize(17));
    cell->textLabel()->setBackgroundColor(std::nullopt);
  }
  // at() throws on a bad index; a negative one becomes huge in the cast and throws too.
  const QString title = dataArray_.at(static_cast<std::size_t>(indexPath.section))
                            .at(static_cast<std::size_t>(indexPath.row))
                            .value(QStringLiteral("title"))
                            .toString();
  cell->textLabel()->setText(title);
  const auto chosen = fnd::UserDefaults::standardUserDefaults()->stringForKey(keyOfSection(indexPath.section));
  // Both outcomes are set because a reused cell would otherwise keep an old check mark. With
  // nothing stored, no row is marked.
  cell->setAccessoryType(chosen && *chosen == title ? ui::TableViewCellAccessoryType::Checkmark
                                                    : ui::TableViewCellAccessoryType::None);
  return cell;
}

void KREnvironmentViewController::didSelectRowAtIndexPath(ui::TableView& tableView, const ui::IndexPath& indexPath) {
  const QStringList hosts = indexPath.section == 0 ? KRHttpClient::domainArray() : OMHttpClient::domainArray();
  if (indexPath.row < 0 || indexPath.row >= hosts.size()) return;
  const auto defaults = fnd::UserDefaults::standardUserDefaults();
  defaults->setObject(hosts.at(indexPath.row), keyOfSection(indexPath.section));
  defaults->synchronize();
  KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
  tableView.deselectRowAtIndexPath(indexPath, true);
  tableView.reloadData();
}
