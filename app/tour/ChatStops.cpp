// The chat and the date plans.

#include "app/tour/TourSteps.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/chat/KRChatViewController.h"
#include "Classes/chat/dates/KRDatingDetailViewController.h"
#include "Classes/chat/dates/KRDatingViewController.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSString+Extension.h"
#include "Platform/Clients/IM/IMClient.h"
#include "Platform/Clients/IM/IMImageMessageBody.h"
#include "Platform/Clients/IM/IMLocationMessageBody.h"
#include "Platform/Clients/IM/IMTextMessageBody.h"
#include "Platform/Clients/IM/IMVideoMessageBody.h"
#include "Platform/Clients/IM/IMVoiceMessageBody.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controllers/NavigationController.h"

#include <QDir>
#include <QJsonObject>
#include <QPainter>

namespace tour {

std::vector<Tour::Stop> chatStops() {
  return {
      {QStringLiteral("chat"),
       [](Tour& tour) {
         const auto tabs = tabBarController(tour);
         const auto centre = tabs ? tabs->centerItem() : nullptr;
         if (!centre || centre->isHidden()) return Outcome::Skipped;
         // The chat reads the phone's history once it has signed in to the chat server.
         const auto client = clients::IMClient::sharedClient();
         if (!tour.waitFor([&] { return client->messageStore() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the chat never signed in"));
         }
         tour.tap(centre);
         if (!tour.waitFor([&] { return presentedIs<KRChatViewController>(tour); })) {
           return tour.fail(QStringLiteral("the centre item did not open the chat"));
         }
         // A phone the run filled shows its conversation; a phone without history shows none.
         (void)tour.waitFor(
             [&] {
               const auto chat = shownChat(tour);
               return chat && !chat->dataSource().empty();
             },
             10);
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // Date plans, from the cover's middle shortcut: this month's list (two plans made through the service when
      // the month has none), then the first plan's detail opened by a touch on its card.
      {QStringLiteral("date-list"),
       [](Tour& tour) {
         // The place list's composer is still over the main interface: closed unsaved, as the tour keeps nothing.
         if (const auto tabs = tabBarController(tour); tabs && tabs->presentedViewController()) {
           tabs->dismissViewControllerAnimated(false);
           if (!tour.waitFor([&] { return !tabs->presentedViewController(); })) {
             return tour.fail(QStringLiteral("the composer over the main interface did not close"));
           }
           tour.settle();
         }
         const auto feed = feedNav();
         const auto info = KRUserInfo::shareInfo();
         if (!feed || !info->me() || !info->lover()) return Outcome::Skipped;
         (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         // The answers may come after a failed wait: they write into shared state, never into this frame.
         const auto asked = std::make_shared<bool>(false);
         const auto empty = std::make_shared<bool>(false);
         KRHttpApi::apiDatingWithData(
             {{QStringLiteral("lover_id"), info->lover()->id()},
              {QStringLiteral("date"), NSDate_Extension::getDateString(fnd::Date(fnd::Clock::now()))}},
             QStringLiteral("GET"))
             ->requestWithSuccess(
                 [asked, empty](const QJsonValue& data) {
                   *empty = data.toObject().value(QStringLiteral("datings")).toArray().isEmpty();
                   *asked = true;
                 },
                 [asked](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { *asked = true; });
         if (!tour.waitFor([&] { return *asked; })) return tour.fail(QStringLiteral("the date plans were not read"));
         const double now = fnd::Clock::now();
         const struct {
           double time;
           const char* theme;
           QString address;
           QString remark;
         } plans[] = {{now - 3600, "1,2", QStringLiteral("湖边的咖啡馆"), QStringLiteral("亲爱的，约吧!")},
                      {now + 1800, "5", QStringLiteral("西湖"), QStringLiteral("一起去看日落")}};
         const auto made = std::make_shared<int>(0);
         const int wanted = *empty ? 2 : 0;
         for (const auto& plan : plans) {
           if (wanted == 0) break;
           KRHttpApi::apiDatingWithData({{QStringLiteral("user_id"), info->me()->id()},
                                         {QStringLiteral("theme"), QString::fromLatin1(plan.theme)},
                                         {QStringLiteral("dating_time"), qint64(plan.time)},
                                         {QStringLiteral("address"), plan.address},
                                         {QStringLiteral("remark"), plan.remark}},
                                        QStringLiteral("POST"))
               ->requestWithSuccess([made](const QJsonValue&) { ++*made; },
                                    [made](const fnd::Error&, const std::optional<QJsonValue>&, bool*) { ++*made; });
         }
         if (!tour.waitFor([&] { return *made == wanted; })) {
           return tour.fail(QStringLiteral("the date plans were not made"));
         }
         const auto button = coverShortcut(tour, 1);
         if (!button) return Outcome::Skipped;
         tour.tap(button);
         std::shared_ptr<KRDatingViewController> list;
         if (!tour.waitFor([&] {
               list = topOfFeed<KRDatingViewController>();
               return list && !list->datings().empty() && !list->dateTitle()->isHidden();
             })) {
           return tour.fail(QStringLiteral("the cover's shortcut did not show the date plans"));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
      {QStringLiteral("date-detail"),
       [](Tour& tour) {
         const auto list = topOfFeed<KRDatingViewController>();
         if (!list || list->datings().empty()) return Outcome::Skipped;
         const auto& table = list->tableView();
         tour.window()->layoutIfNeeded();
         const ui::Rect r = table->rectForRowAtIndexPath({0, 0});
         tour.tapAt(table->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + 60}, nullptr));
         if (!tour.waitFor([&] { return topOfFeed<KRDatingDetailViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("touching a date did not open its detail"));
         }
         tour.settle();
         return Outcome::Reached;
       }},
      // A passed date with its words and pictures: this month's list, or the month before it.
      {QStringLiteral("date-detail-pictures"),
       [](Tour& tour) {
         const auto nav = feedNav();
         std::shared_ptr<KRDatingViewController> list;
         for (const auto& screen : nav ? nav->viewControllers() : std::vector<ui::ViewController::Ptr>{}) {
           if (auto l = std::dynamic_pointer_cast<KRDatingViewController>(screen)) list = l;
         }
         if (!list) return Outcome::Skipped;
         (void)nav->popToViewController(list, false);
         tour.settle();
         const auto withPictures = [&] {
           for (int i = 0; i < static_cast<int>(list->datings().size()); ++i) {
             if (!list->datings()[std::size_t(i)]->images().empty()) return i;
           }
           return -1;
         };
         for (int back = 0; back < 2 && withPictures() < 0 && list->prev(); ++back) {
           const auto month = list->date();
           tour.tap(list->prevTitle());
           if (!tour.waitFor([&] { return list->date() != month && !list->dateTitle()->isHidden(); })) {
             return tour.fail(QStringLiteral("the date list did not turn to the month before"));
           }
           tour.settle(0.5);
         }
         const int row = withPictures();
         if (row < 0) return tour.fail(QStringLiteral("no date with pictures in this month or the two before"));
         const auto& table = list->tableView();
         table->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Top, false);
         tour.settle(0.5);
         tour.window()->layoutIfNeeded();
         const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
         tour.tapAt(table->convertPointToView({r.origin.x + r.size.width / 2, r.origin.y + 60}, nullptr));
         if (!tour.waitFor([&] { return topOfFeed<KRDatingDetailViewController>() != nullptr; })) {
           return tour.fail(QStringLiteral("touching the date did not open its detail"));
         }
         tour.settle();
         waitForPictures(tour);
         return Outcome::Reached;
       }},
      // The chat with a conversation of every kind of message and an invitation, written into this phone's
      // message store as if it had come and gone earlier, then opened by the centre item.
      {QStringLiteral("chat-conversation"),
       [](Tour& tour) {
         if (backToMain(tour) == Outcome::Failed) return Outcome::Failed;
         const auto client = clients::IMClient::sharedClient();
         if (!tour.waitFor([&] { return client->messageStore() != nullptr; }, 30)) {
           return tour.fail(QStringLiteral("the chat never signed in"));
         }
         const auto info = KRUserInfo::shareInfo();
         const QString me =
             info->me() ? NSString_Extension::decimalID(info->me()->id()).value_or(QString()) : QString();
         const QString her =
             info->other() ? NSString_Extension::decimalID(info->other()->id()).value_or(QString()) : QString();
         if (me.isEmpty() || her.isEmpty()) return tour.fail(QStringLiteral("no couple for the chat"));
         const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/IMAttachments/tour");
         QDir().mkpath(folder);
         const auto photo = [&](const QString& name, QColor sky, QColor hill, int w, int h) {
           QImage image(w, h, QImage::Format_RGB32);
           image.fill(sky);
           QPainter p(&image);
           p.setRenderHint(QPainter::Antialiasing);
           p.setBrush(hill);
           p.setPen(Qt::NoPen);
           p.drawEllipse(QRectF(-w * 0.2, h * 0.55, w * 1.4, h * 0.9));
           p.end();
           const QString path = folder + QLatin1Char('/') + name;
           image.save(path, "JPG");
           return path;
         };
         const qint64 start = static_cast<qint64>(fnd::Clock::now() * 1000) - 3'600'000;
         int n = 0;
         const auto add = [&](bool mine, const std::shared_ptr<clients::IMMessageBody>& body,
                              const std::optional<QJsonObject>& ext = std::nullopt,
                              clients::IMDeliveryState state = clients::IMDeliveryState::Delivered) {
           auto m = std::make_shared<clients::IMMessage>(mine ? her : me, clients::IMMessage::Bodies{body});
           m->setMessageId(QStringLiteral("%1_tour%2").arg(start).arg(++n));
           m->setFrom(mine ? me : her);
           m->setTo(mine ? her : me);
           m->setConversationChatter(her);
           m->setTimestamp(start + n * 20'000);
           m->setIsRead(true);
           m->setDeliveryState(state);
           if (ext) m->setExt(*ext);
           (void)client->messageStore()->insert(*m);  // already there from an earlier run: kept
         };
         const auto text = [](const QString& t) { return std::make_shared<clients::IMTextMessageBody>(t); };
         auto sunset = std::make_shared<clients::IMImageMessageBody>();
         sunset->setLocalPath(
             photo(QStringLiteral("sunset.jpg"), QColor(0xFF, 0xC3, 0x8F), QColor(0x79, 0x55, 0x48), 188, 250));
         sunset->setThumbnailLocalPath(sunset->localPath());
         sunset->setSize({300, 400});
         sunset->setThumbnailSize({188, 250});
         sunset->setThumbnailDownloadStatus(clients::IMAttachmentDownloadStatus::Succeed);
         add(false, sunset);
         auto video = std::make_shared<clients::IMVideoMessageBody>();
         video->setThumbnailLocalPath(
             photo(QStringLiteral("lake.jpg"), QColor(0x30, 0x3F, 0x9F), QColor(0x9F, 0xA8, 0xDA), 250, 250));
         video->setSize({480, 480});
         video->setDuration(9);
         add(true, video);
         auto voice = std::make_shared<clients::IMVoiceMessageBody>();
         voice->setDuration(8);
         add(true, voice, QJsonObject{{"isPlayed", true}});
         auto place = std::make_shared<clients::IMLocationMessageBody>();
         place->setAddress(QStringLiteral("湖滨路 18 号"));
         place->setLatitude(30.25);
         place->setLongitude(120.16);
         add(false, place);
         add(false, text(QString()),
             QJsonObject{{"type", 1}, {"content", QJsonObject{{"package", "bunny"}, {"name", "1"}, {"desc", "害羞"}}}});
         add(false, text(QStringLiteral("早安[/微笑] 今天去 www.korrin.example 看看?")));
         add(true, text(QStringLiteral("好呀, 下午三点见")));
         add(true, text(QStringLiteral("这条没发出去")), std::nullopt, clients::IMDeliveryState::Failed);
         const auto invitation = [&](int status) {
           return QJsonObject{{"type", 2},
                              {"content", QJsonObject{{"theme", "1,3"},
                                                      {"time", qint64(std::floor(fnd::Clock::now())) + 86400},
                                                      {"place", "湖边的小咖啡馆"},
                                                      {"content", "带上相机"},
                                                      {"status", status}}}};
         };
         add(true, text(QString()), invitation(2));
         add(false, text(QString()), invitation(1));
         // A page pushed on the current tab hides the tab bar: back to the feed's root first.
         if (tabStop(tour, 0) == Outcome::Failed) return Outcome::Failed;
         if (const auto feed = feedNav()) (void)feed->popToRootViewControllerAnimated(false);
         tour.settle();
         const auto tabs = tabBarController(tour);
         const auto centre = tabs ? tabs->centerItem() : nullptr;
         if (!centre || centre->isHidden()) return tour.fail(QStringLiteral("no centre item to open the chat"));
         tour.tap(centre);
         std::shared_ptr<KRChatViewController> chat;
         if (!tour.waitFor([&] {
               const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOverMain(tour));
               chat = nav ? std::dynamic_pointer_cast<KRChatViewController>(nav->topViewController()) : nullptr;
               return chat && chat->dataSource().size() >= 10;
             })) {
           return tour.fail(QStringLiteral("the chat did not show the conversation (%1 rows)")
                                .arg(chat ? int(chat->dataSource().size()) : -1));
         }
         tour.settle(1.5);
         return Outcome::Reached;
       }},
  };
}

}  // namespace tour
