/*
 * Presents three message sources in one table by swapping the table's data source when the segment
 * changes. Row handling asks current() for the selected source, whose rows run from unread cards
 * through further cards to a closing row that loads more. viewDidLoad has to run before a segment
 * can be switched, because it creates the control. A tap on an unread row writes the read mark to
 * the store and to the loaded models, recolours their cards, and then hands the message to open(),
 * which picks the screen by the message's class.
 */
#include "Classes/community/messages/OMNotificationCenterViewController.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/community/OMRestBud.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/Model/community/OMRestUserMessage.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/messages/OMMessageDetailViewController.h"
#include "Classes/layout/KRDrawItemURL.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Foundation/URL.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"

namespace {

// The order has to match the cases in current() and the array in viewDidLoad, since the three are
// tied together only by index.
const QStringList& segmentTitles() {
  static const QStringList titles{QStringLiteral("种的树"), QStringLiteral("发的芽"), QStringLiteral("系统")};
  return titles;
}

// A missing card and a card with another kind of model both give null, so callers need a single
// check.
std::shared_ptr<OMRestMessage> messageOf(const std::shared_ptr<KRLayoutInfo>& card) {
  return card ? std::dynamic_pointer_cast<OMRestMessage>(card->model()) : nullptr;
}

}  // namespace

OMNotificationCenterViewController::OMNotificationCenterViewController()
    : tree_(std::make_shared<OMTreeMessageDataSource>()),
      bud_(std::make_shared<OMBudMessageDataSource>()),
      system_(std::make_shared<OMSystemMessageDataSource>()) {}

// Until viewDidLoad has made the control, index 0 stands in for the selection. An index other than
// 1 or 2 also falls back to the tree source, so callers can use the result without a null check.
std::shared_ptr<OMMessageDataSource> OMNotificationCenterViewController::current() const {
  switch (segments_ ? segments_->selectedSegmentIndex() : 0) {
    case 1:
      return bud_;
    case 2:
      return system_;
    default:
      return tree_;
  }
}

void OMNotificationCenterViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  view()->addSubview(tableView());
  segments_ = std::make_shared<ui::SegmentedControl>(segmentTitles());
  segments_->setFrame({0, 0, kSegmentWidth * segmentTitles().size(), 29});
  // The controller owns the control and the control keeps the handler, so a strong pointer in the
  // handler would form a cycle and keep both alive.
  std::weak_ptr<OMNotificationCenterViewController> weak =
      std::static_pointer_cast<OMNotificationCenterViewController>(sharedController());
  segments_->addTarget(
      weak,
      [weak](ui::Control& control) {
        if (const auto self = weak.lock()) self->segmentedControlValueChanged(static_cast<ui::SegmentedControl&>(control));
      },
      ui::ControlEventValueChanged);
  navigationItem()->setTitleView(segments_);
  const std::shared_ptr<OMMessageDataSource> order[] = {tree_, bud_, system_};
  for (const auto& source : order) source->setCellDelegate(weak);
  int first = 0;
  // Opens on the leftmost segment that has something unread: with counts 0, 2 and 5 it is index 1.
  // With nothing unread anywhere, first stays 0.
  for (int i = 0; i < 3; ++i) {
    if (order[i]->unreadCount() >= 1) {
      first = i;
      break;
    }
  }
  // Comes last because it loads and shows the segment at once, which needs the control and the
  // cell delegates in place.
  setSegmentControlIndex(first);
}

void OMNotificationCenterViewController::viewWillAppear(bool animated) {
  KRSecondTableViewController::viewWillAppear(animated);
  std::weak_ptr<OMNotificationCenterViewController> weak =
      std::static_pointer_cast<OMNotificationCenterViewController>(sharedController());
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("置为已读"), weak, [weak] {
        if (const auto self = weak.lock()) self->allRead();
      }));
  // Redraws the rows already loaded without reading the store again, so further rows the user has
  // loaded stay in the list.
  tableView()->reloadData();
}

// Calls the change handler itself, so a switch made by code loads the segment just as a tap does.
// Before viewDidLoad it does nothing.
void OMNotificationCenterViewController::setSegmentControlIndex(int index) {
  if (!segments_) return;
  segments_->setSelectedSegmentIndex(index);
  segmentedControlValueChanged(*segments_);
}

void OMNotificationCenterViewController::segmentedControlValueChanged(ui::SegmentedControl& control) {
  const auto source = current();
  // The table gets the new source before the load, so the reload at the end of loadUnreadFromDB
  // already asks the right one for its rows.
  tableView()->setDataSource(source);
  KRHttpHooks::event(QStringLiteral("4_omela_noti_mode_switch"),
                     control.titleForSegmentAtIndex(control.selectedSegmentIndex()));
  loadUnreadFromDB();
}

void OMNotificationCenterViewController::loadUnreadFromDB() {
  current()->loadUnreadFromDB();
  tableView()->reloadData();
}

void OMNotificationCenterViewController::loadMoreFromDB() {
  current()->loadMoreFromDB();
  tableView()->reloadData();
}

void OMNotificationCenterViewController::allRead() {
  const auto source = current();
  // The store and the constraint are both optional. Without either, the update is skipped, but the
  // loaded entries are still marked and redrawn below.
  if (const auto store = KRStoreEngine::shareInstance()) {
    if (const auto constraint = source->allReadConstraints()) store->updateModel<OMBird>(*constraint);
  }
  KRHttpHooks::event(QStringLiteral("4_omela_noti_set_read"), QString());
  source->markAllEntriesRead();
  tableView()->reloadData();
}

std::optional<double> OMNotificationCenterViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                                  const ui::IndexPath& indexPath) {
  const auto source = current();
  // With 3 unread and 2 further cards, rows 0 to 2 are unread, rows 3 and 4 are further cards at
  // index row - 3, and row 5 gets the fixed height of the loading row. didSelectRowAtIndexPath
  // splits the rows the same way, and the two must agree.
  const auto row = std::size_t(indexPath.row);
  const std::size_t unread = source->unreadMessages().size();
  if (row < unread) return source->unreadMessages()[row]->size().height;
  if (row < unread + source->moreMessages().size()) return source->moreMessages()[row - unread]->size().height;
  return OMMessageDataSource::kMoreRowHeight;
}

void OMNotificationCenterViewController::didSelectRowAtIndexPath(ui::TableView& tableView,
                                                                 const ui::IndexPath& indexPath) {
  tableView.deselectRowAtIndexPath(indexPath, true);
  const auto source = current();
  auto& unread = source->unreadMessages();
  const auto& more = source->moreMessages();
  const auto row = std::size_t(indexPath.row);
  // Must be tested first: the loading row has no card, and indexing either list with it would run
  // past the end.
  if (row >= unread.size() + more.size()) {
    KRHttpHooks::event(QStringLiteral("4_omela_noti_load_more"), QString());
    loadMoreFromDB();
    return;
  }
  // Further cards are opened without changing their read state in the store or in memory.
  if (row >= unread.size()) {
    open(messageOf(more[row - unread.size()]));
    return;
  }
  const auto card = unread[row];
  const auto message = messageOf(card);
  if (!message) return;
  const auto store = KRStoreEngine::shareInstance();
  const qint64 type = fnd::integerValueOf(message->msg_to_type());
  // Types 2 and 3 are marked by target, not one by one: reading one reply reads the loaded replies
  // about the same thing. Other types mark just the tapped message.
  if (type == 2 || type == 3) {
    const auto reply = std::dynamic_pointer_cast<OMRestUserMessage>(message);
    const QJsonValue target = reply ? reply->msg_to_id() : QJsonValue();
    if (store) store->updateModel<OMBird>(KRStoreCatalogue::markRepliesAboutTargetRead(target));
    const qint64 targetId = fnd::integerValueOf(target);
    // Repeats in memory what the store update did, so the list need not be loaded again. If the
    // tapped reply's target is 7 and the unread targets are 7, 9 and 7, the first and third are
    // marked. Cards are recoloured in place and not moved, so row numbers stay valid.
    for (const auto& entry : unread) {
      const auto other = std::dynamic_pointer_cast<OMRestUserMessage>(messageOf(entry));
      if (!other || fnd::integerValueOf(other->msg_to_id()) != targetId) continue;
      other->setIs_read(QJsonValue(1));
      OMMessageDataSource::recolour(*entry);
    }
  } else {
    if (store) store->updateModel<OMBird>(KRStoreCatalogue::markBirdRead(message->id()));
    message->setIs_read(QJsonValue(1));
    OMMessageDataSource::recolour(*card);
  }
  open(message);
}

bool OMNotificationCenterViewController::didClickedItemURL(const std::shared_ptr<KRDrawItemURL>& item) {
  if (!item) return true;
  // The item carries the row it was drawn in, which finds the notice again. If that row has no
  // message, a null id is passed on.
  const auto message = messageOf(current()->cardAtRow(item->row()));
  Tools::jumpToURL(OMMessageDetailViewController::linkWithBirdId(item->url(), message ? message->id() : QJsonValue()));
  return true;
}

void OMNotificationCenterViewController::open(const std::shared_ptr<OMRestMessage>& message) {
  if (!message) return;
  if (const auto reply = std::dynamic_pointer_cast<OMRestUserMessage>(message)) {
    OMCommunityScreens::BudRequest request;
    request.fromMessageType = int(fnd::integerValueOf(reply->msg_to_type()));
    // For type 1 the message's own content is the bud to show. For other types the bud is what the
    // message answers, and its own content becomes the sub-bud to reply to.
    if (request.fromMessageType == 1) {
      request.bud = reply->msg_content_detail();
    } else {
      request.bud = reply->msg_to_content();
      request.toReplySubBud = reply->msg_content_detail();
    }
    if (const auto bud = std::dynamic_pointer_cast<OMRestBud>(request.bud)) {
      request.title = bud->post_title().toString();
    }
    OMCommunityScreens::bud(navigationController(), request);
    return;
  }
  const auto notice = std::dynamic_pointer_cast<OMRestSystemMessage>(message);
  if (!notice) return;
  const QString address = notice->url().toString();
  // An address leaves this screen only if it parses and has a scheme. An empty one, or one such as
  // "help/1", falls through to the detail screen.
  if (const auto url = address.isEmpty() ? std::nullopt : fnd::URL::URLWithString(address);
      url && !url->scheme().isEmpty()) {
    Tools::jumpToURL(url);
    return;
  }
  auto detail = std::make_shared<OMMessageDetailViewController>();
  detail->setMessage(notice);
  if (const auto nav = navigationController()) nav->pushViewController(detail, true);
}
