#include "Classes/chat/KRChatViewController.h"

#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/IMConversation+Extension.h"
#include "Classes/chat/IMMessage+Extension.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatTextCell.h"
#include "Classes/chat/KRDatingCallOff.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModelManager.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRNavTipsView.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"

#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMDeviceManager.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/ViewAnimation.h"
#include "Platform/UI/Gestures/LongPressGestureRecognizer.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Views/Screen.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

constexpr unsigned kTop = 0;

KRChatViewController::Model modelOf(const KRChatViewController::Row& row) {
  const auto* model = std::get_if<KRChatViewController::Model>(&row);
  return model ? *model : nullptr;
}

}  // namespace

KRChatViewController::KRChatViewController(QString chatter, bool isGroup)
    : chatter_(std::move(chatter)), isChatGroup_(isGroup) {}

KRChatViewController::Ptr KRChatViewController::initWithChatter(const QString& chatter, bool isGroup) {
  Ptr screen(new KRChatViewController(chatter, isGroup));
  const auto c = clients::IMClient::sharedClient();
  screen->conversation_ = c->conversationForChatter(chatter);
  screen->store_ = c->messageStore();
  screen->device_ = c->deviceManager();
  if (screen->conversation_) {
    IMConversation_Extension::handleTimeoutDatingMessages(*screen->conversation_);
    IMConversation_Extension::markAllMessagesAsRead_ByDB(*screen->conversation_, true);
    // A plan whose invitation the partner called off, and whose removal did not reach the service before.
    KRDatingCallOff::removeLeftPlans(*screen->conversation_);
  }
  screen->messageQueue_ = fnd::DispatchQueue::createSerial(QStringLiteral("com.norvale.korrin.chat.list"));
  return screen;
}

KRChatViewController::~KRChatViewController() {
  fnd::NotificationCenter::defaultCenter().removeObserver(this);
  // The session manager and the device manager hold the screen weakly: they let go by themselves. At the
  // program's end the client may have gone before the screen.
  if (const auto device = device_.lock()) device->stopPlayingAudio();
}

QString KRChatViewController::genderLabel() {
  return KRUserInfo::shareInfo()->gender() == 2 ? QStringLiteral("女") : QStringLiteral("男");
}

KRChatViewController::Ptr KRChatViewController::self() {
  return std::static_pointer_cast<KRChatViewController>(sharedController());
}

std::weak_ptr<KRChatViewController> KRChatViewController::weakSelf() { return self(); }

std::shared_ptr<clients::IMClient> KRChatViewController::client() const { return clients::IMClient::sharedClient(); }

std::shared_ptr<MessageReadManager> KRChatViewController::messageReadManager() const {
  return MessageReadManager::defaultManager();
}

std::vector<KRChatViewController::IMMessagePtr> KRChatViewController::messagesSnapshot() const {
  std::vector<IMMessagePtr> copy;
  messageQueue_->sync([&] { copy = messages_; });
  return copy;
}

const UIInputToolbar::Ptr& KRChatViewController::inputToolbar() {
  if (!inputToolbar_) {
    const double width = ui::Screen::mainScreen().bounds().size.width;
    inputToolbar_ = UIInputToolbar::create({0, view()->bounds().size.height - kInputBarHeight, width, kInputBarHeight});
    inputToolbar_->setIsEmotionButtonVisible(true);
    inputToolbar_->setIsVoiceButtonVisible(true);
    inputToolbar_->setIsPlusButtonVisible(true);
    inputToolbar_->setInputDelegate(std::static_pointer_cast<UIInputToolbarDelegate>(self()));
    inputToolbar_->textView()->setPlaceholder(fnd::Localization::localizedString(QStringLiteral("亲爱的~"), QString()));
    inputToolbar_->textView()->setMaximumNumberOfLines(5);
    inputToolbar_->textView()->setReturnKeyType(ui::ReturnKeyType::Send);
    inputToolbar_->textView()->setAutoResignFirstResponder(false);
    inputToolbar_->setShowsEmotionSendButton(true);
    inputToolbar_->setShowsEmotionMenu(true);
    inputToolbar_->setMoreButtonKeys({UIInputToolBarMorePictureKey, UIInputToolBarMoreCameraKey,
                                      UIInputToolBarMoreVideoKey, UIInputToolBarMoreDateKey});
  }
  return inputToolbar_;
}

// ---- life cycle

void KRChatViewController::viewDidLoad() {
  KRTableViewController::viewDidLoad();
  KRHttpHooks::event(QStringLiteral("4_chat_view_opened"), genderLabel());
  const auto me = self();
  auto& center = fnd::NotificationCenter::defaultCenter();
  for (const auto& name : {kKRChatReconnectNotification, kKRChatDisconnectedNotification, kKRChatConnectedNotification}) {
    center.addObserver(me, &KRChatViewController::networkStatusChanged, name);
  }
  auto title = KRSkinNavigationTitleView::createWithType(2);
  title->setTitle(kTitle);
  setTitleView(title);
  navigationItem()->setTitleView(title);
  const auto& table = tableView();
  table->setFrame(view()->bounds());
  table->setAllowsSelectionDuringEditing(true);
  table->setAllowsMultipleSelectionDuringEditing(true);
  setDefaultBarButtons();
  const auto weak = weakSelf();
  UIScrollView_KRInfiniteScrolling::addInfiniteScrollingWithActionHandler(
      table,
      [weak] {
        if (const auto chat = weak.lock()) chat->loadMoreMessages();
      },
      kTop);
  auto longPress = std::make_shared<ui::LongPressGestureRecognizer>();
  longPress->setMinimumPressDuration(0.5);
  longPress->addTarget(std::weak_ptr<const void>(me), [weak](ui::GestureRecognizer& recognizer) {
    const auto chat = weak.lock();
    if (chat && recognizer.state() == ui::GestureRecognizerState::Began) {
      chat->handleLongPressAtPoint(recognizer.locationInView(chat->tableView().get()));
    }
  });
  table->addGestureRecognizer(longPress);
  client()->deviceManager()->addDelegate(std::static_pointer_cast<clients::IMDeviceManagerDelegate>(me));
  KRChatManager::shareInstance()->setDelegate(std::static_pointer_cast<KRChatManagerDelegate>(me));
  isScrollToBottom_ = true;
  inputbarHeight_ = kInputBarHeight;
  view()->addSubview(inputToolbar());
  changePositionWithInputbarHeight(kInputBarHeight, kMoveSeconds);
  loadMoreMessages();
}

void KRChatViewController::setDefaultBarButtons() {
  const auto weak = weakSelf();
  const std::weak_ptr<const void> target = sharedController();
  navigationItem()->setLeftBarButtonItem(KRNavManager::shareInstance()->createBarButtonItemWithKey(
      QStringLiteral("kCommonBackIconImage"), target, [weak] {
        if (const auto chat = weak.lock()) chat->dismiss();
      }));
  navigationItem()->setRightBarButtonItem(
      KRNavManager::shareInstance()->createBarButtonItemWithTitle(QStringLiteral("生成点滴"), target, [weak] {
        if (const auto chat = weak.lock()) chat->switchEditMode();
      }));
}

void KRChatViewController::viewWillAppear(bool animated) {
  KRTableViewController::viewWillAppear(animated);
  if (isScrollToBottom_) {
    scrollViewToBottom(true);
  } else {
    isScrollToBottom_ = true;
  }
}

void KRChatViewController::viewWillDisappear(bool animated) {
  KRTableViewController::viewWillDisappear(animated);
  // The menu belongs to a row of this screen; another screen never shows it.
  ui::EditMenu::sharedMenuController().setMenuVisible(false);
  if (conversation_) {
    IMConversation_Extension::markAllMessagesAsRead_ByDB(*conversation_, true);
  }
  client()->deviceManager()->disableProximitySensor();
  KRDrawerManager::shareManager()->refreshBadge();
}

void KRChatViewController::dismiss() { KRChatManager::shareInstance()->dismissChatVC(); }

void KRChatViewController::setTitleText(const QString& text, bool busy) {
  if (const auto& title = titleView()) {
    title->setTitle(text);
  }
  setIsBusying(busy);
}

void KRChatViewController::networkStatusChanged(const fnd::Notification& notification) {
  if (!titleView()) {
    return;
  }
  if (notification.name() == kKRChatConnectedNotification) {
    setTitleText(kTitle, false);
  } else if (notification.name() == kKRChatDisconnectedNotification) {
    setTitleText(kDisconnectedTitle, false);
  } else if (notification.name() == kKRChatReconnectNotification) {
    setTitleText(kConnectingTitle, true);
  }
}

// ---- rows

std::vector<KRChatViewController::Row> KRChatViewController::formatMessage(const IMMessagePtr& message) {
  return formatMessages({message});
}

bool KRChatViewController::timeRowBefore(const fnd::Date& date) {
  if (std::abs(date.timeIntervalSinceDate(chatTagDate_)) <= kTimeRowGap) return false;
  chatTagDate_ = date;
  continuousMessageCount_ = 0;
  return true;
}

bool KRChatViewController::timeRowAfterOneMore() {
  if (continuousMessageCount_++ <= kRowsPerTimeRow - 2) return false;
  continuousMessageCount_ = 0;
  return true;
}

std::vector<KRChatViewController::Row> KRChatViewController::formatMessages(const std::vector<IMMessagePtr>& messages) {
  std::vector<Row> rows;
  for (const auto& message : messages) {
    if (!message) continue;
    const fnd::Date date = NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(message->timestamp()));
    if (timeRowBefore(date)) rows.emplace_back(kTimePrefix + NSDate_Extension::formattedTime(date));
    const auto model = MessageModelManager::modelWithMessage(message);
    if (!model) continue;
    if (model->customType() == 3 && !model->systemMessage().isNull()) {
      rows.emplace_back(model->systemMessage());
    } else {
      rows.emplace_back(model);
    }
    // The message's own time: a row labelled with the moment of building would call old messages new.
    if (timeRowAfterOneMore()) rows.emplace_back(kTimePrefix + NSDate_Extension::formattedTime(date));
  }
  return rows;
}

std::vector<KRChatViewController::Row> KRChatViewController::formatLoadedMessages(const std::vector<IMMessagePtr>& messages) {
  primeTimeRows(messages.empty() ? nullptr : messages.front());
  return formatMessages(messages);
}

void KRChatViewController::primeTimeRows(const IMMessagePtr& first) {
  chatTagDate_ = fnd::Date(0);
  continuousMessageCount_ = 0;
  if (!first || !store_) return;
  constexpr qint64 kGapMs = static_cast<qint64>(kTimeRowGap * 1000);
  for (int want = kPrimeStep;; want *= 2) {
    // Those stored before the first, oldest first (one of the same millisecond counts when stored before it).
    auto before = store_->messagesBefore(chatter_, want, first->timestamp() + 1);
    const bool whole = static_cast<int>(before.size()) < want;
    const auto at = std::find_if(before.begin(), before.end(),
                                 [&](const auto& m) { return m->messageId() == first->messageId(); });
    if (at != before.end()) {
      before.erase(at, before.end());
    } else {
      std::erase_if(before, [&](const auto& m) { return m->timestamp() >= first->timestamp(); });
    }
    // The chain starts anew at a message more than a minute after the one before it: it gets a time row whatever
    // came earlier. From the last such start on, the rows are what the whole conversation would give.
    std::size_t start = before.size();
    qint64 next = first->timestamp();
    while (start > 0 && next - before[start - 1]->timestamp() <= kGapMs) {
      next = before[--start]->timestamp();
    }
    if (start == 0 && !whole && want < kMaxPrime) continue;
    for (std::size_t i = start; i < before.size(); ++i) {
      timeRowBefore(NSDate_Extension::dateWithTimeIntervalInMilliSecondSince1970(double(before[i]->timestamp())));
      timeRowAfterOneMore();
    }
    return;
  }
}

std::optional<int> KRChatViewController::rowOfMessageId(const QString& messageId) const {
  for (int i = 0; i < static_cast<int>(dataSource_.size()); ++i) {
    const auto model = modelOf(dataSource_[i]);
    if (model && model->messageId() == messageId) return i;
  }
  return std::nullopt;
}

std::optional<KRChatViewController::ReadingAnchor> KRChatViewController::readingAnchor() {
  const auto& table = tableView();
  const double top = table->contentOffset().y;
  for (int i = 0; i < static_cast<int>(dataSource_.size()); ++i) {
    const auto model = modelOf(dataSource_[i]);
    if (!model) continue;
    const ui::Rect rect = table->rectForRowAtIndexPath({i, 0});
    if (rect.maxY() > top) return ReadingAnchor{model->messageId(), rect.minY() - top};
  }
  return std::nullopt;
}

void KRChatViewController::scrollToTop(int row) {
  const auto& table = tableView();
  const int count = table->numberOfRowsInSection(0);
  if (count == 0) return;
  table->scrollToRowAtIndexPath({std::clamp(row, 0, count - 1), 0}, ui::TableViewScrollPosition::Top, false);
}

void KRChatViewController::loadMoreMessages() {
  const auto weak = weakSelf();
  messageQueue_->async([weak] {
    const auto chat = weak.lock();
    if (!chat) return;
    const int n = static_cast<int>(chat->messages_.size());
    const int want = n + kPageSize;
    auto page = chat->newestMessages(want);
    const bool more = static_cast<int>(page.size()) >= want;
    std::vector<Row> rows;
    if (!page.empty()) {
      chat->messages_ = page;
      rows = chat->formatLoadedMessages(page);
      if (!more) rows.insert(rows.begin(), Row(kWelcome));
    } else {
      rows.emplace_back(kWelcome);
    }
    fnd::DispatchQueue::mainQueue()->async([weak, rows = std::move(rows), more, n]() mutable {
      const auto screen = weak.lock();
      if (!screen) return;
      const auto& table = screen->tableView();
      const auto top = UIScrollView_KRInfiniteScrolling::topInfiniteScrollingView(*table);
      if (!more) {
        screen->pagingEnabled_ = false;
        if (top) {
          top->setEnabled(false);
          top->stopAnimating();
        }
      }
      // Ticks made in edit mode survive the page.
      for (const auto& row : rows) {
        const auto fresh = modelOf(row);
        if (!fresh) continue;
        for (const auto& old : screen->dataSource_) {
          const auto oldModel = modelOf(old);
          if (oldModel && oldModel->messageId() == fresh->messageId()) {
            fresh->setSelected(oldModel->isSelected());
            break;
          }
        }
      }
      // The message read first keeps its place on the screen: counting rows cannot, since time rows come and go
      // as the list is formatted again.
      const auto anchor = screen->readingAnchor();
      screen->dataSource_ = std::move(rows);
      if (top) top->stopAnimating();
      table->reloadData();
      const auto row = anchor ? screen->rowOfMessageId(anchor->messageId) : std::nullopt;
      if (row) {
        const double y = table->rectForRowAtIndexPath({*row, 0}).minY() - anchor->fromTop;
        table->setContentOffset(table->clampedOffset({table->contentOffset().x, y}));
      } else {
        // Rows taken from the store meanwhile can make this fall below the first row.
        screen->scrollToTop(static_cast<int>(screen->dataSource_.size()) - n - 1);
      }
    });
  });
}

std::vector<KRChatViewController::IMMessagePtr> KRChatViewController::newestMessages(int count) const {
  return store_ ? store_->messagesBefore(chatter_, count, 0) : std::vector<IMMessagePtr>{};
}

void KRChatViewController::addMessage(const IMMessagePtr& message) {
  if (!message) return;
  appendMessages({message}, false);
}

void KRChatViewController::addMessages(const std::vector<IMMessagePtr>& messages) { appendMessages(messages, false); }

void KRChatViewController::appendMessages(const std::vector<IMMessagePtr>& messages, bool remember) {
  std::vector<IMMessagePtr> list;
  for (const auto& m : messages) {
    if (m) list.push_back(m);
  }
  if (list.empty()) return;
  const auto weak = weakSelf();
  messageQueue_->async([weak, list, remember] {
    const auto chat = weak.lock();
    if (!chat) return;
    std::vector<IMMessagePtr> fresh;
    for (const auto& held : list) {
      const auto m = chat->asStored(held);
      if (!remember) {
        fresh.push_back(m);
        continue;
      }
      // Stored before a load read the store, the message already has its row from that load.
      const bool known = std::any_of(chat->messages_.rbegin(), chat->messages_.rend(),
                                     [&](const auto& k) { return k->messageId() == m->messageId(); });
      if (known) continue;
      chat->messages_.push_back(m);
      fresh.push_back(m);
    }
    auto rows = chat->formatMessages(fresh);
    fnd::DispatchQueue::mainQueue()->async([weak, rows = std::move(rows)]() mutable {
      const auto screen = weak.lock();
      if (!screen || rows.empty()) return;
      const auto& table = screen->tableView();
      const int first = static_cast<int>(screen->dataSource_.size());
      std::vector<ui::IndexPath> paths;
      for (int i = 0; i < static_cast<int>(rows.size()); ++i) paths.push_back({first + i, 0});
      table->beginUpdates();
      screen->dataSource_.insert(screen->dataSource_.end(), std::make_move_iterator(rows.begin()),
                                 std::make_move_iterator(rows.end()));
      table->insertRowsAtIndexPaths(paths, ui::TableViewRowAnimation::None);
      table->endUpdates();
      table->scrollToRowAtIndexPath(paths.back(), ui::TableViewScrollPosition::Bottom, true);
    });
  });
}

KRChatViewController::IMMessagePtr KRChatViewController::asStored(const IMMessagePtr& message) const {
  // An invitation's status moves in the store (answers, answers that crossed); a copy held since it was sent or
  // received may be older, so its row is drawn from what the store holds.
  if (!message || !store_ || IMMessage_Extension::messageCustomType(*message) != 2) return message;
  const auto stored = store_->message(message->messageId());
  if (!stored || stored->ext() == message->ext()) return message;
  auto copy = std::make_shared<clients::IMMessage>(*message);
  copy->setExt(stored->ext());
  return copy;
}

void KRChatViewController::reloadTableViewDataWithMessage(const IMMessagePtr& held) {
  if (!held) return;
  const auto weak = weakSelf();
  messageQueue_->async([weak, held] {
    const auto chat = weak.lock();
    if (!chat || chat->chatter_ != held->conversationChatter()) return;
    const auto message = chat->asStored(held);
    // A later rebuild starts from the message as it is now.
    for (auto& m : chat->messages_) {
      if (m->messageId() == message->messageId()) m = message;
    }
    auto model = MessageModelManager::modelWithMessage(message);
    fnd::DispatchQueue::mainQueue()->async([weak, model] {
      const auto screen = weak.lock();
      if (!screen || !model) return;
      const auto row = screen->rowOfMessageId(model->messageId());
      if (!row) return;
      model->setIndexPath({*row, 0});
      if (const auto cell = std::dynamic_pointer_cast<KRChatViewCell>(
              screen->tableView()->cellForRowAtIndexPath({*row, 0}))) {
        cell->setMessageModel(model);
      }
      screen->dataSource_[*row] = model;
    });
  });
}

void KRChatViewController::deleteTableViewDataWithMessage(const IMMessagePtr& message, std::function<void()> complete) {
  removeRowOfMessage(message, std::move(complete), {});
}

void KRChatViewController::removeRowOfMessage(const IMMessagePtr& message, std::function<void()> found,
                                              std::function<void()> missing) {
  if (!message) return;
  const auto weak = weakSelf();
  messageQueue_->async([weak, message, found = std::move(found), missing = std::move(missing)] {
    const auto chat = weak.lock();
    if (!chat || chat->chatter_ != message->conversationChatter()) return;
    fnd::DispatchQueue::mainQueue()->async([weak, id = message->messageId(), found, missing] {
      const auto screen = weak.lock();
      if (!screen) return;
      const auto row = screen->rowOfMessageId(id);
      if (!row) {
        if (missing) missing();
        return;
      }
      const auto& table = screen->tableView();
      table->beginUpdates();
      screen->dataSource_.erase(screen->dataSource_.begin() + *row);
      table->deleteRowsAtIndexPaths({{*row, 0}}, ui::TableViewRowAnimation::Fade);
      table->endUpdates();
      if (found) fnd::DispatchQueue::mainQueue()->after(kMoveSeconds, weak, [found] { found(); });
    });
  });
}

void KRChatViewController::forgetMessage(const QString& messageId) {
  const auto weak = weakSelf();
  messageQueue_->async([weak, messageId] {
    if (const auto chat = weak.lock()) {
      std::erase_if(chat->messages_, [&](const auto& m) { return m->messageId() == messageId; });
    }
  });
}

// ---- offline batches

void KRChatViewController::willReceiveOfflineMessages() { setTitleText(kReceivingTitle, true); }

void KRChatViewController::didFinishedReceiveOfflineMessages(const Messages& messages) {
  // What the server kept comes into the open chat: read, as what arrives while it is open.
  if (conversation_ && !messages.empty()) IMConversation_Extension::markAllMessagesAsRead_ByDB(*conversation_, true);
  mergeMessages(messages);
  setTitleText(kTitle, false);
}

void KRChatViewController::mergeMessages(const std::vector<IMMessagePtr>& messages) {
  const auto weak = weakSelf();
  messageQueue_->async([weak, messages] {
    const auto chat = weak.lock();
    if (!chat) return;
    bool added = false;
    for (const auto& m : messages) {
      if (!m) continue;
      const bool known = std::any_of(chat->messages_.rbegin(), chat->messages_.rend(),
                                     [&](const auto& k) { return k->messageId() == m->messageId(); });
      if (!known) {
        // After every message of its time or earlier, as the store orders them.
        const auto at = std::upper_bound(chat->messages_.begin(), chat->messages_.end(), m->timestamp(),
                                         [](qint64 t, const auto& k) { return t < k->timestamp(); });
        chat->messages_.insert(at, m);
        added = true;
      }
    }
    if (!added) return;
    auto rows = chat->formatLoadedMessages(chat->messages_);
    fnd::DispatchQueue::mainQueue()->async([weak, rows = std::move(rows)]() mutable {
      const auto screen = weak.lock();
      if (!screen) return;
      screen->dataSource_ = std::move(rows);
      const auto& table = screen->tableView();
      table->reloadData();
      table->setContentOffset({0, table->contentSize().height - table->frame().size.height}, true);
    });
  });
}

// ---- layout

void KRChatViewController::inputToolbarHeightForInputTool(UIInputToolbar&, double height) {
  if (height != inputbarHeight_) {
    inputbarHeight_ = height;
    changePositionWithInputbarHeight(height, kMoveSeconds);
  }
}

void KRChatViewController::changePositionWithInputbarHeight(double height, double duration) {
  const auto weak = weakSelf();
  ui::ViewAnimation::animateWithDuration(duration, [weak, height] {
    const auto chat = weak.lock();
    if (!chat) return;
    const auto& table = chat->tableView();
    const ui::Rect frame = table->frame();
    const double tableHeight = chat->view()->bounds().size.height - height;
    table->setFrame({frame.origin.x, frame.origin.y, frame.size.width, tableHeight});
    if (table->contentSize().height > tableHeight) {
      table->setContentOffset({0, table->contentSize().height - tableHeight}, true);
    }
  });
}

void KRChatViewController::scrollViewToBottom(bool) {
  const auto& table = tableView();
  if (table->contentSize().height > table->frame().size.height) {
    table->setContentOffset({0, table->contentSize().height - table->frame().size.height}, true);
  }
}

// ---- table

int KRChatViewController::numberOfRowsInSection(ui::TableView&, int) { return static_cast<int>(dataSource_.size()); }

ui::TableViewCell::Ptr KRChatViewController::cellForRowAtIndexPath(ui::TableView& table, const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataSource_.size())) {
    return KRChatTextCell::create();
  }
  const Row& row = dataSource_[indexPath.row];
  if (const auto* text = std::get_if<QString>(&row)) {
    auto cell = std::dynamic_pointer_cast<KRChatTextCell>(table.dequeueReusableCellWithIdentifier(KRChatTextCell::kReuseIdentifier));
    if (!cell) cell = KRChatTextCell::create();
    cell->setText(*text);
    return cell;
  }
  const auto model = std::get<Model>(row);
  model->setIndexPath(indexPath);
  const QString identifier = KRChatViewBaseCell::cellIdentifierForMessageModel(*model);
  auto cell = std::dynamic_pointer_cast<KRChatViewCell>(table.dequeueReusableCellWithIdentifier(identifier));
  if (!cell) {
    cell = KRChatViewCell::create(*model, identifier);
    cell->setBackgroundColor(ui::Color::clear());
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
  }
  cell->setMessageModel(model);
  cell->setChecked(model->isSelected());
  if (!model->isSender() && model->message()) {
    client()->sendReadAckForMessage(model->message());
  }
  return cell;
}

std::optional<double> KRChatViewController::heightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& indexPath) {
  if (indexPath.row < 0 || indexPath.row >= static_cast<int>(dataSource_.size())) return 0;
  const Row& row = dataSource_[indexPath.row];
  if (const auto* text = std::get_if<QString>(&row)) return KRChatTextCell::heightForText(*text);
  return KRChatViewCell::heightForRowAtIndexPath(*std::get<Model>(row));
}
