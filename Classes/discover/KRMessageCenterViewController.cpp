#include "Classes/discover/KRMessageCenterViewController.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/discover/KRMessageCell.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRSystemNoticeViewController.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

namespace {

std::shared_ptr<KRStoreEngine> store() { return KRStoreEngine::shareInstance(); }

KRMessageCenterViewController::Messages rowsOf(const KRStoreConstraint& constraint) {
  KRMessageCenterViewController::Messages out;
  const auto s = store();
  if (!s) return out;
  if (const auto rows = s->selectModel<KRMessage>(constraint)) {
    for (const auto& row : *rows) {
      if (row) out.push_back(std::make_shared<KRRestMessage>(*row));
    }
  }
  return out;
}

int typeOf(const KRRestMessage& message) { return static_cast<int>(fnd::integerValueOf(message.message_type())); }

}  // namespace

KRMessageCenterViewController::KRMessageCenterViewController() : KRSecondTableViewController(ui::TableViewStyle::Plain) {}

void KRMessageCenterViewController::viewDidLoad() {
  KRSecondTableViewController::viewDidLoad();
  setTitle(QStringLiteral("通知中心"));
  const auto& table = tableView();
  std::weak_ptr<KRMessageCenterViewController> weak =
      std::static_pointer_cast<KRMessageCenterViewController>(sharedController());
  ui::PullToRefreshView::addPullToRefreshWithActionHandler(table, [weak] {
    if (const auto me = weak.lock()) me->fetchNewData();
  });
  KRMessageCenter::shareCenter()->clearNewComment();
  fetchDBData();
  if (const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table)) pull->triggerRefreshing(false);
}

void KRMessageCenterViewController::viewDidAppear(bool animated) {
  KRSecondTableViewController::viewDidAppear(animated);
  reload();
}

const std::shared_ptr<ui::ImageView>& KRMessageCenterViewController::blankImageView() {
  if (!blankImageView_) {
    blankImageView_ =
        std::make_shared<ui::ImageView>(KRSkinManager::shareInstance()->loadImageWithName(QStringLiteral("notice_icon_blank")));
    blankImageView_->setCenter(view()->bounds().center());
    blankImageView_->setUserInteractionEnabled(false);
    // Over the table, not under it: the table must stay the view's first subview to start clear of the bar. It
    // shows only while no row but the summary is listed, and that row lies far above it.
    view()->insertSubviewAbove(blankImageView_, tableView());
  }
  return blankImageView_;
}

const std::shared_ptr<ui::Label>& KRMessageCenterViewController::blankLabel() {
  if (!blankLabel_) {
    blankLabel_ = std::make_shared<ui::Label>(ui::Rect());
    blankLabel_->setTextColor(ui::Color::lightGray());
    blankLabel_->setFont(ui::Font::systemFontOfSize(15));
    blankLabel_->setBackgroundColor(ui::Color::clear());
    blankLabel_->setText(kBlankText);
    blankLabel_->sizeToFit();
    const ui::Point centre = view()->bounds().center();
    blankLabel_->setCenter({centre.x, centre.y + blankImageView()->frame().height() / 2 + 20});
    blankLabel_->setUserInteractionEnabled(false);
    view()->insertSubviewAbove(blankLabel_, tableView());
  }
  return blankLabel_;
}

std::shared_ptr<KRRestMessage> KRMessageCenterViewController::getFirstMessage() {
  const auto s = store();
  if (!s) return nullptr;
  const auto unread = rowsOf(KRStoreCatalogue::unreadMessagesOfType(KRMessageTypeSystemNotice));
  auto summary = std::make_shared<KRRestMessage>();
  summary->setMessage_type(KRMessageTypeSystemNotice);
  if (unread.size() == 1) {
    summary->setContent(unread.front()->content());
  } else if (unread.size() > 1) {
    summary->setContent(QStringLiteral("%1条未读系统通知").arg(unread.size()));
  } else if (s->selectCountModel<KRMessage>(KRStoreCatalogue::messagesOfType(KRMessageTypeSystemNotice)) > 0) {
    summary->setContent(QStringLiteral("系统通知"));
  } else {
    return nullptr;
  }
  return summary;
}

void KRMessageCenterViewController::fetchDBData() {
  const auto now = static_cast<std::int64_t>(fnd::Clock::now());
  messages_.clear();
  for (const auto& list : {rowsOf(KRStoreCatalogue::liveMessagesOfType(KRMessageTypeBirthday, now)),
                           rowsOf(KRStoreCatalogue::liveMessagesOfType(KRMessageTypeAnniversary, now)),
                           rowsOf(KRStoreCatalogue::unreadMessagesOfType(KRMessageTypeReply))}) {
    messages_.insert(messages_.end(), list.begin(), list.end());
  }
  summary_ = getFirstMessage();
}

void KRMessageCenterViewController::reload() {
  const bool empty = messages_.empty();
  blankImageView()->setHidden(!empty);
  blankLabel()->setHidden(!empty);
  tableView()->reloadData();
}

void KRMessageCenterViewController::fetchNewData() {
  std::weak_ptr<KRMessageCenterViewController> weak =
      std::static_pointer_cast<KRMessageCenterViewController>(sharedController());
  KRMessageCenter::pullKRMessagesForTable(tableView(), [weak] {
    if (const auto me = weak.lock()) {
      me->fetchDBData();
      me->reload();
    }
  });
}

int KRMessageCenterViewController::numberOfRowsInSection(ui::TableView&, int) {
  return 1 + static_cast<int>(messages_.size());
}

ui::TableViewCell::Ptr KRMessageCenterViewController::cellForRowAtIndexPath(ui::TableView& table,
                                                                           const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) {
    auto cell = std::dynamic_pointer_cast<KRMessageCell>(table.dequeueReusableCellWithIdentifier(KRMessageSystemCell::kIdentifier));
    if (!cell) cell = KRMessageCell::create<KRMessageSystemCell>();
    cell->setMessage(summary_);
    cell->setHidden(summary_ == nullptr);
    return cell;
  }
  const auto& message = messages_[static_cast<std::size_t>(indexPath.row - 1)];
  const bool reply = typeOf(*message) == KRMessageTypeReply;
  const QString& identifier = reply ? KRMessageUserCell::kIdentifier : KRMessageAnniversaryCell::kIdentifier;
  auto cell = std::dynamic_pointer_cast<KRMessageCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = reply ? KRMessageCell::Ptr(KRMessageCell::create<KRMessageUserCell>())
                 : KRMessageCell::Ptr(KRMessageCell::create<KRMessageAnniversaryCell>());
  }
  cell->setMessage(message);
  cell->setHidden(false);
  return cell;
}

std::optional<double> KRMessageCenterViewController::heightForRowAtIndexPath(ui::TableView&,
                                                                            const ui::IndexPath& indexPath) {
  return indexPath.row == 0 && !summary_ ? 0.0 : KRMessageCell::kHeight;
}

void KRMessageCenterViewController::push(const ui::ViewController::Ptr& screen) {
  if (screen && navigationController()) navigationController()->pushViewController(screen, true);
}

void KRMessageCenterViewController::didSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  table.deselectRowAtIndexPath(indexPath, true);
  if (indexPath.row == 0) {
    push(std::make_shared<KRSystemNoticeViewController>());
    return;
  }
  if (indexPath.row - 1 >= static_cast<int>(messages_.size())) return;
  const auto message = messages_[static_cast<std::size_t>(indexPath.row - 1)];
  const auto s = store();
  switch (typeOf(*message)) {
    case KRMessageTypeReply: {
      const QJsonValue note = message->msg_to_content_id();
      for (const auto& m : messages_) {
        if (typeOf(*m) == KRMessageTypeReply && m->msg_to_content_id() == note) m->setIs_read(1);
      }
      if (s) s->updateModel<KRMessage>(KRStoreCatalogue::markReadByRecord(note, QJsonValue(int(KRMessageTypeReply))));
      table.reloadData();
      const QString noteId = note.isDouble() ? QString::number(fnd::integerValueOf(note)) : note.toString();
      push(KRNoteDetailViewController::initWithNoteId(QJsonValue(noteId)));
      return;
    }
    case KRMessageTypeAnniversary: {
      message->setIs_read(1);
      if (s) s->updateModel<KRMessage>(KRStoreCatalogue::markReadByMessageId(message->message_id(), QJsonValue(int(KRMessageTypeAnniversary))));
      table.reloadData();
      // The row stays (read) even when its anniversary was deleted meanwhile: that opens nothing.
      push(KRFavorityDetailViewController::ofStoredAnniversary(message->message_id()));
      return;
    }
    case KRMessageTypeBirthday: {
      message->setIs_read(1);
      if (s) s->updateModel<KRMessage>(KRStoreCatalogue::markReadByTypeAndMessageId(QJsonValue(int(KRMessageTypeBirthday)), message->message_id()));
      table.reloadData();
      const bool mine = (fnd::integerValueOf(message->message_id()) & 2) != 0;
      const auto account = KRUserInfo::shareInfo();
      const auto user = mine ? account->me() : account->other();
      const auto date = user ? user->birthday_date() : std::nullopt;
      if (date) push(std::make_shared<KRFavorityDetailViewController>(*date));
      return;
    }
    default:
      return;
  }
}
