#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRFeedbackCell.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <atomic>

namespace {

// Registered while statics are initialised, so the environment is in place before the tests run.
// Googletest takes ownership of the pointer, and nothing here may delete it.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

// Gives every test a topic of its own and a freshly reset feedback client, with the settings tab
// open but the page not yet opened, so that a test can seed replies before its first fetch.
class FeedbackPageTest : public SettingsPages {
 protected:
  // The order matters: the topic file must be written before the client is reset and the tab
  // opens, so that the requests carry this test's topic. The first test looks for it in the
  // request path.
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    // The counter lives as long as the process, so the first test gets settings-topic-1, the next
    // settings-topic-2. Messages stored by an earlier test stay under another topic and cannot
    // upset the row counts.
    static std::atomic<int> serial{0};
    topic_ = QStringLiteral("settings-topic-%1").arg(++serial);
    const QString folder = fnd::Sandbox::libraryPath() + QStringLiteral("/Feedback");
    fnd::FileManager::createDirectory(folder, true);
    fnd::FileManager::writeAtomically(folder + QStringLiteral("/topic"), topic_.toLatin1());
    clients::FeedbackClient::shared().resetForTests();
    openTab();
  }
  // Undoes the set-up in reverse: the shared client is reset while the base fixture still stands,
  // then the base takes down its own part.
  void TearDown() override {
    clients::FeedbackClient::shared().resetForTests();
    SettingsPages::TearDown();
  }
  // Uses EXPECT because an ASSERT cannot return from a function with a result. If another page is
  // on top, the failure is recorded and the caller receives null.
  std::shared_ptr<KRFeedBackViewController> openPage() {
    tapSettingsRow(1, 1);
    auto page = top<KRFeedBackViewController>();
    EXPECT_NE(page, nullptr);
    return page;
  }
  // Holds both sides of the conversation in the order they arrived, developer replies and the
  // user's posts alike, but not the welcome.
  [[nodiscard]] QJsonArray replies() const { return feedbackStandin().replies(topic_); }
  // Rows come with the stand-in's next fetch, which a loaded machine can hold up for a while.
  bool waitForRows(const std::shared_ptr<KRFeedBackViewController>& page, int rows) {
    // The count must match exactly and includes the welcome, so two stored replies need rows == 3.
    // False means that the time ran out.
    return waitUntil([&] { return page->numberOfRowsInSection(*page->tableView(), 0) == rows; });
  }
  // The layout pass comes first because a table makes its cells while laying out. The result is
  // null when the row has no cell or one of another type. The row helpers take the section before
  // the row, while ui::IndexPath takes the row first.
  [[nodiscard]] std::shared_ptr<KRFeedbackCell> row(const std::shared_ptr<KRFeedBackViewController>& page, int r) {
    page->tableView()->layoutIfNeeded();
    return std::dynamic_pointer_cast<KRFeedbackCell>(rowOf(*page->tableView(), 0, r));
  }

  QString topic_;
};

// With nothing stored the table still has one row, the welcome on the left, without picture or
// time line.
TEST_F(FeedbackPageTest, AnEmptyConversationShowsOnlyTheWelcome) {
  const auto page = openPage();
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->title(), QStringLiteral("意见反馈"));
  // Opening fetched the topic at once.
  ASSERT_TRUE(waitUntil([&] {
    // The request goes out asynchronously, so the recorded calls are searched again on each poll
    // until a GET for this topic turns up.
    for (const auto& c : feedbackStandin().service().calls()) {
      if (c.method == QLatin1String("GET") && c.path.contains(topic_)) return true;
    }
    return false;
  }));
  // Leaves time for the answer to the fetch to arrive. Without it a count of one could merely mean
  // that the page had not yet heard from the service.
  settle(0.3);
  auto& table = *page->tableView();
  ASSERT_EQ(page->numberOfRowsInSection(table, 0), 1);
  EXPECT_EQ(page->heightForRowAtIndexPath(table, ui::IndexPath(0, 0)), 118.0);
  const auto welcome = row(page, 0);
  ASSERT_NE(welcome, nullptr);
  EXPECT_FALSE(welcome->isRight());
  EXPECT_EQ(welcome->contentLabel()->text(), KRFeedBackViewController::kWelcome);
  EXPECT_TRUE(welcome->picture()->isHidden());
  EXPECT_FALSE(welcome->needDrawLine());
  EXPECT_EQ(page->textView()->placeholder(), QStringLiteral("我想说"));
  // In the 375 by 667 window the bar starts at 667 - 46 = 621, which is also the table's height,
  // so the two meet without overlap.
  EXPECT_EQ(page->inputToolbar()->frame(), ui::Rect(0, 667 - 46, 375, 46));
  EXPECT_EQ(table.frame().height(), 667 - 46);
}

// The form of the gender depends on where the page was opened from. From the settings it is a
// number in the contact plus a string at the top level; from the start it is the string "0" in the
// contact alone.
TEST_F(FeedbackPageTest, TheContactCarriesTheAccountsGenderAndAnEmailEvenWhenThereIsNone) {
  struct Case {
    QJsonValue gender;
    QJsonValue email;
    bool fromStart;
    QString lastLogin;
    QJsonObject contact;
    // Undefined stands for a key that must be absent, which is what QJsonObject::value returns for
    // a key it does not hold.
    QJsonValue topGender;
  };
  // Gender 1 becomes 1 in the contact and "1" on top; gender 2 becomes 2 in the contact but "0" on
  // top. An account without an email still sends the key with an empty text. With fromStart set,
  // the account's values are passed over and the last login's email is used.
  const std::vector<Case> cases{
      {1, QStringLiteral("m@korrin.test"), false, {}, {{"email", "m@korrin.test"}, {"gender", 1}}, "1"},
      {2, QStringLiteral("w@korrin.test"), false, {}, {{"email", "w@korrin.test"}, {"gender", 2}}, "0"},
      {2, QJsonValue::Undefined, false, {}, {{"email", ""}, {"gender", 2}}, "0"},
      {1, QStringLiteral("m@korrin.test"), true, QStringLiteral("last@korrin.test"),
       {{"email", "last@korrin.test"}, {"gender", "0"}}, QJsonValue::Undefined},
      {1, QStringLiteral("m@korrin.test"), true, QString(), {{"email", ""}, {"gender", "0"}}, QJsonValue::Undefined},
  };
  for (const auto& c : cases) {
    KRUserInfo::shareInfo()->me()->setGender(c.gender);
    KRUserInfo::shareInfo()->me()->setEmail(c.email);
    fnd::UserDefaults::standardUserDefaults()->setString(c.lastLogin, KRAccountSignIn::kLastLoginEmailKey);
    // Built after the account and the defaults have been set, so it sees this case's values
    // whether it reads them on construction or when the post is made.
    const KRFeedBackViewController page(c.fromStart);
    const QJsonObject post = page.postFor(QStringLiteral("你好"));
    const std::string name = QJsonDocument(post).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(post.value(QStringLiteral("content")).toString(), QStringLiteral("你好")) << name;
    EXPECT_EQ(post.value(QStringLiteral("contact")).toObject(), c.contact) << name;
    EXPECT_EQ(post.value(QStringLiteral("gender")), c.topGender) << name;
    EXPECT_TRUE(post.value(QStringLiteral("remark")).toObject().contains(QStringLiteral("network"))) << name;
  }
}

// One page serves all three statuses, so the network has to be read for each post and not once
// when the page is built.
TEST_F(FeedbackPageTest, TheRemarkNamesTheNetworkTheMessageWasSentOver) {
  const std::pair<net::NetworkStatus, const char*> cases[] = {{net::NetworkStatus::ReachableViaWiFi, "WiFi"},
                                                              {net::NetworkStatus::ReachableViaWWAN, "Cellular"},
                                                              {net::NetworkStatus::NotReachable, "No Connection"}};
  const KRFeedBackViewController page(false);
  for (const auto& [status, text] : cases) {
    net::Reachability::setSimulatedStatus(status);
    // The whole remark is compared, so an extra key fails too. EXPECT lets the loop go on, and the
    // simulated status below is then cleared even after a mismatch.
    EXPECT_EQ(page.postFor(QStringLiteral("你好")).value(QStringLiteral("remark")).toObject(),
              (QJsonObject{{QStringLiteral("network"), QString::fromLatin1(text)}}));
  }
  // The simulated status is static and would otherwise reach the tests that run after this one.
  net::Reachability::clearSimulatedStatus();
}

// Follows one conversation through its counts: the welcome and two replies make 3 rows, the blank
// post 4 and the last post 5.
TEST_F(FeedbackPageTest, PostsShowAfterTheNextFetchWithRepliesOnTheLeft) {
  feedbackStandin().addDeveloperReply(topic_, QStringLiteral("欢迎反馈"));
  feedbackStandin().addDeveloperReply(topic_, QStringLiteral("http://elsewhere.example/a.jpg"));
  const auto page = openPage();
  ASSERT_TRUE(waitForRows(page, 3));
  EXPECT_FALSE(row(page, 1)->isRight());
  EXPECT_TRUE(row(page, 1)->needDrawLine());
  EXPECT_FALSE(row(page, 1)->timestampLabel()->text().isEmpty());
  // The time is centred on the screen, whole.
  window()->layoutIfNeeded();
  const auto& stamp = row(page, 1)->timestampLabel();
  // Converting to a null view gives window coordinates. A label that reaches from 0 to the full
  // window width has its centre on the screen's centre.
  const ui::Rect shown = stamp->convertRectToView(stamp->bounds(), nullptr);
  EXPECT_EQ(shown.minX(), 0);
  EXPECT_EQ(shown.maxX(), window()->bounds().width());
  // A link to another host reads as text.
  EXPECT_TRUE(row(page, 2)->picture()->isHidden());
  EXPECT_EQ(row(page, 2)->contentLabel()->text(), QStringLiteral("http://elsewhere.example/a.jpg"));

  // Only an empty text is ignored; blanks are sent.
  page->sendFeedback(QString());
  driver().tap(page->textView());
  ASSERT_TRUE(keys().type(QStringLiteral("  ")));
  ASSERT_TRUE(keys().pressReturn());
  ASSERT_TRUE(waitForRows(page, 4));
  // Send put the keyboard away; once it is down, a tap brings it back.
  settle();
  driver().tap(page->textView());
  ASSERT_TRUE(keys().type(QStringLiteral("闪退了")));
  ASSERT_TRUE(keys().pressReturn());
  ASSERT_TRUE(waitForRows(page, 5));
  settle();
  EXPECT_TRUE(page->textView()->text().isEmpty());
  const QJsonArray stored = replies();
  // Two replies and two posts. The empty text handed to sendFeedback would have made a fifth
  // entry.
  ASSERT_EQ(stored.size(), 4);
  // Index 2 is the first post after the two seeded replies; its two spaces arrive untrimmed.
  EXPECT_EQ(stored[2].toObject().value(QStringLiteral("content")).toString(), QStringLiteral("  "));
  EXPECT_EQ(stored[3].toObject().value(QStringLiteral("contact")).toObject().value(QStringLiteral("gender")), 1);
  EXPECT_EQ(stored[3].toObject().value(QStringLiteral("gender")).toString(), QStringLiteral("1"));
  // Row 4 shows stored[3], as the welcome shifts every stored message down by one.
  const auto mine = row(page, 4);
  ASSERT_NE(mine, nullptr);
  EXPECT_TRUE(mine->isRight());
  EXPECT_EQ(mine->contentLabel()->text(), QStringLiteral("闪退了"));
  // The expected frame is derived from the cell's own measurement instead of fixed numbers, so it
  // holds whatever font is used. The label ends 20 points before the right edge: a text 45 wide
  // would start at 375 - 45 - 20 = 310.
  const ui::Size text = KRFeedbackCell::textSize(QStringLiteral("闪退了"));
  EXPECT_EQ(page->heightForRowAtIndexPath(*page->tableView(), ui::IndexPath(4, 0)), text.height + 60);
  EXPECT_EQ(mine->contentLabel()->frame().minX(), 375 - text.width - 20);

  // The bar rides on the keyboard until it goes.
  driver().tap(page->textView());
  settle();
  // Only a rise of more than 100 points is required, so the check does not depend on the
  // keyboard's exact height.
  EXPECT_LT(page->inputToolbar()->frame().maxY(), 667 - 100);
  EXPECT_EQ(page->tableView()->frame().maxY(), page->inputToolbar()->frame().minY());
  page->inputToolbar()->resignFirstResponder();
  settle();
  EXPECT_EQ(page->inputToolbar()->frame().maxY(), 667);
  const Shot shot = shoot(QStringLiteral("feedback.png"));
  ASSERT_FALSE(shot.image.isNull());
  // My bubble is white on the skin's background; the hairlines beside the time are darker than it.
  const auto bubble = mine->messageBackgroundView();
  // Sampled 4 points in from the bubble's left edge at half its height, beside the text rather
  // than on it.
  const QColor inside = shot.at(bubble, 4, bubble->bounds().height() / 2);
  EXPECT_TRUE(near(inside, QColor(Qt::white), 6)) << inside.name().toStdString();
  // Both points share x = 30 and lie 5 points apart, one on the hairline and one below it. With a
  // tolerance of 0, any difference in colour is enough.
  EXPECT_FALSE(near(shot.at(mine, 30, 21), shot.at(mine, 30, 26), 0));
}

// Replies read on the page, those there when it opens and one that comes while it is open, leave no dot behind:
// neither on the 意见反馈 row nor on the settings tab's item.
TEST_F(FeedbackPageTest, RepliesReadOnThePageLeaveNoDotBehind) {
  // A badge value of "-1" is how the tab item carries a dot without a number.
  const auto tabDot = [this] {
    const auto item = menu_->tabBar()->items()[3];
    return item->badgeValue() == QStringLiteral("-1");
  };
  feedbackStandin().addDeveloperReply(topic_, QStringLiteral("收到"));
  feedbackStandin().addDeveloperReply(topic_, QStringLiteral("已修复"));
  // The dot of replies reported before: the tab's item shows it at once.
  KRMessageCenter::shareCenter()->setHasNewFeedBack(true);
  // Proves that the dot can be seen at all; without this the check for its absence at the end
  // would pass on a tab that never showed one.
  ASSERT_TRUE(tabDot());
  const auto page = openPage();
  ASSERT_TRUE(waitForRows(page, 3));
  feedbackStandin().addDeveloperReply(topic_, QStringLiteral("还有问题吗"));
  // Asks for a fetch now, so the reply added while the page is open arrives through the same path
  // as a user's pull.
  ui::PullToRefreshView::pullToRefreshViewOf(*page->tableView())->triggerRefreshing(false);
  ASSERT_TRUE(waitForRows(page, 4));
  settle();
  EXPECT_FALSE(KRMessageCenter::shareCenter()->hasNewFeedBack());

  nav_->popViewControllerAnimated(false);
  settle();
  // The row's cell has to be laid out again after the pop before its accessory view can say
  // whether a dot is left.
  settings_->tableView()->layoutIfNeeded();
  EXPECT_EQ(rowOf(*settings_->tableView(), 1, 1)->accessoryView(), nullptr);
  EXPECT_FALSE(tabDot());
}

// A picture travels in two steps: the image goes to the cloud store, then a message whose whole
// content is the link to it goes to the feedback service.
TEST_F(FeedbackPageTest, AScreenshotIsUploadedAndSentAsAPictureMessage) {
  const auto page = openPage();
  ASSERT_TRUE(waitForRows(page, 1));
  const auto image = ui::Image::imageWithColor(ui::Color::fromRGBA255(30, 60, 200), ui::Size(64, 48));
  page->uploadPicture(image);
  ASSERT_TRUE(waitForRows(page, 2));
  const QString link = replies().at(0).toObject().value(QStringLiteral("content")).toString();
  const QString prefix = QStringLiteral("http://%1/").arg(KRFeedBackViewController::pictureHost());
  // Fatal on purpose: the object key on the next line is cut off after the prefix and would mean
  // nothing if the link began otherwise.
  ASSERT_TRUE(link.startsWith(prefix)) << link.toStdString();
  EXPECT_TRUE(store_->hasObject(standin::CloudStore::kFeedbackBucket, link.mid(prefix.size())));
  // The sent image is already held in memory under its link, so the new row can find it there.
  EXPECT_TRUE(net::ImageCache::sharedImageCache()->imageFromMemoryCacheForKey(link));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("上传中...")));
  EXPECT_EQ(page->heightForRowAtIndexPath(*page->tableView(), ui::IndexPath(1, 0)), 220.0);
  const auto cell = row(page, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_FALSE(cell->picture()->isHidden());
  EXPECT_TRUE(cell->contentLabel()->isHidden());
  // The picture spans x from 195 to 355, leaving the same 20 points on the right as a text does,
  // and ends at y = 210 within the row of 220.
  EXPECT_EQ(cell->picture()->frame(), ui::Rect(375 - 180, 50, 160, 160));
  // A tap on the picture opens it large.
  driver().tap(cell->picture());
  ASSERT_TRUE(runUntil([&] { return page->presentedViewController() != nullptr; }));
  EXPECT_NE(std::dynamic_pointer_cast<KRPhotoBrowser>(page->presentedViewController()), nullptr);
  page->dismissViewControllerAnimated(false);
  settle(1);

  // A refused upload sends nothing.
  store_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 500));
  page->uploadPicture(image);
  settle(1);
  // The condition never holds, so this simply keeps the event loop running for the full half
  // second, in which a message sent in error would show up.
  runUntil([] { return false; }, 0.5);
  EXPECT_EQ(replies().size(), 1);
}

// Walks the input bar through its states one after another. Each part puts the bar back before the
// next, since the heights are measured from its resting place.
TEST_F(FeedbackPageTest, TheChatsInputBarWithEmoticonsAScreenshotKeyAndUpToFiveLines) {
  const auto page = openPage();
  ASSERT_TRUE(waitForRows(page, 1));
  const auto bar = page->inputToolbar();
  const auto& table = *page->tableView();
  EXPECT_TRUE(bar->voiceButton()->isHidden());
  EXPECT_FALSE(bar->emotionButton()->isHidden());
  EXPECT_FALSE(bar->plusButton()->isHidden());

  // The emoticon keyboard opens under the bar; a tapped emoticon joins the text, which Send posts.
  driver().tap(bar->emotionButton());
  settle();
  EXPECT_EQ(bar->mode(), UIInputToolbarModeEmotion);
  // Height 667 - 46 - 216 = 405 means that the table gives up exactly the bar and the 216 points
  // of the emoticon keyboard.
  EXPECT_EQ(table.frame().maxY(), bar->frame().minY());
  EXPECT_EQ(table.frame().height(), 667 - 46 - 216);
  const auto emoticons = std::dynamic_pointer_cast<KREmotionView>(bar->emotionView());
  ASSERT_NE(emoticons, nullptr);
  // The page asks for no send key of its own: Return sends.
  EXPECT_FALSE(emoticons->showSendButton());
  std::shared_ptr<KREmotionButton> first;
  // Keys without a superview are passed over, because the tap needs one that is really on the
  // page.
  for (const auto& key : emoticons->pageViews()[1]->objects()) {
    if (key->superview() && key->tag() == 1) first = key;
  }
  ASSERT_NE(first, nullptr);
  driver().tap(first);
  const QString token = page->textView()->text();
  EXPECT_TRUE(token.startsWith(QStringLiteral("[/"))) << token.toStdString();
  // Brings the ordinary keyboard back in place of the emoticons, since Return is pressed there.
  driver().tap(page->textView());
  settle();
  ASSERT_TRUE(keys().pressReturn());
  ASSERT_TRUE(waitForRows(page, 2));
  EXPECT_EQ(replies().at(0).toObject().value(QStringLiteral("content")).toString(), token);

  // The text grows the bar line by line up to five, and the table gives way.
  bar->resignFirstResponder();
  settle();
  // Fills the field with the numbers 1 to lines, one on each line, so heightFor(3) sets "1", "2"
  // and "3". It also checks at every height that the table still ends where the bar begins.
  const auto heightFor = [&](int lines) {
    QStringList text;
    for (int i = 1; i <= lines; ++i) text << QString::number(i);
    page->textView()->setText(text.join(QLatin1Char('\n')));
    settle();
    EXPECT_EQ(table.frame().maxY(), bar->frame().minY()) << lines;
    return bar->frame().height();
  };
  const double one = heightFor(1);
  const double four = heightFor(4);
  const double five = heightFor(5);
  EXPECT_EQ(one, 46);
  EXPECT_GT(four, one);
  EXPECT_GT(five, four);
  // Eight lines give the height of five: from there on the bar stops growing.
  EXPECT_EQ(heightFor(8), five);
  page->textView()->clearText();
  settle();

  // The "+" panel holds the album pick only, which opens the single-pick album.
  driver().tap(bar->plusButton());
  settle();
  EXPECT_EQ(bar->mode(), UIInputToolbarModePlus);
  EXPECT_EQ(bar->plusOperationView()->subviews().size(), 1u);
  const auto pick = bar->plusViewItemWithKey(UIInputToolBarMorePictureKey);
  ASSERT_NE(pick, nullptr);
  driver().tap(pick);
  settle();
  // The album may be presented from any level, so the chain is followed from the root to the
  // controller nobody presents over.
  ui::ViewController::Ptr shown = window()->rootViewController();
  while (shown && shown->presentedViewController()) shown = shown->presentedViewController();
  const auto picker = std::dynamic_pointer_cast<KRAssetsPickerController>(shown);
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->mode(), KRAssetsPickerModeSingle);
  picker->dismissViewControllerAnimated(false);
  settle();
}

}  // namespace
