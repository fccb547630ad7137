// With the partner's phone touring beside this one: a chat message each way, then a note each way, each
// told to the other by push.

#include "app/tour/TourSteps.h"

#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Classes/shell/widgets/KRNavTipsView.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <algorithm>

namespace tour {

namespace {

// ---- the couple stops: both phones tour at the same time; each sends first and then waits for the other, so
// neither waits on a phone that is waiting too.

// How long a phone waits for its partner's message or note: the two tours drift apart by the time their
// earlier stops took on each phone.
constexpr double kPartnerWaitSeconds = 180;

struct CoupleLines {
  QString chat;
  QString note;
};

// What each partner says: hers answers his. `man` chooses the line.
CoupleLines coupleLines(bool man) {
  return man ? CoupleLines{QStringLiteral("下班啦，晚上一起吃饭？"), QStringLiteral("今晚的月亮好圆，想你了")}
             : CoupleLines{QStringLiteral("好呀，七点老地方见"), QStringLiteral("周末一起去爬山吧")};
}

bool tourSignsInTheMan() {
  return KRAppConfiguration::all().value(QStringLiteral("demo")).toObject().value(QStringLiteral("gender")).toInt(1) !=
         2;
}

// The chat's row of a text sent (or received) during this tour, or none.
std::shared_ptr<MessageModel> chatRow(const KRChatViewController& chat, const QString& text, bool mine,
                                      qint64 sinceSeconds) {
  for (const auto& row : chat.dataSource()) {
    const auto* model = std::get_if<KRChatViewController::Model>(&row);
    if (!model || !*model || (*model)->isSender() != mine || (*model)->content() != text) continue;
    const auto& message = (*model)->message();
    if (message && message->timestamp() >= sinceSeconds * 1000) return *model;
  }
  return nullptr;
}

// The feed's note with this text by this user, written during this tour (the services keep earlier runs').
bool feedHoldsNote(const KRFeedViewController& feed, const QString& text, const QJsonValue& owner,
                   qint64 sinceSeconds) {
  for (int i = 0; i < static_cast<int>(feed.models().size()); ++i) {
    const auto activity = feed.feedAt(i);
    const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
    // The service's answer to a post names no owner: the phone's own note is known by its text.
    const auto absent = [](const QJsonValue& v) { return v.isUndefined() || v.isNull(); };
    const bool owned = note && (absent(note->owner_user_id()) ||
                                fnd::integerValueOf(note->owner_user_id()) == fnd::integerValueOf(owner));
    if (owned && note->text().toString() == text &&
        (absent(note->last_update_timestamp()) || fnd::integerValueOf(note->last_update_timestamp()) >= sinceSeconds)) {
      return true;
    }
  }
  return false;
}

// The feed's root on its tab, scrolled to its top, with nothing over the main interface.
std::shared_ptr<KRFeedViewController> feedAtTop(Tour& tour) {
  if (backToMain(tour) == Tour::Outcome::Failed || tabStop(tour, 0) == Tour::Outcome::Failed) return nullptr;
  const auto nav = feedNav();
  if (!nav) return nullptr;
  (void)nav->popToRootViewControllerAnimated(false);
  tour.settle(0.5);
  const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController());
  if (feed) feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
  return feed;
}

// The strip that tells of the partner's new note, while it shows.
std::shared_ptr<KRNavTipsView> newActivityTip() {
  const auto tip = KRNavTipsView::shareInstance();
  return tip && tip->superview() && tip->type() == KRNavTipsView::kTappable &&
                 tip->titleLabel()->text() == KRFeedViewController::kNewActivityTip
             ? tip
             : nullptr;
}

enum class CoupleStop { Chat, Note, NotePush, NoteFeed };

Tour::Outcome coupleStop(Tour& tour, CoupleStop which) {
  if (!tour.withPartner()) return Tour::Outcome::Skipped;
  const bool man = tourSignsInTheMan();
  const CoupleLines mine = coupleLines(man);
  const CoupleLines theirs = coupleLines(!man);
  const auto info = KRUserInfo::shareInfo();
  if (!info->me() || !info->other()) return tour.fail(QStringLiteral("no couple signed in"));
  // A little before the tour's start: the phones' clocks and the services' differ by a moment.
  const qint64 since = tour.startedAt() - 60;
  switch (which) {
    case CoupleStop::Chat: {
      // Mine goes out first, then the partner's is awaited in the same conversation.
      if (!feedAtTop(tour)) return tour.fail(QStringLiteral("the feed is not shown"));
      // Connected first: what the partner sent meanwhile is in the store before the chat opens.
      const auto client = clients::IMClient::sharedClient();
      if (!tour.waitFor([&] { return client->messageStore() != nullptr && client->isConnected(); }, 60)) {
        return tour.fail(QStringLiteral("the chat never signed in"));
      }
      tour.settle(1.0);
      const auto tabs = tabBarController(tour);
      const auto centre = tabs ? tabs->centerItem() : nullptr;
      if (!centre || centre->isHidden()) return tour.fail(QStringLiteral("no centre item to open the chat"));
      tour.tap(centre);
      if (!tour.waitFor([&] { return shownChat(tour) != nullptr; })) {
        return tour.fail(QStringLiteral("the centre item did not open the chat"));
      }
      tour.settle();
      const auto chat = shownChat(tour);
      tour.tap(chat->inputToolbar()->textView());
      tour.settle(0.5);
      if (!tour.type(mine.chat + QLatin1Char('\n'))) return tour.fail(QStringLiteral("the chat's bar took no text"));
      if (!tour.waitFor(
              [&] {
                const auto row = chatRow(*chat, mine.chat, true, since);
                return row && row->status() == 2;
              },
              60)) {
        return tour.fail(QStringLiteral("the chat message \"%1\" was not delivered to the chat server").arg(mine.chat));
      }
      // The partner's message reaches the phone's message store, and the open chat shows it.
      const QString partner = NSString_Extension::decimalID(info->other()->id()).value_or(QString());
      const auto stored = [&] {
        for (const auto& message : client->messageStore()->messagesBefore(partner, 20, 0)) {
          const auto& bodies = message->messageBodies();
          const auto text =
              bodies.empty() ? nullptr : std::dynamic_pointer_cast<clients::IMTextMessageBody>(bodies.front());
          if (message->from() == partner && text && text->text() == theirs.chat &&
              message->timestamp() >= since * 1000) {
            return true;
          }
        }
        return false;
      };
      if (!tour.waitFor([&] { return stored(); }, kPartnerWaitSeconds)) {
        return tour.fail(QStringLiteral("the partner's chat message \"%1\" did not arrive within %2 s (is the "
                                        "partner's tour running?)")
                             .arg(theirs.chat)
                             .arg(kPartnerWaitSeconds));
      }
      if (!tour.waitFor([&] { return chatRow(*chat, theirs.chat, false, since) != nullptr; }, 5)) {
        return tour.fail(QStringLiteral("the partner's chat message \"%1\" reached the phone but not its open chat")
                             .arg(theirs.chat));
      }
      // The keyboard goes, so the conversation shows whole.
      if (const auto responder = tour.window()->firstResponder()) (void)responder->resignFirstResponder();
      tour.settle(1.5);
      return Tour::Outcome::Reached;
    }
    case CoupleStop::Note: {
      const auto feed = feedAtTop(tour);
      if (!feed) return tour.fail(QStringLiteral("the feed is not shown"));
      const auto composer = openComposer(tour);
      if (!composer) return tour.fail(QStringLiteral("the feed's button did not open the composer"));
      tour.tap(composer->textView());
      if (!tour.type(mine.note)) return tour.fail(QStringLiteral("the composer took no text"));
      const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
      const auto& right = nav ? nav->navigationBar()->rightViews() : std::vector<ui::View::Ptr>{};
      if (right.empty()) return tour.fail(QStringLiteral("the composer has no send button"));
      tour.tap(right.front());
      const auto tabs = tabBarController(tour);
      if (!tour.waitFor(
              [&] {
                return !tabs->presentedViewController() && feedHoldsNote(*feed, mine.note, info->me()->id(), since);
              },
              60)) {
        QStringList top;
        for (int i = 0; i < std::min<int>(3, static_cast<int>(feed->models().size())); ++i) {
          const auto activity = feed->feedAt(i);
          const auto note = activity ? std::dynamic_pointer_cast<KRRestNote>(activity->content()) : nullptr;
          if (note) {
            top << QStringLiteral("%1/%2/%3")
                       .arg(note->text().toString(), note->owner_user_id().toVariant().toString(),
                            note->last_update_timestamp().toVariant().toString());
          }
        }
        return tour.fail(
            QStringLiteral("the note \"%1\" was not posted to the feed (%2 presented; the feed's first "
                           "notes: %3)")
                .arg(mine.note)
                .arg(tabs->presentedViewController() ? QStringLiteral("a screen is") : QStringLiteral("nothing is"))
                .arg(top.join(QStringLiteral(", "))));
      }
      feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
      tour.settle(1.5);
      return Tour::Outcome::Reached;
    }
    case CoupleStop::NotePush: {
      // The partner's note comes by push: the feed's strip says so. A feed that fetched it already with this
      // phone's own note has nothing left to be told.
      const auto feed = feedAtTop(tour);
      if (!feed) return tour.fail(QStringLiteral("the feed is not shown"));
      if (!tour.waitFor(
              [&] {
                return newActivityTip() != nullptr || feedHoldsNote(*feed, theirs.note, info->other()->id(), since);
              },
              kPartnerWaitSeconds)) {
        return tour.fail(QStringLiteral("the push of the partner's note \"%1\" did not arrive within %2 s (is the "
                                        "partner's tour running?)")
                             .arg(theirs.note)
                             .arg(kPartnerWaitSeconds));
      }
      tour.settle(1.0);
      return Tour::Outcome::Reached;
    }
    case CoupleStop::NoteFeed: {
      const auto nav = feedNav();
      const auto feed = nav ? std::dynamic_pointer_cast<KRFeedViewController>(nav->topViewController()) : nullptr;
      if (!feed) return tour.fail(QStringLiteral("the feed is not shown"));
      if (const auto tip = newActivityTip()) tour.tap(tip);
      if (!tour.waitFor([&] { return feedHoldsNote(*feed, theirs.note, info->other()->id(), since); }, 30)) {
        return tour.fail(QStringLiteral("the feed did not show the partner's note \"%1\"").arg(theirs.note));
      }
      feed->tableView()->setContentOffset({0, -feed->tableView()->contentInset().top}, false);
      tour.settle(1.5);
      return Tour::Outcome::Reached;
    }
  }
  return Tour::Outcome::Skipped;
}

}  // namespace

std::vector<Tour::Stop> coupleStops() {
  return {
      // With the partner's phone touring beside this one: a chat message each way, then a note each way, each
      // told to the other by push.
      {QStringLiteral("couple-chat"), [](Tour& tour) { return coupleStop(tour, CoupleStop::Chat); }},
      {QStringLiteral("couple-note"), [](Tour& tour) { return coupleStop(tour, CoupleStop::Note); }},
      {QStringLiteral("couple-note-push"), [](Tour& tour) { return coupleStop(tour, CoupleStop::NotePush); }},
      {QStringLiteral("couple-note-feed"), [](Tour& tour) { return coupleStop(tour, CoupleStop::NoteFeed); }},
  };
}

}  // namespace tour
