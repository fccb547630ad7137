#include "tests/Classes/account/AccountScreenFixture.h"

#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRInvitation.h"
#include "Classes/account/KRLoveDateViewController.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Animation/Animator.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QColor>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

// Every refresh notification posted while it lives, as "name op type".
struct RefreshPosts {
  RefreshPosts() {
    for (const QString& name : {kKRRefreshProfileNotification, kKRRefreshFeedNotification, kKRRefreshMemoryNotification,
                                kKRRefreshAlbumNotification}) {
      ids.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        posts.append(QStringLiteral("%1 %2 %3")
                         .arg(n.name())
                         .arg(NSNotification_KRNotification::operation(n).value_or(0))
                         .arg(NSNotification_KRNotification::type(n).value_or(0)));
      }));
    }
  }
  ~RefreshPosts() {
    for (auto id : ids) fnd::NotificationCenter::defaultCenter().removeObserver(id);
  }
  RefreshPosts(const RefreshPosts&) = delete;
  RefreshPosts& operator=(const RefreshPosts&) = delete;
  QStringList posts;
  std::vector<fnd::NotificationCenter::ObserverId> ids;
};

class LoveDateTest : public AccountScreens {
 protected:
  // The page pushed over a root screen, as the our-information screen pushes it.
  std::shared_ptr<KRLoveDateViewController> open() {
    mount(std::make_shared<KRSecondViewController>());
    auto page = std::make_shared<KRLoveDateViewController>();
    nav_->pushViewController(page, false);
    settle();
    standin_->service().clearCalls();
    return page;
  }
  // The day as both the service and this phone hold it.
  void storeDate(const QString& text) {
    const auto put = call(KRHttpApi::apiLoverWithData({{QStringLiteral("fell_in_love_date"), text}}, QStringLiteral("PUT")));
    ASSERT_EQ(put->successes, 1);
    KRUserInfo::shareInfo()->lover()->setFell_in_love_date(text);
  }
  [[nodiscard]] int loverPuts() const {
    int n = 0;
    for (const auto& c : standin_->service().calls()) n += c.method == "PUT" && c.path.startsWith("/api/v2/lover/");
    return n;
  }
  [[nodiscard]] QString serviceDate() {
    const auto out = call(KRHttpApi::apiLoverWithData({}, QStringLiteral("GET")));
    return out->data.toObject().value(QStringLiteral("fell_in_love_date")).toString();
  }
  static fnd::Date today() { return fnd::Date(fnd::Clock::now()); }
};

TEST_F(LoveDateTest, WithoutAStoredDayTheWheelOpensOnTodayAndSavingSendsItAndTellsTheOtherScreens) {
  auto page = open();
  EXPECT_EQ(page->title(), QStringLiteral("设置相恋时间"));
  const QString todayText = NSDate_Extension::getDateString(today());
  EXPECT_EQ(NSDate_Extension::getDateString(page->datePicker()->date()), todayText);
  EXPECT_EQ(page->lovedateField()->text(), todayText + "  " + NSDate_Extension::toLunar(today()));
  EXPECT_FALSE(page->lovedateField()->isEnabled());
  // The wheel offers no day after today.
  page->datePicker()->spinToDate(today().dateByAddingTimeInterval(5 * 86400));
  EXPECT_EQ(NSDate_Extension::getDateString(page->datePicker()->date()), todayText);

  RefreshPosts posts;
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitUntil([&] { return toastShown(QStringLiteral("修改成功")); }));
  EXPECT_EQ(toastTexts().first(), QStringLiteral("修改中..."));
  EXPECT_EQ(loverPuts(), 1);
  EXPECT_EQ(serviceDate(), todayText);
  EXPECT_EQ(KRUserInfo::shareInfo()->lover()->fell_in_love_date().toString(), todayText);
  // Archived at once: a fresh read of the archive has it.
  KRUserInfo restored;
  ASSERT_TRUE(restored.unarchiveFromDisk());
  EXPECT_EQ(restored.lover()->fell_in_love_date().toString(), todayText);
  EXPECT_EQ(posts.posts, (QStringList{kKRRefreshProfileNotification + " 0 0", kKRRefreshFeedNotification + " 4 9",
                                      kKRRefreshMemoryNotification + " 4 5"}));
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(LoveDateTest, AChosenDayIsShownWithItsLunarDateAndSavedAsTheServiceDay) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  const auto stored = *NSDate_Extension::dateFromDateString(QStringLiteral("2014-02-14"));
  EXPECT_TRUE(NSDate_Extension::dateIsSameDay(page->datePicker()->date(), stored));
  EXPECT_EQ(page->lovedateField()->text(), "2014-02-14  " + NSDate_Extension::toLunar(stored));

  const auto chosen = *NSDate_Extension::dateFromDateString(QStringLiteral("2015-05-20"));
  page->datePicker()->spinToDate(chosen);
  EXPECT_TRUE(page->lovedateField()->text().startsWith(QStringLiteral("2015-05-20  ")));
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitUntil([&] { return toastShown(QStringLiteral("修改成功")); }));
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_EQ(serviceDate(), QStringLiteral("2015-05-20"));
}

// A flick of the day wheel and 确认 pressed while it still glides: the field above keeps the day until the wheel
// rests, and the day the wheel shows as the finger lifts from 确认 is the day the service keeps.
TEST_F(LoveDateTest, ConfirmWhileTheDayWheelStillTurnsSavesTheDayItShows) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  window()->layoutIfNeeded();
  const auto& wheels = page->datePicker()->pickerView();
  const ui::Point onDay = wheels->convertPointToView(wheels->rectForComponent(2).center(), nullptr);
  const QString before = page->lovedateField()->text();
  // Toward the month's end, fast.
  driver().swipe(onDay, {onDay.x, onDay.y - 96});
  advance(0.1);
  ASSERT_TRUE(wheels->isTurning(2));
  EXPECT_EQ(page->lovedateField()->text(), before) << "the field waits for the wheel to rest";
  const auto& done = page->doneButton();
  const ui::Point onDone = done->convertPointToView(done->bounds().center(), nullptr);
  driver().touchDown(onDone);
  advance(0.05);
  const int shown = wheels->shownRowInComponent(2);
  ASSERT_GT(shown, 13);
  ASSERT_LT(shown, 27) << "the wheel would have run on to the month's end";
  driver().touchUp(onDone);
  const QString shownText = QStringLiteral("2014-02-%1").arg(shown + 1, 2, 10, QChar('0'));
  EXPECT_TRUE(page->lovedateField()->text().startsWith(shownText + "  "));
  ASSERT_TRUE(waitUntil([&] { return toastShown(QStringLiteral("修改成功")); }));
  EXPECT_EQ(loverPuts(), 1);
  EXPECT_EQ(serviceDate(), shownText);
  EXPECT_EQ(KRUserInfo::shareInfo()->lover()->fell_in_love_date().toString(), shownText);
}

// The year wheel flicked past today and 确认 pressed while it still glides, at a year after this one: nothing is
// saved and the page stays, wheel and field turned back to today; the next 确认 saves today.
TEST_F(LoveDateTest, ConfirmThatMeetsTheWheelPastTodaySavesNothingAndTheNextSavesToday) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  window()->layoutIfNeeded();
  const auto& wheels = page->datePicker()->pickerView();
  const int thisYear = fnd::Calendar::current().components(today()).year;
  const ui::Point onYear = wheels->convertPointToView(wheels->rectForComponent(0).center(), nullptr);
  driver().swipe(onYear, {onYear.x, onYear.y - 160}, 0.05);
  const auto& done = page->doneButton();
  const ui::Point onDone = done->convertPointToView(done->bounds().center(), nullptr);
  driver().touchDown(onDone);
  for (int i = 0; i < 30 && wheels->shownRowInComponent(0) <= thisYear; ++i) advance(1.0 / 60);
  ASSERT_TRUE(wheels->isTurning(0));
  ASSERT_GT(wheels->shownRowInComponent(0), thisYear) << "the wheel shows a year after this one";
  driver().touchUp(onDone);
  EXPECT_FALSE(toastShown(QStringLiteral("修改中..."))) << "no save begins";
  EXPECT_FALSE(waitUntil([&] { return loverPuts() > 0 || toastShown(QStringLiteral("修改成功")); }, 1.0))
      << "a day never shown is not sent";
  EXPECT_EQ(nav_->topViewController(), page) << "the page stays";
  const QString todayText = NSDate_Extension::getDateString(today());
  EXPECT_EQ(wheels->shownRowInComponent(0), thisYear);
  EXPECT_EQ(NSDate_Extension::getDateString(page->datePicker()->date()), todayText);
  EXPECT_TRUE(page->lovedateField()->text().startsWith(todayText + "  ")) << "the field shows the limit";
  EXPECT_EQ(serviceDate(), QStringLiteral("2014-02-14"));

  driver().tap(done);
  ASSERT_TRUE(waitUntil([&] { return toastShown(QStringLiteral("修改成功")); }));
  EXPECT_EQ(loverPuts(), 1);
  EXPECT_EQ(serviceDate(), todayText);
}

TEST_F(LoveDateTest, TheStoredDayAndTheEpochAreAnsweredWithoutARequest) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  // Moved away and back to the stored day.
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2016-01-01")));
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2014-02-14")));
  driver().tap(page->doneButton());
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("修改成功")});
  // The wheel's earliest moment is the epoch itself.
  KRToast::clearHistory();
  page->datePicker()->spinToDate(fnd::Date(-86400.0 * 400));
  EXPECT_EQ(page->datePicker()->date().timeIntervalSince1970(), 0);
  driver().tap(page->doneButton());
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("日期超出范围")});
  standin_test::spin(200);
  EXPECT_EQ(loverPuts(), 0);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

// 确认 landing on the page as it leaves: the page is gone before the check of the partner's change answers. Nothing
// is written, and the status display, which takes every touch, does not stay over the screen underneath.
TEST_F(LoveDateTest, APageGoneBeforeItsCheckAnswersLeavesNoStatusOverTheScreen) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2015-05-20")));
  driver().tap(page->doneButton());
  ASSERT_TRUE(KRToast::current() && KRToast::current()->kind == KRToast::Kind::Status);
  (void)nav_->popViewControllerAnimated(false);
  page.reset();
  settle();
  runUntil([] { return false; }, 1.0);
  const auto shown = KRToast::current();
  EXPECT_FALSE(shown && shown->kind == KRToast::Kind::Status) << "修改中... stays over the screen";
  EXPECT_EQ(loverPuts(), 0);
}

TEST_F(LoveDateTest, AFailedSaveStoresNothingAndStays) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  standin_->service().injectFault(
      standin::Fault::httpStatus(QStringLiteral("/api/v2/lover/"), 500, 500, QStringLiteral("服务器繁忙")));
  RefreshPosts posts;
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2015-05-20")));
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitUntil([&] { return KRToast::history().size() >= 2; }));
  EXPECT_EQ(KRToast::history().back().kind, KRToast::Kind::Error);
  EXPECT_FALSE(toastShown(QStringLiteral("修改成功")));
  EXPECT_EQ(KRUserInfo::shareInfo()->lover()->fell_in_love_date().toString(), QStringLiteral("2014-02-14"));
  EXPECT_TRUE(posts.posts.isEmpty());
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_TRUE(page->lovedateField()->text().startsWith(QStringLiteral("2015-05-20")));
}

TEST_F(LoveDateTest, Screenshot) {
  ASSERT_NO_FATAL_FAILURE(storeDate(QStringLiteral("2014-02-14")));
  auto page = open();
  KRToast::dismiss();
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("lovedate.png")));
  ASSERT_FALSE(shot.isNull());
  const double s = shot.width() / 375.0;
  const auto at = [&](const ui::View::Ptr& v, double dx, double dy) {
    const auto p = v->convertPointToView(ui::Point(dx, dy), nullptr);
    return QColor(shot.pixel(int(p.x * s), int(p.y * s)));
  };
  // The field box is white inside its grey border, on the page's light background.
  const auto box = page->lovedateField()->superview();
  EXPECT_EQ(at(box, box->bounds().width() - 4, 20), QColor(Qt::white));
  EXPECT_EQ(at(page->view(), 5, 140), QColor(0xF2, 0xF2, 0xF2));
  // The button's rounded ends are drawn once: near the bottom of its left end it is red as in the middle (a
  // tiled picture would start its rounded top again there).
  const auto& button = page->doneButton();
  const double low = button->bounds().height() - 2.75;
  EXPECT_EQ(at(button, 2.5, low), at(button, button->bounds().width() / 2, low));
  // The field's text darkens its left part.
  bool dark = false;
  for (int x = 2; x < 80 && !dark; ++x) dark = at(page->lovedateField(), x, 18).lightness() < 140;
  EXPECT_TRUE(dark);
}

// The invitation overlay over a parent screen, as the switch to the main interface shows it.
class InviteOverlayTest : public AccountScreens {
 protected:
  void SetUp() override {
    AccountScreens::SetUp();
    parent = std::make_shared<KRSecondViewController>();
    mount(parent);
    overlay = std::make_shared<KRRegisterInviteViewController>();
    overlay->showInParent(parent);
    settle();
  }
  // Taps invite and waits for the share sheet to rise.
  KRShareActionSheet::Ptr openSheet() {
    driver().tap(overlay->inviteButton());
    settle(0.5);
    auto sheet = shownShareSheet();
    return sheet;
  }
  void choose(const QString& key) {
    auto sheet = openSheet();
    ASSERT_NE(sheet, nullptr);
    for (const auto& item : sheet->itemButtons()) {
      if (item->key() == key) driver().tap(item);
    }
    settle(0.1);
  }
  [[nodiscard]] bool overlayGone() const { return overlay->parentViewController() == nullptr; }
  [[nodiscard]] QString expectedMessage() const {
    return QStringLiteral(
               "亲爱的，我刚下载了“云笺集”，我们可以用它共同记录我们的恋爱时光，还可以聊天～我们共同的账号是") +
           email_ + QStringLiteral("，密码你自己猜。云笺集下载地址>http://") + standin_->hostAndPort() +
           QStringLiteral("/xiazai");
  }

  std::shared_ptr<KRSecondViewController> parent;
  std::shared_ptr<KRRegisterInviteViewController> overlay;
};

TEST_F(InviteOverlayTest, CoversItsParentWithThePanelLaidOutByItsRelations) {
  const auto bounds = parent->view()->bounds();
  EXPECT_EQ(overlay->view()->frame(), bounds);
  EXPECT_DOUBLE_EQ(overlay->view()->alpha(), 1.0);
  const auto panel = overlay->backgroundView()->frame();
  EXPECT_EQ(panel.origin.x, 30);
  EXPECT_EQ(panel.origin.y, 150);
  EXPECT_EQ(panel.size.width, bounds.width() - 60);
  const auto title = overlay->inviteTitle()->frame();
  const auto text = overlay->inviteText()->frame();
  const auto invite = overlay->inviteButton()->frame();
  const auto skip = overlay->skipButton()->frame();
  EXPECT_EQ(title.size.width, 200);
  EXPECT_EQ(title.origin.x + 100, panel.size.width / 2);
  EXPECT_GE(title.origin.y, 20);
  EXPECT_LE(title.origin.y, 50);
  EXPECT_GE(text.origin.y - (title.origin.y + title.size.height), 10);
  EXPECT_LE(text.origin.y - (title.origin.y + title.size.height), 30);
  EXPECT_EQ(skip.origin.x, 30);
  EXPECT_EQ(invite.size.width, skip.size.width);
  EXPECT_EQ(invite.size.height, 40);
  EXPECT_EQ(skip.size.height, 40);
  EXPECT_GE(invite.origin.y, text.origin.y + text.size.height + 20);
  EXPECT_EQ(skip.origin.y, invite.origin.y + 60);
  EXPECT_LE(skip.origin.y + 40 + 20, panel.size.height);
  EXPECT_EQ(overlay->inviteTitle()->text(), QStringLiteral("注册成功，快邀请你的另一半共同使用云笺集！"));

  // Its dimmed cover swallows taps meant for the parent.
  EXPECT_EQ(window()->hitTest(ui::Point(10, 600), nullptr), overlay->view());
}

TEST_F(InviteOverlayTest, CancellingTheSheetKeepsTheOverlayAndSkipClosesIt) {
  auto sheet = openSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), QStringLiteral("邀请另一半和你共同使用"));
  EXPECT_EQ(sheet->items(), (QStringList{KRShareSMSKey, KRShareQQKey, KRShareWeixinSessionKey}));
  driver().tap(sheet->cancelButton());
  settle();
  EXPECT_FALSE(overlayGone());
  EXPECT_TRUE(events_.isEmpty());

  driver().tap(overlay->skipButton());
  settle(0.25);
  EXPECT_FALSE(overlayGone());  // still fading
  EXPECT_LT(
      std::get<double>(ui::Animator::shared().presentationValue(*overlay->view()->layer(), ui::LayerProperty::Opacity)),
      1.0);
  settle();
  EXPECT_TRUE(overlayGone());
  EXPECT_EQ(overlay->view()->superview(), nullptr);
  EXPECT_EQ(events_, QStringList{QStringLiteral("4_start_register_invate_none|")});
}

TEST_F(InviteOverlayTest, TextMessageOutcomes) {
  const struct {
    bool canSend;
    std::optional<ui::MessageComposeResult> answer;
    QStringList events;
    bool errorAlert;
    bool failToast;
  } rows[] = {
      {false, std::nullopt, {"4_start_register_invate_way|短信"}, true, false},
      {true, ui::MessageComposeResult::Cancelled, {"4_start_register_invate_way|短信"}, false, false},
      {true,
       ui::MessageComposeResult::Sent,
       {"4_start_register_invate_way|短信", "4_start_register_invate_none|", "4_start_register_invate_ok|短信"},
       false,
       false},
      {true, ui::MessageComposeResult::Failed, {"4_start_register_invate_way|短信"}, false, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.events.join(", ").toStdString() + (row.canSend ? " can send" : " cannot send"));
    TearDown();
    SetUp();
    events_.clear();
    ui::MessageComposeViewController::setCanSendText(row.canSend);
    if (row.answer) ui::MessageComposeViewController::queueAnswer(*row.answer);
    choose(KRShareSMSKey);
    settle(2.0);
    EXPECT_TRUE(overlayGone());
    EXPECT_EQ(events_.join(", ").toStdString(), row.events.join(", ").toStdString());
    const auto alert = topAlert();
    EXPECT_EQ(alert != nullptr, row.errorAlert);
    if (alert) {
      EXPECT_EQ(alert->title(), QStringLiteral("Error"));
      EXPECT_EQ(alert->message(), QStringLiteral("Your device doesn't support SMS!"));
      EXPECT_EQ(alert->buttonTitleAtIndex(0), QStringLiteral("OK"));
    }
    EXPECT_EQ(toastShown(QStringLiteral("发送失败,请检查你的手机通讯是否畅通")), row.failToast);
    if (row.canSend) {
      ASSERT_EQ(ui::MessageComposeViewController::records().size(), 1u);
      // The message names the account's e-mail and the download page, never the password.
      EXPECT_EQ(ui::MessageComposeViewController::records()[0].body, expectedMessage());
      EXPECT_FALSE(ui::MessageComposeViewController::records()[0].body.contains(password_));
      EXPECT_EQ(parent->presentedViewController(), nullptr);
    }
  }
}

TEST_F(InviteOverlayTest, ChatSharesLogOnlyWhatThePlatformAccepted) {
  const struct {
    QString key;
    QString platform;
    int code;
    QStringList events;
  } rows[] = {
      {KRShareQQKey,
       clients::kSocialPlatformQQ,
       200,
       {"4_start_register_invate_way|QQ", "4_start_register_invate_ok|QQ", "4_start_register_invate_none|"}},
      {KRShareWeixinSessionKey,
       clients::kSocialPlatformWechatSession,
       200,
       {"4_start_register_invate_way|微信", "4_start_register_invate_ok|微信", "4_start_register_invate_none|"}},
      {KRShareQQKey, clients::kSocialPlatformQQ, clients::kSocialResponseCancelled, {"4_start_register_invate_way|QQ"}},
      {KRShareWeixinSessionKey,
       clients::kSocialPlatformWechatSession,
       clients::kSocialResponseNotInstalled,
       {"4_start_register_invate_way|微信"}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.platform.toStdString() + " " + std::to_string(row.code));
    TearDown();
    SetUp();
    events_.clear();
    auto& social = clients::SocialClient::shared();
    social.setInstalled(clients::SocialApp::QQ, true);
    social.setInstalled(clients::SocialApp::WeChat, row.code != clients::kSocialResponseNotInstalled);
    if (row.code != clients::kSocialResponseNotInstalled) {
      social.queueAnswer(clients::SocialOperation::Share, row.platform, row.code);
    }
    choose(row.key);
    settle(2.0);
    EXPECT_TRUE(overlayGone());
    EXPECT_EQ(events_.join(", ").toStdString(), row.events.join(", ").toStdString());
    ASSERT_EQ(social.requests().size(), 1u);
    EXPECT_EQ(social.requests()[0].operation, clients::SocialOperation::Share);
    EXPECT_EQ(social.requests()[0].platform, row.platform);
    EXPECT_EQ(social.requests()[0].text, expectedMessage());
    EXPECT_FALSE(social.requests()[0].hasImage);
  }
}

TEST_F(InviteOverlayTest, WithoutAnEmailItOffersBindingAndTheNextInviteNamesTheBoundAddress) {
  KRUserInfo::shareInfo()->me()->setEmail(QJsonValue());
  EXPECT_EQ(openSheet(), nullptr);
  auto offer = topSheet();
  ASSERT_NE(offer, nullptr);
  EXPECT_EQ(offer->title(), QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"));
  // "取消" keeps the overlay and opens nothing.
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  settle();
  EXPECT_EQ(overlay->presentedViewController(), nullptr);
  EXPECT_FALSE(overlayGone());

  driver().tap(overlay->inviteButton());
  settle();
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("绑定邮箱")));
  settle();
  auto presented = std::dynamic_pointer_cast<ui::NavigationController>(overlay->presentedViewController());
  ASSERT_NE(presented, nullptr);
  auto completion = std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(presented->topViewController());
  ASSERT_NE(completion, nullptr);
  // The binding page sets the e-mail; its left bar item, the form's own "取消" as the first screen of its stack,
  // closes it.
  KRUserInfo::shareInfo()->me()->setEmail(QStringLiteral("bound@korrin.test"));
  auto back = completion->navigationItem()->leftBarButtonItem();
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->title(), QStringLiteral("取消"));
  driver().tapAt({25, 42});
  settle();
  EXPECT_EQ(overlay->presentedViewController(), nullptr);

  ui::MessageComposeViewController::setCanSendText(true);
  ui::MessageComposeViewController::queueAnswer(ui::MessageComposeResult::Cancelled);
  choose(KRShareSMSKey);
  settle(2.0);
  ASSERT_EQ(ui::MessageComposeViewController::records().size(), 1u);
  EXPECT_TRUE(
      ui::MessageComposeViewController::records()[0].body.contains(QStringLiteral("账号是bound@korrin.test，")));
}

TEST_F(InviteOverlayTest, Screenshot) {
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("invite.png")));
  ASSERT_FALSE(shot.isNull());
  const double s = shot.width() / 375.0;
  const auto at = [&](const ui::View::Ptr& v, double dx, double dy) {
    const auto p = v->convertPointToView(ui::Point(dx, dy), nullptr);
    return QColor(shot.pixel(int(p.x * s), int(p.y * s)));
  };
  // The cover dims the parent's light background; the buttons stay white at their rounded middles' edges.
  const QColor dimmed = at(overlay->view(), 5, 100);
  EXPECT_LT(dimmed.lightness(), 120);
  EXPECT_EQ(at(overlay->inviteButton(), 25, 20), QColor(Qt::white));
  EXPECT_EQ(at(overlay->skipButton(), overlay->skipButton()->bounds().width() - 25, 20), QColor(Qt::white));
  // The skip title's blue shows in the middle of its button.
  bool blue = false;
  const auto b = overlay->skipButton();
  for (int x = 40; x < int(b->bounds().width()) - 40 && !blue; ++x) {
    const QColor c = at(b, x, 20);
    blue = c.blue() > 200 && c.red() < 120;
  }
  EXPECT_TRUE(blue);
}

// Two phones against one service: the first signs up and invites, the second signs in with the address from the
// message, the password its owner knows and the other gender; both are then the two sides of one couple.
class PairingTest : public AccountScreens {
 protected:
  // What a phone keeps of its account.
  struct Phone {
    std::shared_ptr<KRRestUser> me;
    std::shared_ptr<KRRestUser> other;
    std::shared_ptr<KRRestLover> lover;
    QString accessToken;
    QString refreshToken;
  };

  // The account state as the sign-in screens leave it after a sign-up or sign-in reply.
  static Phone phoneFromReply(const QJsonObject& data, const QString& email) {
    const QJsonObject user = data.value("user").toObject();
    const bool male = user.value("gender").toInt() == 1;
    const QJsonValue maleId = user.value("male_id");
    const QJsonValue femaleId = user.value("female_id");
    Phone p;
    p.me = std::make_shared<KRRestUser>(
        QJsonObject{{"id", male ? maleId : femaleId}, {"email", email}, {"gender", male ? 1 : 2}});
    p.other = std::make_shared<KRRestUser>(
        QJsonObject{{"id", male ? femaleId : maleId}, {"email", email}, {"gender", male ? 2 : 1}});
    p.lover = std::make_shared<KRRestLover>(QJsonObject{{"id", user.value("lovers_id")}});
    p.accessToken = data.value("token").toObject().value("access_token").toString();
    p.refreshToken = data.value("token").toObject().value("refresh_token").toString();
    return p;
  }
  static void use(const Phone& p) {
    auto info = KRUserInfo::shareInfo();
    info->setMe(p.me);
    info->setOther(p.other);
    info->setLover(p.lover);
    info->setAccess_token(p.accessToken);
    info->setRefresh_token(p.refreshToken);
    info->setPassword(QString());
    info->setSessionStatus(KRSessionStatus::SignedIn);
  }
};

TEST_F(PairingTest, TwoPhonesBecomeOneCoupleEachWithItsOwnGender) {
  const QString email = QStringLiteral("pair%1@korrin.test").arg(couple_.maleId);
  const QString password = standin_test::md5(QStringLiteral("our secret"));

  // Phone A signs up as the man; the sign-up names the couple's ids, and the sign-in after it brings the tokens.
  auto signup = call(KRHttpApi::apiSignUpWithData({{"email", email}, {"password", password}, {"gender", 1}}));
  ASSERT_EQ(signup->successes, 1);
  const QJsonObject created = signup->data.toObject();
  auto info = KRUserInfo::shareInfo();
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"email", email}, {"gender", 1}}));
  info->setAccess_token(QString());
  info->setPassword(password);
  auto first = call(KRHttpApi::apiAuth());
  ASSERT_EQ(first->successes, 1);
  const Phone a = phoneFromReply(first->data.toObject(), email);
  EXPECT_EQ(a.me->id(), created.value("male_id"));
  EXPECT_EQ(a.other->id(), created.value("female_id"));
  EXPECT_EQ(a.lover->id(), created.value("lovers_id"));
  use(a);

  // It invites the partner by text message.
  auto parent = std::make_shared<KRSecondViewController>();
  mount(parent);
  auto overlay = std::make_shared<KRRegisterInviteViewController>();
  overlay->showInParent(parent);
  settle();
  ui::MessageComposeViewController::setCanSendText(true);
  ui::MessageComposeViewController::queueAnswer(ui::MessageComposeResult::Sent);
  driver().tap(overlay->inviteButton());
  settle(0.5);
  auto sheet = shownShareSheet();
  ASSERT_NE(sheet, nullptr);
  driver().tap(sheet->itemButtons()[0]);
  settle(2.0);
  ASSERT_EQ(ui::MessageComposeViewController::records().size(), 1u);
  const QString message = ui::MessageComposeViewController::records()[0].body;
  const int at = message.indexOf(QStringLiteral("账号是")) + 3;
  const QString named = message.mid(at, message.indexOf(QStringLiteral("，"), at) - at);
  EXPECT_EQ(named, email);
  EXPECT_FALSE(message.contains(password));

  // The link in the message opens the download page.
  const QString link = message.mid(message.indexOf(QStringLiteral("http://")));
  EXPECT_EQ(link, KRInvitation::downloadPageURL());
  QNetworkAccessManager manager;
  std::unique_ptr<QNetworkReply> reply(manager.get(QNetworkRequest(QUrl(link))));
  ASSERT_TRUE(runUntil([&] { return reply->isFinished(); }, 10));
  EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
  EXPECT_TRUE(QString::fromUtf8(reply->readAll()).contains(QStringLiteral("云笺集")));

  // Phone B signs in with that address, the shared password and the other gender.
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"email", named}, {"gender", 2}}));
  info->setOther(nullptr);
  info->setLover(nullptr);
  info->setAccess_token(QString());
  info->setPassword(password);
  auto signin = call(KRHttpApi::apiAuth());
  ASSERT_EQ(signin->successes, 1);
  const Phone b = phoneFromReply(signin->data.toObject(), named);
  use(b);

  EXPECT_EQ(b.me->gender().toInt(), 2);
  EXPECT_EQ(a.me->gender().toInt(), 1);
  EXPECT_EQ(b.me->id(), a.other->id());
  EXPECT_EQ(b.other->id(), a.me->id());
  EXPECT_EQ(b.lover->id(), a.lover->id());
  EXPECT_NE(b.accessToken, a.accessToken);

  // Each token speaks for its own side: the bindings list answers for me and refuses the partner's id.
  EXPECT_EQ(call(KRHttpApi::apiThirdAccountsList())->successes, 1);
  info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", a.me->id()}}));
  EXPECT_EQ(call(KRHttpApi::apiThirdAccountsList(), true)->failures, 1);
  use(b);

  // B sets the couple's first day; A sees it.
  auto page = std::make_shared<KRLoveDateViewController>();
  nav_->pushViewController(page, false);
  settle();
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2013-05-20")));
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitUntil([&] { return toastShown(QStringLiteral("修改成功")); }));
  use(a);
  const auto lover = call(KRHttpApi::apiLoverWithData({}, QStringLiteral("GET")));
  ASSERT_EQ(lover->successes, 1);
  EXPECT_EQ(lover->data.toObject().value("fell_in_love_date").toString(), QStringLiteral("2013-05-20"));
}

}  // namespace
