// The discover tab, the notification centre with the system notices, and the daily companion page, reached with
// touches on the main interface of a signed-in couple against the couple stand-in.
#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "standin/couple/RouteHelpers.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/discover/KRDiscoverViewController.h"
#include "Classes/discover/KRMessageCell.h"
#include "Classes/discover/KRMessageCenterViewController.h"
#include "Classes/discover/KRSunshineBoyCell.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRSystemNoticeViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRThemeViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Libraries/KRTabBarController/UIViewController+KRTabBarControllerItem.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/TimeZone.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QDate>
#include <QDateTime>
#include <QJsonDocument>
#include <QMap>
#include <QTimeZone>

#include <functional>

#include <httplib.h>

namespace {

// Registered while statics are initialised, before the tests run. GoogleTest takes ownership of
// the environment, so nothing here deletes it.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

// Tests put rows straight into the phone's store with message() and plugin(), or on the service
// with serviceMessage() when a pull has to bring them. openTab points nav_ at the tab's stack, and
// top() and back() work on that stack, so a tab is opened before either is used.
class DiscoverScreens : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
  }
  void TearDown() override {
    // One test turns the man into a woman, and me() is still needed to undo it, so this comes
    // before the base teardown. The application object is shared too: installed schemes and opened
    // addresses would otherwise carry over into the next test.
    KRUserInfo::shareInfo()->me()->setGender(1);
    fnd::Application::sharedApplication()->resetForTests();
    MainInterface::TearDown();
  }

  // Null when the tab holds something other than a navigation controller; an index past the last
  // tab throws.
  [[nodiscard]] std::shared_ptr<ui::NavigationController> tabNav(std::size_t index) const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(index));
  }
  void openTab(std::size_t index) {
    driver().tap(menu_->tabBar()->items()[index]);
    settle();
    nav_ = tabNav(index);
  }
  // Null when the top screen is of another type, so one call both fetches the screen and tells
  // whether the right one opened.
  template <class T>
  [[nodiscard]] std::shared_ptr<T> top() const {
    return std::dynamic_pointer_cast<T>(nav_->topViewController());
  }
  // Takes the section first, while IndexPath takes the row first. A row outside the visible part
  // has no cell; the ASSERT then ends this helper and not the calling test, so callers check what
  // the tap led to.
  void tapRow(const std::shared_ptr<ui::TableView>& table, int section, int row) {
    window_->layoutIfNeeded();
    const auto cell = table->cellForRowAtIndexPath(ui::IndexPath(row, section));
    ASSERT_NE(cell, nullptr) << section << "," << row;
    driver().tap(cell);
    settle();
  }
  // Back to the screen below, as the back button does.
  void back() {
    nav_->popViewControllerAnimated(false);
    settle();
  }

  static qint64 now() { return static_cast<qint64>(fnd::Clock::now()); }
  // The row expires an hour from now and its text is "message <id>". The extra keys are applied
  // last and may replace these defaults: {"content", "今晚维护"} takes the place of "message 2". The
  // inserted row is returned so a test can alter it and update the store.
  static std::shared_ptr<KRMessage> message(int type, qint64 messageId, int isRead, qint64 created,
                                            const QJsonObject& extra = {}) {
    auto row = std::make_shared<KRMessage>();
    row->setMessage_type(type);
    row->setMessage_id(messageId);
    row->setIs_read(isRead);
    row->setCreate_timestamp(created);
    row->setExpires(now() + 3600);
    row->setContent(QStringLiteral("message %1").arg(messageId));
    for (auto it = extra.begin(); it != extra.end(); ++it) row->setValueForKey(it.value(), it.key());
    EXPECT_TRUE(engine()->insertModel(row));
    return row;
  }
  // A query that yields no value reads as an empty list.
  static std::vector<std::shared_ptr<KRMessage>> stored(const KRStoreConstraint& c = {}) {
    return engine()->selectModel<KRMessage>(c).value_or(std::vector<std::shared_ptr<KRMessage>>{});
  }
  // A message of the signed-in man on the stand-in.
  qint64 serviceMessage(const QJsonObject& body) {
    // Written directly to the service's table, under this couple and the man's id. The phone's
    // store knows nothing of it until a pull.
    return standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('message', ?, ?, ?, ?, ?)",
        {couple_.loversId, couple_.maleId, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
         standin::CoupleService::nowSeconds(), standin::CoupleService::nowSeconds()});
  }
  // The address ends in the id, which lets a test tell whose page was opened.
  static std::shared_ptr<KRPlugin> plugin(qint64 id, const QString& title, int isNew) {
    auto row = std::make_shared<KRPlugin>();
    row->setId(id);
    row->setTitle(title);
    row->setUrl(QStringLiteral("http://127.0.0.1/plugin/%1").arg(id));
    row->setIcon(QStringLiteral("plugin_%1").arg(id));
    row->setIs_new(isNew);
    EXPECT_TRUE(engine()->insertModel(row));
    return row;
  }

  // The notification centre, opened by the feed's message button; its first pull has answered.
  std::shared_ptr<KRMessageCenterViewController> openCentre() {
    openTab(0);
    const auto feed = std::dynamic_pointer_cast<KRFeedViewController>(nav_->viewControllers().front());
    EXPECT_TRUE(feed && feed->messageItem());
    // A function that returns a value cannot use ASSERT, so a failed step is recorded by EXPECT
    // and answered with null; callers assert on the result.
    if (!feed || !feed->messageItem()) return nullptr;
    driver().tap(feed->messageItem()->customView());
    settle();
    const auto centre = top<KRMessageCenterViewController>();
    EXPECT_NE(centre, nullptr);
    if (!centre) return nullptr;
    // A pull view that is not there yet counts as unfinished, so the wait cannot end before the
    // table has one.
    EXPECT_TRUE(waitUntil([&] {
      const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*centre->tableView());
      return pull && !pull->isRefreshing();
    }));
    settle();
    return centre;
  }

  // Texts in list order, so one comparison checks both which messages are listed and how they are
  // sorted.
  static QStringList contents(const std::vector<std::shared_ptr<KRRestMessage>>& messages) {
    QStringList out;
    for (const auto& m : messages) out << m->content().toString();
    return out;
  }
  // Compares the underlying pictures, since two image objects may share one. Two nulls do not
  // match, so a skin key without a picture cannot pass for an equal icon.
  static bool sameImage(const ui::Image::Ptr& a, const ui::Image::Ptr& b) { return a && b && a->cgImage() == b->cgImage(); }
  static ui::Image::Ptr skinImage(const char* key) { return KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key)); }

  QImage shoot(const QString& name) {
    settle();
    window_->layoutIfNeeded();
    return driver().screenshot(tempPath(name));
  }
  // The shot's colour at a point of a view, at the shot's scale.
  QColor at(const QImage& shot, const ui::View::Ptr& view, double x, double y) const {
    // The shot may be larger than the window in points. With a shot twice as wide the scale is 2,
    // and the window point (10, 20) is read at pixel (20, 40).
    const double scale = shot.width() / window_->bounds().width();
    const ui::Point p = view->convertPointToView({x, y}, nullptr);
    return shot.pixelColor(int(p.x * scale), int(p.y * scale));
  }

  // The pages links ask for are recorded, not opened (the wiring tests open them).
  korrintest::LinkScreensRecorder linkScreens_;
  // Declared after the recorder it refers to: members are destroyed in reverse order, so the
  // installation ends while the recorder still exists.
  AppEnvironment::Installed linkScreensInstalled_{linkScreens_};
  [[nodiscard]] QStringList links() const { return linkScreens_.openedURLs(); }
};

// ---- notification centre

TEST_F(DiscoverScreens, TheFeedsMessageButtonOpensTheCentreWithRemindersThenUnreadReplies) {
  // Creation times rise from row to row, so sorting by time alone would give another order than
  // the one expected below. The notice and the first birthday reminder share the text "message 1",
  // because message() builds it from the id.
  const qint64 t = now();
  message(0, 1, 0, t - 50);                                                                 // notice
  message(4, 1, 0, t - 40);                                                                 // partner's birthday soon
  auto expired = message(4, 3, 0, t - 30);                                                  // my birthday, gone
  // message() sets the expiry an hour ahead, so a reminder whose time is over has to be changed
  // and stored again.
  expired->setExpires(t - 1);
  ASSERT_TRUE(engine()->updateModel(expired));
  message(5, 7, 1, t - 20);                                                                 // a read anniversary
  message(2, 11, 0, t - 10, {{"msg_to_content_id", 90}, {"msg_to_content_type", 6}, {"subContent", "我们的聊天"}});
  message(2, 12, 0, t - 5, {{"msg_to_content_id", 91}, {"msg_to_content_type", 2}, {"subContent", "海边"}});
  message(2, 13, 1, t - 1, {{"msg_to_content_id", 92}, {"msg_to_content_type", 1}});          // read: not listed
  KRMessageCenter::shareCenter()->clearNewComment();

  const auto centre = openCentre();
  ASSERT_NE(centre, nullptr);
  EXPECT_TRUE(pageEvents().join(',').contains(QStringLiteral("4_feed_click_message")));
  EXPECT_EQ(centre->title(), QStringLiteral("通知中心"));
  // Birthday 1 comes first, then anniversary 7 although it is read, then the unread replies with
  // the newer 12 above 11. Left out are the notice, which belongs to the summary row, the expired
  // reminder 3 and the read reply 13.
  EXPECT_EQ(contents(centre->messages()),
            (QStringList{"message 1", "message 7", "message 12", "message 11"}));
  auto& table = *centre->tableView();
  // The summary row plus four messages, so table row n shows messages()[n - 1].
  ASSERT_EQ(centre->numberOfRowsInSection(table, 0), 5);
  // Row 0 sums the notices up; reminders draw in the anniversary cell without a time, replies in the user cell.
  const auto summary = std::dynamic_pointer_cast<KRMessageSystemCell>(table.cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(summary, nullptr);
  EXPECT_EQ(summary->titleLabel()->text(), QStringLiteral("message 1"));
  EXPECT_TRUE(sameImage(summary->typeImageView()->image(), skinImage("kMessageSystemIcon")));
  const auto birthday = std::dynamic_pointer_cast<KRMessageAnniversaryCell>(table.cellForRowAtIndexPath({1, 0}));
  ASSERT_NE(birthday, nullptr);
  EXPECT_TRUE(birthday->timestamp()->text().isEmpty());
  EXPECT_TRUE(sameImage(birthday->typeImageView()->image(), skinImage("kMemoryCalendarBirthdayMarkImage")));
  const auto anniversary = std::dynamic_pointer_cast<KRMessageAnniversaryCell>(table.cellForRowAtIndexPath({2, 0}));
  ASSERT_NE(anniversary, nullptr);
  // Light grey marks a read message and dark text an unread one; reminder 7 was stored as read.
  EXPECT_EQ(anniversary->titleLabel()->textColor(), ui::Color::lightGray());
  EXPECT_TRUE(sameImage(anniversary->typeImageView()->image(), skinImage("kMemoryAnniversaryMarkImage")));
  const auto picture = std::dynamic_pointer_cast<KRMessageUserCell>(table.cellForRowAtIndexPath({3, 0}));
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->titleLabel()->textColor(), ui::Color::darkText());
  EXPECT_EQ(picture->subTitleLabel()->text(), QStringLiteral("海边"));
  EXPECT_FALSE(picture->timestamp()->text().isEmpty());
  EXPECT_TRUE(sameImage(picture->iconImageView()->image(), skinImage("kMessageImageIcon")));
  // A reply about a saved chat has no kind icon.
  const auto chat = std::dynamic_pointer_cast<KRMessageUserCell>(table.cellForRowAtIndexPath({4, 0}));
  ASSERT_NE(chat, nullptr);
  EXPECT_EQ(chat->iconImageView()->image(), nullptr);
  for (int row = 0; row < 5; ++row) EXPECT_EQ(centre->heightForRowAtIndexPath(table, {row, 0}), 60.0);
  EXPECT_TRUE(centre->blankImageView()->isHidden());

  // White rows under the bar, the summary's text in dark strokes.
  const QImage shot = shoot(QStringLiteral("message-centre.png"));
  EXPECT_EQ(at(shot, picture, 300, 50), QColor(Qt::white));
  // Counts dark pixels along one line across the summary's text. A handful is enough to prove that
  // text was drawn, without tying the test to the shapes of a font.
  int strokes = 0;
  for (int x = 60; x < 200; ++x) strokes += at(shot, summary, x, 29).lightness() < 120 ? 1 : 0;
  EXPECT_GT(strokes, 5);
}

TEST_F(DiscoverScreens, TheSummaryRowCountsUnreadNoticesAndHidesWithoutAny) {
  struct Case {
    const char* name;
    int unread;
    int read;
    QString summary;  // empty: no summary row
  };
  // One unread notice shows its own text even though the two read ones are newer; several are
  // summed up as a number; with read ones alone a general title stands in; an empty store gives no
  // summary at all.
  const std::vector<Case> cases{{"one unread", 1, 2, QStringLiteral("message 1")},
                                {"three unread", 3, 0, QStringLiteral("3条未读系统通知")},
                                {"all read", 0, 2, QStringLiteral("系统通知")},
                                {"none stored", 0, 0, QString()}};
  for (const auto& c : cases) {
    ASSERT_TRUE(engine()->deleteModel<KRMessage>());
    // The first c.unread rows are stored unread and the rest read, with ids from 1 and rising
    // times. In the first case message 1 is thus both the single unread notice and the oldest.
    for (int i = 0; i < c.unread + c.read; ++i) message(0, i + 1, i < c.unread ? 0 : 1, now() - 100 + i);
    // Works from the store without a screen, so the cases run before the centre is opened.
    const auto summary = KRMessageCenterViewController::getFirstMessage();
    EXPECT_EQ(summary ? summary->content().toString() : QString(), c.summary) << c.name;
    if (summary) {
      // The summary stands for several notices, so it carries no time of its own.
      EXPECT_TRUE(summary->create_timestamp().isUndefined()) << c.name;
    }
  }
  // With nothing stored: row 0 is hidden at height 0, and the empty state shows under it.
  const auto centre = openCentre();
  ASSERT_NE(centre, nullptr);
  auto& table = *centre->tableView();
  // The last case left the store empty. The row keeps its place at height 0, so the indexes of the
  // messages after it do not shift.
  EXPECT_EQ(centre->heightForRowAtIndexPath(table, {0, 0}), 0.0);
  EXPECT_FALSE(centre->blankImageView()->isHidden());
  EXPECT_FALSE(centre->blankLabel()->isHidden());
  EXPECT_EQ(centre->blankLabel()->text(), KRMessageCenterViewController::kBlankText);
  // The label's centre lies 20 points under the picture's lower edge: centre plus half the height,
  // plus 20, within one point.
  EXPECT_NEAR(centre->blankLabel()->center().y,
              centre->blankImageView()->center().y + centre->blankImageView()->frame().height() / 2 + 20, 1);
}

// Replies 21 and 23 are about note 500 and reply 22 about note 501. Newest first, the list is 23,
// 22, 21, under a summary row hidden at height 0.
TEST_F(DiscoverScreens, TappingAReplyMarksEveryReplyAboutThatNoteReadAndOpensTheNote) {
  const qint64 t = now();
  message(2, 21, 0, t - 3, {{"msg_to_content_id", 500}, {"msg_to_content_type", 1}});
  message(2, 22, 0, t - 2, {{"msg_to_content_id", 501}, {"msg_to_content_type", 1}});
  message(2, 23, 0, t - 1, {{"msg_to_content_id", 500}, {"msg_to_content_type", 1}});
  const auto centre = openCentre();
  ASSERT_NE(centre, nullptr);
  // Taken after the centre has opened and its pull has answered, so the difference of 2 below
  // comes from the tap alone.
  const int before = KRMessageCenter::shareCenter()->menuMessageCount(0);
  tapRow(centre->tableView(), 0, 1);  // the newest: note 500

  const auto detail = top<KRNoteDetailViewController>();
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->note_id().toVariant().toString(), QStringLiteral("500"));
  // Reply 22, about the other note, is the one left unread.
  EXPECT_EQ(stored(KRStoreCatalogue::unreadMessagesOfType(2)).size(), 1u);
  EXPECT_EQ(KRMessageCenter::shareCenter()->menuMessageCount(0), before - 2);
  back();
  // Both stay listed, drawn read; the other note's reply is still unread.
  ASSERT_EQ(centre->messages().size(), 3u);
  // In list order 23, 22, 21: the tapped reply and its sibling are read, the one between them is
  // not.
  QList<qint64> read;
  for (const auto& m : centre->messages()) read << fnd::integerValueOf(m->is_read());
  EXPECT_EQ(read, (QList<qint64>{1, 0, 1}));
  // Row 3 holds reply 21, which was not tapped itself; it turns grey because it is about the same
  // note.
  const auto cell = std::dynamic_pointer_cast<KRMessageCell>(centre->tableView()->cellForRowAtIndexPath({3, 0}));
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->titleLabel()->textColor(), ui::Color::lightGray());
}

TEST_F(DiscoverScreens, RemindersOpenTheirDayAndStayListedRead) {
  auto favorite = std::make_shared<KRFavorite>();
  // The anniversary reminder below carries this id as its message id, which is how its tap finds
  // the day.
  favorite->setId(77);
  favorite->setDate(NSDate_Extension::timestampToDateNumber(now()) + 5);
  favorite->setDesc(QStringLiteral("第一次约会"));
  ASSERT_TRUE(engine()->insertModel(favorite));
  KRUserInfo::shareInfo()->me()->setBirthday(QStringLiteral("1990-12-01"));
  message(5, 77, 0, now() - 2);
  message(4, 3, 0, now() - 1);  // three days before my own birthday
  const auto centre = openCentre();
  ASSERT_NE(centre, nullptr);

  // Birthdays come first, then anniversaries.
  tapRow(centre->tableView(), 0, 1);
  auto day = top<KRFavorityDetailViewController>();
  ASSERT_NE(day, nullptr);
  // The birthday reminder opens on the full date of birth, year included, and not on the coming
  // birthday.
  EXPECT_EQ(day->date().timeIntervalSince1970(), KRUserInfo::shareInfo()->me()->birthday_date()->timeIntervalSince1970());
  back();
  tapRow(centre->tableView(), 0, 2);
  day = top<KRFavorityDetailViewController>();
  ASSERT_NE(day, nullptr);
  EXPECT_EQ(day->date().timeIntervalSince1970(),
            NSDate_Extension::dateFromNumber(NSDate_Extension::timestampToDateNumber(now()) + 5).timeIntervalSince1970());
  back();
  // Both reminders are read in the store now, yet unlike read replies they remain in the list.
  EXPECT_TRUE(stored(KRStoreCatalogue::unreadMessagesOfType(5)).empty());
  EXPECT_TRUE(stored(KRStoreCatalogue::unreadMessagesOfType(4)).empty());
  EXPECT_EQ(centre->messages().size(), 2u);
}

// Her anniversary's reminder reached his phone; then she deleted the anniversary on hers and his phone
// synchronised. The reminder stays listed, but its tap opens no day page: there is no day left to show.
TEST_F(DiscoverScreens, AReminderOfAnAnniversaryThePartnerDeletedSaysSoAndOpensNothing) {
  // She acts through the service with her own token, so his phone learns of the change through a
  // synchronisation and in no other way.
  const auto tokens = standin_->issueTokens(couple_.femaleId);
  httplib::Client her("127.0.0.1", standin_->service().port());
  // The phone's synchronisation, as a pull of the feed starts it, until the store shows what it brought.
  const auto syncUntil = [&](const std::function<bool()>& brought) {
    // A synchronisation already under way may have asked before her change was made. Letting it
    // finish first means the one started here begins after that change.
    EXPECT_TRUE(waitUntil([] { return KRDataSyncManager::shareManager()->state() == 0; }));
    KRDataSyncManager::shareManager()->syncData();
    return waitUntil(brought);
  };
  const auto kept = [](qint64 id) {
    return engine()->selectOneModel<KRFavorite>(KRStoreCatalogue::favoriteById(id)) != nullptr;
  };
  const QJsonObject saved{{"date", NSDate_Extension::getDateString(fnd::Date::now())},
                          {"favorite_type", "53"},
                          {"description", QStringLiteral("一起看雪")}};
  const auto made = her.Post(QStringLiteral("/api/v2/user/%1/favorite/?udid=ios_test&access_token=%2")
                                 .arg(couple_.femaleId)
                                 .arg(tokens.accessToken)
                                 .toStdString(),
                             QJsonDocument(saved).toJson(QJsonDocument::Compact).toStdString(), "application/json");
  ASSERT_TRUE(made && made->status == 200);
  // The id is read from the service's own table; this couple has just the one anniversary there
  // that is not deleted.
  const auto record = standin_->database().queryOne(
      "SELECT id FROM records WHERE kind = 'favorite' AND deleted = 0 AND lovers_id = ?", {couple_.loversId});
  ASSERT_TRUE(record);
  const qint64 id = record->value(QStringLiteral("id")).toInteger();
  ASSERT_TRUE(syncUntil([&] { return kept(id); }));
  // The reminder arrives as a push payload: t is the message type, id the anniversary and c the
  // text. The checks on the store and on the list rely on these three.
  KRMessageCenter::shareCenter()->handleRemoteNotification(
      {{QStringLiteral("t"), 5}, {QStringLiteral("id"), id}, {QStringLiteral("c"), QStringLiteral("一起看雪")}});
  ASSERT_EQ(stored(KRStoreCatalogue::messageOfTypeWithMessageId(5, id)).size(), 1u);

  const auto gone = her.Delete(QStringLiteral("/api/v2/favorite/%1/?udid=ios_test&access_token=%2")
                                   .arg(id)
                                   .arg(tokens.accessToken)
                                   .toStdString());
  ASSERT_TRUE(gone && gone->status == 200);
  // The anniversary has to be gone from his store before the tap, or the reminder would still find
  // its day.
  ASSERT_TRUE(syncUntil([&] { return !kept(id); }));

  const auto centre = openCentre();
  ASSERT_NE(centre, nullptr);
  ASSERT_EQ(contents(centre->messages()), QStringList{QStringLiteral("一起看雪")});
  // Older toasts are dropped, so the last one in the history belongs to this tap.
  KRToast::clearHistory();
  tapRow(centre->tableView(), 0, 1);
  EXPECT_EQ(nav_->topViewController(), centre);
  ASSERT_FALSE(KRToast::history().isEmpty());
  EXPECT_EQ(KRToast::history().last().text, QStringLiteral("这个纪念日已被删除"));
  EXPECT_EQ(KRToast::history().last().kind, KRToast::Kind::Error);
  // Listed still, read, until the reminder's day ends.
  ASSERT_EQ(centre->messages().size(), 1u);
  EXPECT_EQ(fnd::integerValueOf(centre->messages().front()->is_read()), 1);
  // The summary row, here without a notice to show, and the reminder.
  EXPECT_EQ(centre->tableView()->numberOfRowsInSection(0), 2);
  EXPECT_EQ(stored(KRStoreCatalogue::messageOfTypeWithMessageId(5, id)).size(), 1u);
}

TEST_F(DiscoverScreens, ThePullKeepsNoticesAndRepliesOfOneAnswerOnceAndAFailureChangesNothing) {
  // Placed on the service before the centre opens, so the pull made on opening brings a notice and
  // a reply in one answer.
  serviceMessage({{"type", 0}, {"content", "服务升级通知"}});
  serviceMessage({{"type", 2}, {"content", "回复了你"}, {"note_id", 700}});
  const auto centre = openCentre();
  ASSERT_NE(centre, nullptr);
  // Opening pulled once; the answer's notice and reply are both stored.
  EXPECT_EQ(stored(KRStoreCatalogue::messagesOfType(0)).size(), 1u);
  EXPECT_EQ(contents(centre->messages()), QStringList{QStringLiteral("回复了你")});
  ASSERT_NE(KRMessageCenterViewController::getFirstMessage(), nullptr);
  EXPECT_EQ(KRMessageCenterViewController::getFirstMessage()->content().toString(), QStringLiteral("服务升级通知"));

  // The system notices' pull stores the replies of its answer too, and nothing twice.
  serviceMessage({{"type", 2}, {"content", "又回复了你"}, {"note_id", 701}});
  tapRow(centre->tableView(), 0, 0);
  const auto notices = top<KRSystemNoticeViewController>();
  ASSERT_NE(notices, nullptr);
  EXPECT_EQ(notices->title(), QStringLiteral("系统消息"));
  EXPECT_TRUE(waitUntil([&] {
    return !ui::PullToRefreshView::pullToRefreshViewOf(*notices->tableView())->isRefreshing();
  }));
  // One notice and two replies. The notices screen lists no replies, but its pull still has to
  // store the new one.
  EXPECT_EQ(stored().size(), 3u);
  EXPECT_EQ(stored(KRStoreCatalogue::unreadMessagesOfType(2)).size(), 2u);

  // A failed pull only stops the spinner.
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v3/user/"), 500, 500));
  // A working pull would bring this notice, so an unchanged count of 3 shows that the failed one
  // stored nothing.
  serviceMessage({{"type", 0}, {"content", "不会到达"}});
  const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*centre->tableView());
  pull->startRefreshing(false);
  // Without this check the wait below would succeed at once if the pull had not started.
  ASSERT_TRUE(pull->isRefreshing());
  EXPECT_TRUE(waitUntil([&] {
    return !pull->isRefreshing();
  }));
  settle();
  EXPECT_EQ(stored().size(), 3u);
}

// The four notices cover the ways a tap can go: a web address, no address, a scheme the phone can
// open and one it cannot. Their times are chosen so that sorting by time alone would put the read
// notice 4 on top.
TEST_F(DiscoverScreens, SystemNoticesListUnreadFirstAndATapFollowsTheLinkOrShowsTheText) {
  const qint64 t = now();
  message(0, 1, 1, t - 10, {{"url", "http://127.0.0.1/notice/1"}});
  message(0, 2, 0, t - 20, {{"url", ""}, {"content", "今晚维护"}});
  message(0, 3, 0, t - 5, {{"url", "weixin://open"}});
  message(0, 4, 1, t - 1, {{"url", "korrinapp://nowhere"}});
  // Makes weixin addresses openable on this phone. korrinapp is left uninstalled, so its address
  // falls to the in-app browser.
  fnd::Application::sharedApplication()->addInstalledScheme(QStringLiteral("weixin"));
  openTab(0);
  nav_->pushViewController(std::make_shared<KRSystemNoticeViewController>(), false);
  settle();
  const auto notices = top<KRSystemNoticeViewController>();
  ASSERT_NE(notices, nullptr);
  EXPECT_TRUE(waitUntil([&] {
    return !ui::PullToRefreshView::pullToRefreshViewOf(*notices->tableView())->isRefreshing();
  }));
  QStringList order;
  for (const auto& m : notices->messages()) order << QString::number(fnd::integerValueOf(m->message_id()));
  // Unread first, 3 (t - 5) before 2 (t - 20), then read, 4 (t - 1) before 1 (t - 10): newest
  // first within both groups.
  EXPECT_EQ(order, (QStringList{"3", "2", "4", "1"}));

  // An application's own scheme that the phone can open leaves the program.
  tapRow(notices->tableView(), 0, 0);
  EXPECT_EQ(fnd::Application::sharedApplication()->openedURLs(), QList<QUrl>{QUrl(QStringLiteral("weixin://open"))});
  // No address: the text in an alert; closing it draws the row read.
  tapRow(notices->tableView(), 0, 1);
  const auto alert = topAlert();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), QStringLiteral("系统通知"));
  EXPECT_EQ(alert->message(), QStringLiteral("今晚维护"));
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  settle();
  const auto cell = std::dynamic_pointer_cast<KRMessageCell>(notices->tableView()->cellForRowAtIndexPath({1, 0}));
  EXPECT_EQ(cell->titleLabel()->textColor(), ui::Color::lightGray());
  // Following a link and reading the alert both mark the notice read, so neither 3 nor 2 is left.
  EXPECT_TRUE(stored(KRStoreCatalogue::unreadMessagesOfType(0)).empty());
  // A scheme nothing opens, and a web address, go to the in-app browser.
  tapRow(notices->tableView(), 0, 2);
  auto page = top<KRWebViewController>();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->url(), QStringLiteral("korrinapp://nowhere"));
  back();
  tapRow(notices->tableView(), 0, 3);
  page = top<KRWebViewController>();
  ASSERT_NE(page, nullptr);
  // Compares just the beginning, so parameters added to the address do not matter.
  EXPECT_TRUE(page->url().startsWith(QStringLiteral("http://127.0.0.1/notice/1")));
}

// ---- discover tab

TEST_F(DiscoverScreens, TheDiscoverTableByGenderWithPluginsAndTheirDots) {
  // The test counts rows and dots, so plug-ins already in the store have to go first.
  ASSERT_TRUE(engine()->deleteModel<KRPlugin>());
  plugin(1, QStringLiteral("晴川手札"), 1);  // the mall's own row: never a plug-in row, its dot on the mall
  plugin(2, QStringLiteral("天气"), 1);
  plugin(3, QStringLiteral("纪念日"), 0);
  // The table reads the plug-ins when its view loads, which the tab's first touch does.
  ASSERT_FALSE(discover_->isViewLoaded());
  openTab(2);
  ASSERT_EQ(top<KRDiscoverViewController>(), discover_);
  EXPECT_EQ(discover_->title(), QStringLiteral("发现"));
  auto& table = *discover_->tableView();
  EXPECT_EQ(table.style(), ui::TableViewStyle::Grouped);
  ASSERT_EQ(discover_->numberOfSectionsInTableView(table), 3);
  const QList<QList<std::pair<QString, const char*>>> fixed{{{"让爱成书", "kSettingsBookIcon"}, {"zove", "kSettingsSunboyIcon"}},
                                                             {{"扫一扫", "kSettingsQRIcon"}, {"换主题", "kSettingsThemeIcon"}}};
  for (int s = 0; s < 2; ++s) {
    ASSERT_EQ(discover_->numberOfRowsInSection(table, s), 2);
    for (int r = 0; r < 2; ++r) {
      const auto cell = table.cellForRowAtIndexPath({r, s});
      ASSERT_NE(cell, nullptr);
      EXPECT_EQ(cell->textLabel()->text(), fixed[s][r].first);
      EXPECT_TRUE(sameImage(cell->imageView()->image(), skinImage(fixed[s][r].second)));
      // The icon spans 15 to 41 and the text starts at 56, which leaves 15 points on both sides of
      // it.
      EXPECT_EQ(cell->imageView()->frame(), ui::Rect(15, 8, 26, 26));
      EXPECT_EQ(cell->textLabel()->frame().minX(), 56);
    }
    EXPECT_EQ(discover_->heightForHeaderInSection(table, s), s == 0 ? 20.0 : 10.0);
  }
  // Three plug-ins are stored but two are listed: the one with id 1 has no row here and lends its
  // mark to the mall entry.
  ASSERT_EQ(discover_->numberOfRowsInSection(table, 2), 2);
  EXPECT_EQ(table.cellForRowAtIndexPath({0, 2})->textLabel()->text(), QStringLiteral("天气"));
  // Dots: the mall entry and the new plug-in; the tab itself shows a dot.
  const auto dotted = [&](int s, int r) { return table.cellForRowAtIndexPath({r, s})->accessoryView() != nullptr; };
  // The accessory view is the dot. It shows on the mall, for plug-in 1, and on plug-in 2, which
  // are both stored as new; the companion page and plug-in 3 have none.
  EXPECT_TRUE(dotted(0, 0));
  EXPECT_FALSE(dotted(0, 1));
  EXPECT_TRUE(dotted(2, 0));
  EXPECT_FALSE(dotted(2, 1));
  // A badge of "-1" is the plain dot, where "0" means there is nothing new.
  EXPECT_EQ(UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*discover_)->badgeValue(), QStringLiteral("-1"));

  // The rows scroll clear of the tab bar; white rows on the grey page.
  EXPECT_EQ(table.contentInset().bottom, KRDrawerManager::kTabBarHeight);
  const QImage shot = shoot(QStringLiteral("discover.png"));
  EXPECT_EQ(at(shot, table.cellForRowAtIndexPath({1, 0}), 200, 22), QColor(Qt::white));

  // A woman sees the mall but not the companion page.
  KRUserInfo::shareInfo()->me()->setGender(2);
  // The row count is worked out from the gender on each call, so the change shows without
  // reloading the table.
  EXPECT_EQ(discover_->numberOfRowsInSection(table, 0), 1);
}

TEST_F(DiscoverScreens, DiscoverRowsOpenTheirScreensAndAPluginClearsOnlyItsMark) {
  ASSERT_TRUE(engine()->deleteModel<KRPlugin>());
  plugin(2, QStringLiteral("天气"), 1);
  ASSERT_FALSE(discover_->isViewLoaded());
  openTab(2);
  const auto& table = discover_->tableView();
  struct Case {
    int section;
    int row;
    std::function<bool()> opened;
    const char* event;
  };
  // Events read "name|label", and the trailing bar means an empty label. The fixed rows are tapped
  // in turn, and the screen that opens has to be of the right type.
  const std::vector<Case> cases{
      {0, 0, [&] { return top<KRBookViewController>() != nullptr; }, "4_discover_click_book|"},
      {0, 1, [&] { return top<KRSunshineBoyViewController>() != nullptr; }, "4_discover_click_sunboy|"},
      {1, 0, [&] { return top<KRQRViewController>() != nullptr; }, "4_discover_click_qr|"},
      {1, 1, [&] { return top<KRThemeViewController>() != nullptr; }, "4_discover_click_theme|"},
  };
  for (const auto& c : cases) {
    tapRow(table, c.section, c.row);
    EXPECT_TRUE(c.opened()) << c.event;
    EXPECT_TRUE(pageEvents().contains(QString::fromLatin1(c.event))) << c.event;
    // The next row can be touched once the table is on top again.
    nav_->popToRootViewControllerAnimated(false);
    settle();
  }

  // The shell rewrites the plug-in's row meanwhile: opening it clears the mark and nothing else.
  auto rewritten = std::make_shared<KRPlugin>();
  rewritten->setId(2);
  rewritten->setTitle(QStringLiteral("天气预报"));
  rewritten->setUrl(QStringLiteral("http://127.0.0.1/plugin/forecast"));
  rewritten->setIs_new(1);
  ASSERT_TRUE(engine()->insertModel(rewritten));
  tapRow(table, 2, 0);
  const auto page = top<KRActivityViewController>();
  ASSERT_NE(page, nullptr);
  // The table still holds the row it loaded, so its old address is opened and not the one in the
  // store.
  EXPECT_EQ(page->url(), QStringLiteral("http://127.0.0.1/plugin/2"));
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_discover_click_plugin|0")));
  const auto row = engine()->selectOneModel<KRPlugin>(KRStoreCatalogue::pluginsWithoutBook());
  ASSERT_NE(row, nullptr);
  // The mark is cleared in the stored row by itself. Writing the table's older copy back would
  // also clear it, but would undo the new title and address checked next.
  EXPECT_EQ(fnd::integerValueOf(row->is_new()), 0);
  EXPECT_EQ(row->title().toString(), QStringLiteral("天气预报"));
  EXPECT_EQ(row->url().toString(), QStringLiteral("http://127.0.0.1/plugin/forecast"));
  back();
  // The dots and the tab's badge are brought up to date on appearance, so that step is run before
  // they are checked.
  discover_->viewWillAppear(false);
  EXPECT_EQ(table->cellForRowAtIndexPath({0, 2})->accessoryView(), nullptr);
  EXPECT_EQ(UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*discover_)->badgeValue(), QStringLiteral("0"));
}

// The tab bar's plug-in list lands after the page loaded without one (a new account's first refresh on a slow
// service, a store made afresh): the next appearance shows every plug-in the service offers, with its dot.
TEST_F(DiscoverScreens, PluginsFetchedAfterThePageLoadedShowAtItsNextAppearance) {
  ASSERT_TRUE(engine()->deleteModel<KRPlugin>());
  openTab(2);
  auto& table = *discover_->tableView();
  // The table has now read an empty store, which is the state the later appearance has to recover
  // from.
  ASSERT_EQ(discover_->numberOfRowsInSection(table, 2), 0);

  drawer_->refreshRemoteData();
  ASSERT_TRUE(waitUntil([&] { return !drawer_->isLoadingRemoteData(); }));
  ASSERT_EQ(engine()->selectCountModel<KRPlugin>(), 3);
  // Leaving for another tab and coming back makes the page appear again without loading its view a
  // second time.
  openTab(0);
  openTab(2);
  window_->layoutIfNeeded();
  ASSERT_EQ(discover_->numberOfRowsInSection(table, 2), 3);
  const QStringList titles{QStringLiteral("天气"), QStringLiteral("晨间问候"), QStringLiteral("礼物小店")};
  for (int r = 0; r < 3; ++r) {
    const auto cell = table.cellForRowAtIndexPath({r, 2});
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel()->text(), titles[r]);
    EXPECT_NE(cell->accessoryView(), nullptr) << r;  // new to this phone
  }
  EXPECT_EQ(UIViewController_KRTabBarControllerItem::rdv_tabBarItem(*discover_)->badgeValue(), QStringLiteral("-1"));
}

// ---- daily companion page

TEST_F(DiscoverScreens, TheCompanionPageShowsTheServicesWeatherFestivalAndFilms) {
  // The reader's city, whose weather the feed's cover shows too.
  standin_->database().change("UPDATE users SET city = ? WHERE id = ?", {QStringLiteral("广东:深圳"), couple_.maleId});
  const QJsonObject sky = standin::couple_routes::weatherFor(QStringLiteral("广东:深圳"));
  openTab(2);
  tapRow(discover_->tableView(), 0, 1);
  const auto page = top<KRSunshineBoyViewController>();
  ASSERT_NE(page, nullptr);
  ASSERT_TRUE(waitUntil([&] { return page->loadEnded(); }));
  settle();
  EXPECT_EQ(page->title(), QStringLiteral("zove"));
  auto& table = *page->tableView();
  ASSERT_EQ(page->numberOfRowsInSection(table, 0), 1);
  ASSERT_EQ(page->numberOfRowsInSection(table, 1), 1);
  ASSERT_EQ(page->numberOfRowsInSection(table, 2), 2);
  const auto weather = std::dynamic_pointer_cast<KRSunshineBoyWeatherCell>(table.cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(weather, nullptr);
  // The stored city is "province:city", and the card shows the part after the colon.
  EXPECT_EQ(weather->city()->text(), QStringLiteral("深圳"));
  EXPECT_EQ(weather->condition()->text(), sky.value(QStringLiteral("condition")).toString());
  // Checks the leading number only, which leaves room for whatever the cell writes after it.
  EXPECT_TRUE(weather->temp()->text().startsWith(QString::number(sky.value(QStringLiteral("temp")).toInt())))
      << weather->temp()->text().toStdString();
  EXPECT_EQ(weather->aqi()->text(), QStringLiteral("AQI 42"));
  EXPECT_EQ(weather->qualityLevel()->text(), QStringLiteral("优"));
  const auto festival = std::dynamic_pointer_cast<KRSunshineBoyVipDayCell>(table.cellForRowAtIndexPath({0, 1}));
  ASSERT_NE(festival, nullptr);
  // Festivals fall on their own days, the nearest first, none of them past.
  const QDate today = QDateTime::fromSecsSinceEpoch(standin::CoupleService::nowSeconds()).date();
  // Maps a festival's name to its month and day. A name missing here gives an empty string, so an
  // unexpected festival fails the comparison.
  const QMap<QString, QString> days{{"元旦", "01-01"},     {"情人节", "02-14"}, {"白色情人节", "03-14"}, {"520", "05-20"},
                                    {"国庆节", "10-01"}, {"平安夜", "12-24"}, {"圣诞节", "12-25"}};
  ASSERT_EQ(page->festivals().size(), 2u);
  // Starting from today makes the first comparison refuse a festival already past; moving on with
  // each date then makes the later one refuse a wrong order.
  QDate previous = today;
  for (const auto& f : page->festivals()) {
    const QDate date = QDate::fromString(f->date().toString(), QStringLiteral("yyyy-MM-dd"));
    EXPECT_EQ(date.toString(QStringLiteral("MM-dd")), days.value(f->desc().toString())) << f->desc().toString().toStdString();
    EXPECT_GE(date, previous);
    EXPECT_LT(today.daysTo(date), 366);
    previous = date;
  }
  EXPECT_EQ(festival->daydesc()->text(), page->festivals().front()->desc().toString());
  ASSERT_TRUE(festival->counterDown()->attributedText().has_value());
  EXPECT_EQ(page->heightForHeaderInSection(table, 2), 40.0);
  EXPECT_NE(page->viewForHeaderInSection(table, 2), nullptr);
  // The last film lies below the screen: its cell as the page makes it.
  const auto first = std::dynamic_pointer_cast<KRSunshineBoyMovieCell>(page->cellForRowAtIndexPath(table, {0, 2}));
  const auto last = std::dynamic_pointer_cast<KRSunshineBoyMovieCell>(page->cellForRowAtIndexPath(table, {1, 2}));
  ASSERT_NE(first, nullptr);
  ASSERT_NE(last, nullptr);
  // The line separates one film from the next, so the last row goes without it.
  EXPECT_FALSE(first->separator()->isHidden());
  EXPECT_TRUE(last->separator()->isHidden());
  EXPECT_EQ(first->selectionStyle(), ui::TableViewCellSelectionStyle::Gray);

  // The weather card's pale panel with its grey border.
  const QImage shot = shoot(QStringLiteral("companion.png"));
  EXPECT_EQ(at(shot, weather->weatherBackground(), 200, 140), QColor(0xF9, 0xF9, 0xF9));

  // A film opens its page.
  tapRow(page->tableView(), 2, 0);
  // The address was noted by the installed recorder, so there is no pushed page to look for.
  ASSERT_FALSE(links().isEmpty());
  EXPECT_TRUE(links().back().endsWith(QStringLiteral("/web/film/1")));
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_sunboy_click_movie|")));
}

TEST_F(DiscoverScreens, AFailedCompanionRequestLeavesThePageEmpty) {
  // Set before the page is pushed, so the page's first request already meets it.
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/sunshine/"), 500, 500));
  openTab(2);
  nav_->pushViewController(std::make_shared<KRSunshineBoyViewController>(), false);
  settle();
  const auto page = top<KRSunshineBoyViewController>();
  // loadEnded turns true after a failure as well, so the wait ends although no content came.
  ASSERT_TRUE(waitUntil([&] { return page->loadEnded(); }));
  auto& table = *page->tableView();
  for (int s = 0; s < 3; ++s) EXPECT_EQ(page->numberOfRowsInSection(table, s), 0) << s;
  // The films' header folds to nothing along with its rows; with films present it is 40 high.
  EXPECT_EQ(page->heightForHeaderInSection(table, 2), 0.0);
  // An empty weather dictionary leaves the card out on a first load, too.
  page->applyReply(QJsonObject{{"weather", QJsonObject{}}, {"festivals", QJsonArray{}}, {"movies", QJsonArray{}}});
  EXPECT_EQ(page->numberOfRowsInSection(table, 0), 0);
}

TEST_F(DiscoverScreens, CountdownsFilmTextsAndTheNoticeSwitch) {
  // Adds the phone's offset to the clock and reads the sum as UTC, which gives the phone's own
  // date whatever zone the process runs in. At +8 hours, 20:00 UTC becomes 04:00, so today is the
  // following date.
  const QDate today =
      QDateTime::fromSecsSinceEpoch(now() + fnd::TimeZone::current().secondsFromGMT(), QTimeZone::utc()).date();
  const auto festival = [&](int days) {
    return std::make_shared<KRRestFestival>(QJsonObject{{"date", today.addDays(days).toString(QStringLiteral("yyyy-MM-dd"))},
                                                        {"desc", "节日"}});
  };
  const auto cell = KRSunshineBoyVipDayCell::create();
  // Reads the styled text if the label has one and the plain text otherwise, so an emptied label
  // is covered by the same check.
  const auto text = [&] { return cell->counterDown()->attributedText() ? cell->counterDown()->attributedText()->string() : cell->counterDown()->text(); };
  cell->setContent(festival(0));
  EXPECT_EQ(text(), QStringLiteral("今天"));
  EXPECT_EQ(cell->counterDown()->attributedText()->attributesAtIndex(0).foregroundColor, ui::Color::red());
  cell->setContent(festival(3));
  EXPECT_EQ(text(), QStringLiteral("还有3天"));
  // In "还有3天" the number stands at index 2. It is red, while the words in front of it are not.
  EXPECT_EQ(cell->counterDown()->attributedText()->attributesAtIndex(2).foregroundColor, ui::Color::red());
  EXPECT_NE(cell->counterDown()->attributedText()->attributesAtIndex(0).foregroundColor, ui::Color::red());
  // Reused for a festival already past: no stale countdown.
  cell->setContent(festival(-1));
  // The same cell has just shown three days, so an empty text proves that the old countdown was
  // removed.
  EXPECT_EQ(text(), QString());

  struct Lead {
    QString text;
    int lead;
    int black;
  };
  // The lead is blackened only when the text is longer than it. "评分8.7" has exactly 5 characters
  // and gets none, while "豆瓣评分8.7" has 7 and gets 5; likewise "主演甲" with a lead of 3 gets none and
  // "主演甲乙" gets 3.
  for (const auto& c : std::vector<Lead>{{QStringLiteral("评分8.7"), 5, 0}, {QStringLiteral("豆瓣评分8.7"), 5, 5}, {QStringLiteral("主演甲"), 3, 0}, {QStringLiteral("主演甲乙"), 3, 3}}) {
    const auto out = KRSunshineBoyMovieCell::leadingBlack(c.text, c.lead);
    int black = 0;
    for (int i = 0; i < out.length(); ++i) black += out.attributesAtIndex(i).foregroundColor == ui::Color::black() ? 1 : 0;
    EXPECT_EQ(black, c.black) << c.text.toStdString();
  }

  // Turning the notices off stores 0, logs "关" and sends the cloud settings.
  KRUserInfo::shareInfo()->setSunshineBoyEnable(1);
  const auto header = KRSunshineBoyHeaderView::create();
  EXPECT_TRUE(header->noticeSwitch()->isOn());
  header->noticeSwitch()->setOn(false);
  // Setting the switch from code does not count as a touch, so the value-changed event is sent by
  // hand to run the header's action.
  header->noticeSwitch()->sendActionsForControlEvents(ui::ControlEventValueChanged);
  EXPECT_EQ(KRUserInfo::shareInfo()->sunshineBoyEnable(), 0);
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_sunboy_click_switch|关")));
  // The settings travel to the service on their own time, so the list of calls is watched until a
  // PUT to the settings address turns up.
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& call : standin_->service().calls()) {
      if (call.path.endsWith(QStringLiteral("/settings/")) && call.method == QLatin1String("PUT")) return true;
    }
    return false;
  }));
}

}  // namespace
