// The routing half of the message centre: every payload ends here, and its kind and the application's state
// decide what opens, what counts and what reloads.
#include "Classes/discover/KRMessageCenter.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRComment.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Http/KRHttpHooks.h"
#include "Classes/Model/KRRestMessage.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatManager.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/helpers/KRLogger.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/RunLoop.h"
#include "Platform/Foundation/SystemSound.h"

#include <QUrl>
#include <QUrlQuery>

namespace {

using TopScreen = KRMessageCenterHooks::TopScreen;

constexpr double kNoteDetailDelay = 0.5;
constexpr double kFetchAfterDetail = 1.0;
constexpr double kOpenLinkDelay = 1.0;

bool isActive() { return fnd::Application::sharedApplication()->applicationState() == fnd::ApplicationState::Active; }

TopScreen topScreen() {
  const auto& h = KRMessageCenter::hooks();
  return h.topScreen ? h.topScreen() : TopScreen{};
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
  const auto& h = hooks();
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
      if (h.openDailyCompanion) {
        h.openDailyCompanion();
      }
      return;
    case KRPushTypeBook:
      if (h.openMall) {
        h.openMall();
      }
      return;
    case KRPushTypeChat:
      if ((!isActive() || viaPasscode) && topScreen().kind != TopScreen::Kind::Chat &&
          !std::dynamic_pointer_cast<KRChatViewController>(KRAppDelegate::topVC())) {
        if (h.showChat) {
          h.showChat();
        } else {
          KRChatManager::shareInstance()->showChatVC();
        }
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
  const auto& h = hooks();
  if (!p.text || p.text->isEmpty() || !h.showNotice) {
    return;
  }
  const bool withLink = !url.isEmpty();
  h.showNotice(*p.text, withLink, [url, withLink](bool open) {
    if (open && withLink) {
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
    const auto& h = hooks();
    if (!self || !h.openNoteDetail || !h.openNoteDetail(noteId)) {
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
  const qint64 now = static_cast<qint64>(fnd::Clock::now());
  // Only a reminder of this anniversary still running stops it; next year's comes again.
  if (const auto row =
          s->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(KRMessageTypeAnniversary, id));
      row && fnd::integerValueOf(row->expires()) > now) {
    return;
  }
  anniversaryPushIndexSet_.insert(*p.id);
  const auto favorite = s->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteById(id));
  if (!favorite) {
    return;
  }
  const fnd::Calendar calendar = fnd::Calendar::current();
  const fnd::Date tomorrow = calendar.startOfDay(calendar.dateByAddingDays(fnd::Date::now(), 1));
  auto row = s->selectOneModel<KRMessage>(KRStoreCatalogue::messageOfTypeWithMessageId(KRMessageTypeAnniversary, id));
  if (!row) {
    row = std::make_shared<KRMessage>();
  }
  row->setMessage_id(id);
  row->setMessage_type(KRMessageTypeAnniversary);
  row->setContent(favorite->desc());
  row->setIs_read(0);
  row->setCreate_timestamp(now);
  row->setExpires(static_cast<qint64>(tomorrow.timeIntervalSince1970()) - 1);
  s->insertModel(row);
  if (isActive()) {
    fnd::SystemSound::playSystemSound(kAlertSound);
  }
  ++newCommentCount_;
  postFeed(KRRefreshOperationPushArrived, KRRefreshTypeAnniversaryBadge, payload);
}

void KRMessageCenter::handleCreateNote(const KRPushPayload& p) {
  const auto& h = hooks();
  if (KRUserInfo::shareInfo()->sessionStatus() == KRSessionStatus::SignedIn && !isActive() && h.openComposer) {
    h.openComposer(p.text.value_or(QString()));
  }
}
