/*
 * Keeps a table of system notices in step with the local store. The store is the one source of the
 * list: opening the page reads it, a pull asks the message center for new messages and then reads
 * it again, and a tap writes the read mark back before the link or the text is shown. messages_ is
 * rebuilt whole by fetchDBData, which leaves reloading the table to its callers. Callbacks that
 * may outlive the page hold it weakly.
 */
#include "Classes/discover/KRSystemNoticeViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/discover/KRMessageCell.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/shell/helpers/UIView+Extension.h"

#include "Platform/Foundation/Application.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QUrl>

KRSystemNoticeViewController::KRSystemNoticeViewController() : KRSecondTableViewController(ui::TableViewStyle::Plain) {}

void KRSystemNoticeViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(QStringLiteral("系统消息"));
  const auto& table = tableView();
  std::weak_ptr<KRSystemNoticeViewController> weak =
      std::static_pointer_cast<KRSystemNoticeViewController>(sharedController());
  ui::PullToRefreshView::addPullToRefreshWithActionHandler(table, [weak] {
    if (const auto me = weak.lock()) me->insertTopData();
  });
  // The stored rows are read before the pull starts, so the page has its known notices while the
  // answer is on its way or if none comes.
  fetchDBData();
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) pull->triggerRefreshing(false);
}

void KRSystemNoticeViewController::viewDidAppear(bool animated) {
  KRSecondTableViewController::viewDidAppear(animated);
  tableView()->reloadData();
}

// Clears before it looks for the store, so a missing store or a query without a result leaves an
// empty list, not the old rows.
void KRSystemNoticeViewController::fetchDBData() {
  messages_.clear();
  const auto s = KRStoreEngine::shareInstance();
  if (!s) return;
  if (const auto rows = s->selectModel<KRMessage>(KRStoreCatalogue::messagesOfTypeUnreadFirst(KRMessageTypeSystemNotice))) {
    for (const auto& row : *rows) {
      if (row) messages_.push_back(std::make_shared<KRRestMessage>(*row));
    }
  }
}

void KRSystemNoticeViewController::insertTopData() {
  std::weak_ptr<KRSystemNoticeViewController> weak =
      std::static_pointer_cast<KRSystemNoticeViewController>(sharedController());
  // Replies in the same answer are stored too: the next cursor passes them.
  KRMessageCenter::pullKRMessagesForTable(tableView(), [weak] {
    if (const auto me = weak.lock()) {
      me->fetchDBData();
      me->tableView()->reloadData();
    }
  });
}

int KRSystemNoticeViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(messages_.size()); }

ui::TableViewCell::Ptr KRSystemNoticeViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                          const ui::IndexPath& indexPath) {
  auto cell = std::dynamic_pointer_cast<KRMessageCell>(table.dequeueReusableCellWithIdentifier(KRMessageSystemCell::kIdentifier));
  if (!cell) cell = KRMessageCell::create<KRMessageSystemCell>();
  // messages_ can be rebuilt before the table reloads, so a row past its end gets a cell with no
  // message set.
  if (indexPath.row >= 0 && indexPath.row < static_cast<int>(messages_.size())) {
    cell->setMessage(messages_[static_cast<std::size_t>(indexPath.row)]);
  }
  return cell;
}

std::optional<double> KRSystemNoticeViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) {
  return KRMessageCell::kHeight;
}

void KRSystemNoticeViewController::openLink(const QString& address) {
  const QUrl url(address);
  const QString scheme = url.scheme().toLower();
  const auto app = fnd::Application::sharedApplication();
  // The web schemes are ruled out before canOpenURL is asked, so a web page stays in the app even
  // where another program could open it.
  if (scheme != QLatin1String("http") && scheme != QLatin1String("https") && app && app->canOpenURL(url)) {
    app->openURL(url);
    return;
  }
  if (const auto nav = navigationController()) nav->pushViewController(std::make_shared<KRWebViewController>(address), true);
}

void KRSystemNoticeViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(messages_.size())) return;
  const auto message = messages_[static_cast<std::size_t>(indexPath.row)];
  // The object is shared with messages_, so a reload shows the notice as read without a new query.
  // Its place in the unread-first order changes at the next fetchDBData.
  message->setIs_read(1);
  if (const auto s = KRStoreEngine::shareInstance()) s->updateModel(message->toDBModel());
  const QString address = message->url().toString();
  const QUrl url(address);
  // A link needs a scheme: a bare word such as "news" parses as a valid relative URL but has none,
  // so the notice's text is shown instead.
  if (!address.isEmpty() && url.isValid() && !url.scheme().isEmpty()) {
    table.reloadData();
    openLink(address);
    return;
  }
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("系统通知"), message->content().toString(), QStringLiteral("确定"));
  std::weak_ptr<KRSystemNoticeViewController> weak =
      std::static_pointer_cast<KRSystemNoticeViewController>(sharedController());
  UIView_Extension::showWithCompletionHandler(alert, [weak](int) {
    if (const auto me = weak.lock()) me->tableView()->reloadData();
  });
}
