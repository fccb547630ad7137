// The routing half of the message centre: every payload ends here, and its kind and the application's state
// decide what opens, what counts and what reloads.
#include "Classes/discover/KRMessageCenter.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRComment.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Http/KRUnanswered.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestMessage.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/community/groves/OMGroveViewController.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/helpers/UIView+Extension.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRBaseNavController.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SystemSound.h"
#include "Platform/UI/Controllers/AlertView.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

constexpr double kNoteDetailDelay = 0.5;
constexpr double kFetchAfterDetail = 1.0;
constexpr double kOpenLinkDelay = 1.0;

bool isActive() { return fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Active; }

// The screen the user sees, as far as routing needs to know it.
struct TopScreen {
  enum class Kind { Other, Passcode, Chat, NoteDetail, WebPage, Tree, Bud, Grove };
  Kind kind = Kind::Other;
  // WebPage: the address shown; Tree, Bud, Grove: the decimal id shown.
  QString value;
};

TopScreen topScreen() {
  using Kind = TopScreen::Kind;
  const auto shown = KRAppDelegate::topVC();
  const auto idText = [](const QJsonValue& id) { return NSString_Extension::decimalID(id).value_or(QString()); };
  if (std::dynamic_pointer_cast<KRPasscodeViewController>(shown)) return {Kind::Passcode, {}};
  if (std::dynamic_pointer_cast<KRChatViewController>(shown)) return {Kind::Chat, {}};
  if (std::dynamic_pointer_cast<KRNoteDetailViewController>(shown)) return {Kind::NoteDetail, {}};
  if (const auto page = std::dynamic_pointer_cast<KRWebViewController>(shown)) return {Kind::WebPage, page->url()};
  if (const auto tree = std::dynamic_pointer_cast<OMTreeViewController>(shown)) {
    return {Kind::Tree, idText(tree->tree_id())};
  }
  if (const auto bud = std::dynamic_pointer_cast<OMBudViewController>(shown)) return {Kind::Bud, idText(bud->bud_id())};
  if (const auto grove = std::dynamic_pointer_cast<OMGroveViewController>(shown)) {
    return {Kind::Grove, idText(grove->grove_id())};
  }
  return {};
}

// Screens a payload opens go onto the selected tab's stack, whatever is presented over it; false when the main
// interface is not up.
bool pushOnSelectedTab(const ui::ViewController::Ptr& screen) {
  const auto nav =
      std::dynamic_pointer_cast<KRBaseNavController>(KRDrawerManager::shareManager()->currentViewController());
  if (!nav || !screen) return false;
  nav->pushViewController(screen, true);
  return true;
}

void logReceive(const QString& label) { KRHttpHooks::event(QStringLiteral("4_push_receive"), label); }

void postFeed(int operation, int type, const QVariantMap& payload) {
  fnd::NotificationCenter::defaultCenter().post(
      NSNotification_KRNotification::notificationWithName(kKRRefreshFeedNotification, operation, type, payload));
}

void postNoteDetail(const QVariantMap& payload) {
  fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
      kKRRefreshNoteDetailNotification, KRRefreshOperationReload, std::nullopt, payload));
}

void openLink(const QString& url) { Tools::jumpToURL(fnd::URL::URLWithString(url)); }

// The value of one query item of a link, exactly as written.
std::optional<QString> queryValue(const QString& url, const QString& key) {
  const QUrlQuery query(QUrl(url).query());
  if (!query.hasQueryItem(key)) {
    return std::nullopt;
  }
  return query.queryItemValue(key, QUrl::FullyDecoded);
}

}  // namespace

void KRMessageCenter::handleRemoteNotification(const QVariantMap& payload) {
  if (!KRUserInfo::shareInfo()->isValidity() || topScreen().kind == TopScreen::Kind::Passcode) {
    return;
  }
  handleOpenVC(payload, false);
}

void KRMessageCenter::recevicedNotification(const fnd::Notification& notification) {
  if (notification.name() == kKRPasscodeDismissNotification && KRUserInfo::shareInfo()->isValidity()) {
    handleOpenVC(notification.userInfo(), true);
  }
}

void KRMessageCenter::handleOpenVC(const QVariantMap& payload, bool viaPasscode) {
  const KRPushPayload p = KRPushPayload::fromMap(payload);
  if (p.type == KRPushTypeNone) {
    // Only the kind is logged: the rest of a payload may be personal.
    if (p.rawType && *p.rawType != 0) {
      KRLOG(4, "push", "payload of unknown kind %1 ignored", *p.rawType);
    }
    return;
  }
  switch (p.type) {
    case KRPushTypeSystemNotice:
      handleSystemNotice(p);
      return;
    case KRPushTypeNote:
      handleNote(p, payload);
      return;
    case KRPushTypeComment:
      handleComment(p, payload);
      return;
    case KRPushTypeFavorite:
      handleFavorite(payload);
      return;
    case KRPushTypeBirthday:
      handleBirthday();
      return;
    case KRPushTypeAnniversary:
      handleAnniversary(p, payload);
      return;
    case KRPushTypeCreateNote:
      handleCreateNote(p);
      return;
    case KRPushTypeSunshine:
      pushOnSelectedTab(std::make_shared<KRSunshineBoyViewController>());
      return;
    case KRPushTypeBook:
      pushOnSelectedTab(std::make_shared<KRBookViewController>());
      return;
    case KRPushTypeChat:
      if ((!isActive() || viaPasscode) && topScreen().kind != TopScreen::Kind::Chat) {
        KRChatManager::shareInstance()->showChatVC();
      }
      return;
    default:
      if (p.type >= KRPushTypeOmelaFirst && p.type <= KRPushTypeOmelaLast) {
        handleOmelaMessage(p);
      }
      return;
  }
}

bool KRMessageCenter::topScreenShows(const QString& url) const {
  const TopScreen top = topScreen();
  switch (top.kind) {
    case TopScreen::Kind::WebPage:
      return !url.isEmpty() && top.value.startsWith(url);
    case TopScreen::Kind::Tree:
      return queryValue(url, QStringLiteral("post_id")) == top.value;
    case TopScreen::Kind::Bud:
      return queryValue(url, QStringLiteral("comment_id")) == top.value;
    case TopScreen::Kind::Grove:
      return queryValue(url, QStringLiteral("block_id")) == top.value;
    default:
      return false;
  }
}

void KRMessageCenter::handleSystemNotice(const KRPushPayload& p) {
  logReceive(QStringLiteral("notice"));
  const QString url = p.url.value_or(QString());
  if (p.url && topScreenShows(url)) {
    return;
  }
  if (!isActive()) {
    if (!url.isEmpty()) {
      openLink(url);
    }
    return;
  }
  if (!p.text || p.text->isEmpty()) {
    return;
  }
  const bool withLink = !url.isEmpty();
  const QStringList others = withLink ? QStringList{QStringLiteral("去看看")} : QStringList{};
  auto alert = std::make_shared<ui::AlertView>(QStringLiteral("通知"), *p.text, QStringLiteral("确定"), others);
  UIView_Extension::showWithCompletionHandler(alert, [url, withLink](int index) {
    if (index == 1 && withLink) {
      fnd::RunLoop::main().postAfter(kOpenLinkDelay, [url] { openLink(url); });
    }
  });
}

void KRMessageCenter::handleOmelaMessage(const KRPushPayload&) {
  logReceive(QStringLiteral("omela"));
  if (isActive()) {
    fetchOMMessages();
    fnd::SystemSound::playSystemSound(kAlertSound);
  }
}

void KRMessageCenter::handleNote(const KRPushPayload& p, const QVariantMap& payload) {
  if (!p.id) {
    return;
  }
  const auto s = KRStoreEngine::shareInstance();
  if ((s && s->selectCountModel<KRNote>(KRStoreCatalogue::noteById(p.id->toLongLong())) > 0) ||
      notePushIndexSet_.contains(*p.id)) {
    return;
  }
  notePushIndexSet_.insert(*p.id);
  logReceive(QStringLiteral("note"));
  hasNewActivity_ = true;
  const bool active = isActive();
  if (active) {
    fnd::SystemSound::playSystemSound(kAlertSound);
  }
  postFeed(active ? KRRefreshOperationPushArrived : KRRefreshOperationReload, KRRefreshTypeNewActivity, payload);
}

void KRMessageCenter::handleComment(const KRPushPayload& p, const QVariantMap& payload) {
  if (!p.id) {
    return;
  }
  const auto s = KRStoreEngine::shareInstance();
  if ((s && s->selectCountModel<KRComment>(KRStoreCatalogue::commentById(p.id->toLongLong())) > 0) ||
      commentPushIndexSet_.contains(*p.id)) {
    return;
  }
  commentPushIndexSet_.insert(*p.id);
  logReceive(QStringLiteral("comment"));
  ++newCommentCount_;
  const bool detailOnTop = topScreen().kind == TopScreen::Kind::NoteDetail;
  if (isActive()) {
    if (detailOnTop) {
      postNoteDetail(payload);
    } else {
      fnd::SystemSound::playSystemSound(kAlertSound);
    }
    fetchKRMessages();
    return;
  }
  if (detailOnTop) {
    postNoteDetail(payload);
    return;
  }
  if (KRUserInfo::shareInfo()->shouldBeLocked() || !p.nid) {
    return;
  }
  const QString noteId = *p.nid;
  std::weak_ptr<KRMessageCenter> weak = weak_from_this();
  fnd::RunLoop::main().postAfter(kNoteDetailDelay, [weak, noteId] {
    auto self = weak.lock();
    if (!self || !pushOnSelectedTab(KRNoteDetailViewController::initWithNoteId(QJsonValue(noteId)))) {
      return;
    }
    fnd::RunLoop::main().postAfter(kFetchAfterDetail, [weak] {
      if (auto again = weak.lock()) {
        again->fetchKRMessages();
      }
    });
  });
}

void KRMessageCenter::handleFavorite(const QVariantMap& payload) {
  logReceive(QStringLiteral("favorite"));
  hasNewActivity_ = true;
  const bool active = isActive();
  if (active) {
    fnd::SystemSound::playSystemSound(kAlertSound);
  }
  postFeed(active ? KRRefreshOperationPushArrived : KRRefreshOperationReload, KRRefreshTypeNewActivity, payload);
}

void KRMessageCenter::handleBirthday() { logReceive(QStringLiteral("birthday")); }

void KRMessageCenter::handleAnniversary(const KRPushPayload& p, const QVariantMap& payload) {
  logReceive(QStringLiteral("anniversary"));
  if (!p.id || !p.text) {
    return;
  }
  const auto s = KRStoreEngine::shareInstance();
  if (!s || anniversaryPushIndexSet_.contains(*p.id)) {
    return;
  }
  const qint64 id = p.id->toLongLong();
  // Only a reminder of this anniversary still running stops it; next year's comes again.
  if (const auto row =
          s->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(KRMessageTypeAnniversary, id));
      row && fnd::integerValueOf(row->expires()) > static_cast<qint64>(fnd::Clock::now())) {
    return;
  }
  if (const auto favorite = s->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteById(id))) {
    remindOfAnniversary(*p.id, favorite->desc(), payload);
    return;
  }
  // The service sends a reminder once: one the partner added and this phone has not synced is not dropped.
  fetchAnniversary(*p.id, *p.text, payload);
}

void KRMessageCenter::fetchAnniversary(const QString& id, const QString& words, const QVariantMap& payload) {
  if (anniversaryFetches_.contains(id)) {
    return;
  }
  const auto api = KRHttpApi::apiFavoriteSingleWithData(QJsonObject{{QStringLiteral("id"), id}}, QStringLiteral("GET"));
  if (!api) {
    return;
  }
  anniversaryFetches_.insert(id);
  std::weak_ptr<KRMessageCenter> weak = weak_from_this();
  (void)api->requestWithSuccess(
      [weak, id, payload](const QJsonValue& data) {
        const auto self = weak.lock();
        if (!self) return;
        self->anniversaryFetches_.remove(id);
        const KRRestFavorite favorite(data);
        const auto engine = KRStoreEngine::shareInstance();
        if (!engine || fnd::integerValueOf(favorite.id()) != id.toLongLong()) return;
        (void)engine->insertModel(favorite.toDBModel());
        self->remindOfAnniversary(id, favorite.desc(), payload);
      },
      [weak, id, words, payload](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
        // A reminder arrives unasked: its failure is no message of the person's.
        if (handled) *handled = true;
        const auto self = weak.lock();
        if (!self) return;
        self->anniversaryFetches_.remove(id);
        // The service answered that it has no such anniversary of ours (deleted meanwhile, say): nothing to remind
        // of. No answer: the reminder's own words still say it.
        if (!KRUnanswered::isUnanswered(error)) return;
        self->remindOfAnniversary(id, words, payload);
      });
}

void KRMessageCenter::remindOfAnniversary(const QString& id, const QJsonValue& content, const QVariantMap& payload) {
  const auto s = KRStoreEngine::shareInstance();
  if (!s || anniversaryPushIndexSet_.contains(id)) {
    return;
  }
  const qint64 messageId = id.toLongLong();
  const qint64 now = static_cast<qint64>(fnd::Clock::now());
  const fnd::Calendar calendar = fnd::Calendar::current();
  const fnd::Date tomorrow = calendar.startOfDay(calendar.dateByAddingDays(fnd::Date::now(), 1));
  auto row =
      s->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(KRMessageTypeAnniversary, messageId));
  if (!row) {
    row = std::make_shared<KRMessage>();
  }
  row->setMessage_id(messageId);
  row->setMessage_type(KRMessageTypeAnniversary);
  row->setContent(content);
  row->setIs_read(0);
  row->setCreate_timestamp(now);
  row->setExpires(static_cast<qint64>(tomorrow.timeIntervalSince1970()) - 1);
  if (!s->insertModel(row)) {
    return;
  }
  anniversaryPushIndexSet_.insert(id);
  if (isActive()) {
    fnd::SystemSound::playSystemSound(kAlertSound);
  }
  ++newCommentCount_;
  postFeed(KRRefreshOperationPushArrived, KRRefreshTypeAnniversaryBadge, payload);
}

void KRMessageCenter::handleCreateNote(const KRPushPayload& p) {
  if (KRUserInfo::shareInfo()->sessionStatus() == KRSessionStatus::SignedIn && !isActive()) {
    KRDrawerManager::shareManager()->openCreationUIWithType(1, {{QStringLiteral("text"), p.text.value_or(QString())}});
  }
}
