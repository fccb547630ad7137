/*
 * Tests the settings tab inside a running main interface: its rows, accessory views, bar button,
 * opened pages and logged page events. The fixture opens the tab through the tab bar, and the
 * tests then touch table cells and read the result back from the navigation stack, the event list
 * or a screenshot. State such as the user's record, the draft table and the feedback flag is
 * shared with the page, so a test changes it first and then forces a redraw, by notification or by
 * reappearance, before it reads a cell. Bundle versions are process-wide and are put back after
 * each test.
 */
#include "tests/Classes/account/ConfigurationScope.h"
#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/notes/KRDraftViewController.h"

#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/account/KRChangePasswordViewController.h"
#include "Classes/settings/KRAboutViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/services/Tools.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

// Registered during static initialization, so it is in place before the tests run. GoogleTest
// takes ownership of the environment, so nothing here may delete it.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

// The settings tab of a signed-in couple's main interface, reached by touching its tab.
class SettingsTabTest : public MainInterface {
 protected:
  // The versions are read before a test can change them. A test that overrides them therefore
  // needs no cleanup of its own.
  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
    shortVersion_ = fnd::Bundle::shortVersionString();
    buildVersion_ = fnd::Bundle::bundleVersion();
  }
  // Runs even when a test stops at a failed assertion, so overridden versions do not reach the
  // next test.
  void TearDown() override {
    fnd::Bundle::setShortVersionString(shortVersion_);
    fnd::Bundle::setBundleVersion(buildVersion_);
    MainInterface::TearDown();
  }

  // The settings stack sits at index 3, the fourth entry, matching the tab bar item that openTab
  // touches. The cast gives null if that entry is some other kind of controller.
  [[nodiscard]] std::shared_ptr<ui::NavigationController> settingsNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(3));
  }
  // Has to come before any use of nav_, which is looked up here once the touch has settled. A
  // failed assertion in this helper leaves only the helper, not the calling test.
  void openTab() {
    driver().tap(menu_->tabBar()->items()[3]);
    settle();
    nav_ = settingsNav();
    ASSERT_EQ(nav_->topViewController(), settings_);
  }
  // The tab comes back on screen, as after a pushed page is left.
  void reappear() {
    // Calls the appearance hook directly, so the page redraws without a push and a pop. The
    // navigation stack stays as it is.
    settings_->viewWillAppear(false);
    settle(0.1);
  }
  // Takes the section first, while IndexPath takes the row first, so the two are swapped here.
  // Fetch the cell again after a redraw, since its accessory view may have changed.
  [[nodiscard]] ui::TableViewCell::Ptr cell(int section, int row) const {
    return settings_->tableView()->cellForRowAtIndexPath(ui::IndexPath(row, section));
  }
  // Touches the cell through the driver, so selection goes the same way as a user's tap. With a
  // null cell nothing is touched, and the calling test continues after the recorded failure.
  void tapRow(int section, int row) {
    const auto c = cell(section, row);
    ASSERT_NE(c, nullptr);
    driver().tap(c);
    settle();
  }
  // Redraws the page while it stays on screen, the counterpart to reappear.
  void refresh() {
    fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);
    settle(0.1);
  }
  // Ids start at 1 on each call: storeDrafts(2) writes drafts 1 and 2. A second call would reuse
  // them, so a test empties the table before it stores another batch.
  void storeDrafts(int count) {
    for (int i = 1; i <= count; ++i) {
      auto draft = std::make_shared<KRDraft>();
      draft->setId(i);
      draft->setType(10);
      draft->setResource(QStringLiteral("{\"content\":\"unsent %1\"}").arg(i));
      ASSERT_TRUE(engine()->insertModel(draft));
    }
  }
  // A reference to the shared record itself, so a setter called on it changes what the page reads
  // at its next redraw. It needs a signed-in user, because the pointer is not checked.
  [[nodiscard]] static KRRestUser& me() { return *KRUserInfo::shareInfo()->me(); }
  [[nodiscard]] static ui::BarButtonItem::Ptr inviteItem(ui::ViewController& screen) {
    return screen.navigationItem()->rightBarButtonItem();
  }
  // Keeps the events that contain the settings prefix, in their logged order, so events from other
  // pages do not disturb an exact comparison. The list grows with each tap in a test.
  [[nodiscard]] QStringList settingsEvents() const { return pageEvents().filter(QStringLiteral("4_settings_")); }
  [[nodiscard]] static ui::Image::Ptr picture(const char* name) {
    return KRSkinManager::shareInstance()->loadImageWithName(QString::fromLatin1(name));
  }
  // Compares the underlying bitmaps, because two image objects can wrap the same one. A null on
  // either side counts as different, so a picture missing from both sides cannot pass as a match.
  [[nodiscard]] static bool sameImage(const ui::Image::Ptr& a, const ui::Image::Ptr& b) {
    return a && b && a->cgImage() == b->cgImage();
  }

  QString shortVersion_;
  QString buildVersion_;
};

TEST_F(SettingsTabTest, EightRowsInThreeSectionsWithTheirTextsIconsAndHeights) {
  openTab();
  EXPECT_EQ(settings_->title(), QStringLiteral("设置"));
  auto& table = *settings_->tableView();
  EXPECT_EQ(table.style(), ui::TableViewStyle::Grouped);
  // The outer index is the section and the inner one the row, each with its text and the skin key
  // of its icon. The sizes 4, 2 and 2 give the eight rows.
  const QList<QList<std::pair<QString, QString>>> rows{
      {{"账号", "kSettingsAccountIcon"},
       {"我们的信息", "kSettingsProfileIcon"},
       {"个性化设置", "kSettingsIndividuationIcon"},
       {"草稿箱", "kSettingsDraftIcon"}},
      {{"使用帮助", "kSettingsProblemIcon"}, {"意见反馈", "kSettingsFeedbackIcon"}},
      {{"给云笺集五星好评", "kSettingsScoreIcon"}, {"关于云笺集", "kSettingsAboutIcon"}}};
  // Fatal on a mismatch, since the loops below index the expected table with these counts.
  ASSERT_EQ(settings_->numberOfSectionsInTableView(table), 3);
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(settings_->numberOfRowsInSection(table, s), rows[s].size());
    for (int r = 0; r < rows[s].size(); ++r) {
      const auto c = cell(s, r);
      ASSERT_NE(c, nullptr) << s << "," << r;
      EXPECT_EQ(c->textLabel()->text(), rows[s][r].first);
      EXPECT_TRUE(sameImage(c->imageView()->image(), KRSkinManager::shareInstance()->imageWithKey(rows[s][r].second)))
          << rows[s][r].second.toStdString();
      EXPECT_EQ(c->accessoryType(), ui::TableViewCellAccessoryType::DisclosureIndicator);
      EXPECT_EQ(c->selectionStyle(), ui::TableViewCellSelectionStyle::Gray);
      EXPECT_EQ(settings_->heightForRowAtIndexPath(table, ui::IndexPath(r, s)), 44.0);
    }
    EXPECT_EQ(settings_->heightForHeaderInSection(table, s), s == 0 ? 20.0 : 10.0);
    EXPECT_EQ(settings_->heightForFooterInSection(table, s), 10.0);
  }
  // Rows without state of their own carry only the disclosure indicator.
  for (const auto& [s, r] : std::vector<std::pair<int, int>>{{0, 1}, {0, 2}, {1, 0}, {2, 0}, {2, 1}})
    EXPECT_EQ(cell(s, r)->accessoryView(), nullptr);
  // The last row scrolls clear of the tab bar.
  EXPECT_EQ(table.contentInset().bottom, KRDrawerManager::kTabBarHeight);
}

TEST_F(SettingsTabTest, TheAccountRowShowsTheActivationStateOfMyRecord) {
  struct Case {
    QJsonValue status;
    bool activated;
  };
  // Absent, null and zero read as activated, and a number in text form counts like the number: "0"
  // is activated and "1" is not. The 2 shows that other non-zero values are not activated either.
  const std::vector<Case> cases{{QJsonValue::Undefined, true},
                                {QJsonValue::Null, true},
                                {0, true},
                                {QStringLiteral("0"), true},
                                {1, false},
                                {QStringLiteral("1"), false},
                                {2, false}};
  openTab();
  for (const auto& c : cases) {
    me().setStatus(c.status);
    refresh();
    // Read anew for each case, after the redraw that follows the status change.
    const auto strip = cell(0, 0)->accessoryView();
    ASSERT_NE(strip, nullptr);
    EXPECT_EQ(strip->frame().size, ui::Size(60, 16));
    QStringList texts;
    ui::Color textColor;
    std::vector<ui::Image::Ptr> pictures;
    // Sorts the subviews by type. The image views keep their order in the strip, so pictures[0] is
    // the state icon and pictures[1] the arrow.
    for (const auto& v : strip->subviews()) {
      if (const auto label = std::dynamic_pointer_cast<ui::Label>(v)) {
        texts << label->text();
        textColor = label->textColor();
        EXPECT_EQ(label->frame().minX(), 18);
      }
      if (const auto image = std::dynamic_pointer_cast<ui::ImageView>(v)) pictures.push_back(image->image());
    }
    // A JSON document holds an array or an object, so the bare value is wrapped to print it. The
    // text 0 prints as ["0"] and the number as [0], while the undefined and null cases both print
    // as [null].
    const auto status = QJsonDocument(QJsonArray{c.status}).toJson(QJsonDocument::Compact).toStdString();
    EXPECT_EQ(texts, QStringList{c.activated ? QStringLiteral("已激活") : QStringLiteral("未激活")}) << status;
    EXPECT_EQ(textColor, c.activated ? ui::Color::lightGray() : ui::Color::red()) << status;
    ASSERT_EQ(pictures.size(), 2u) << status;
    EXPECT_TRUE(sameImage(pictures[0], picture(c.activated ? "settings_icon_activated" : "settings_icon_nonactivated")))
        << status;
    EXPECT_TRUE(sameImage(pictures[1], picture("settings_accessory_arrow"))) << status;
  }
}

TEST_F(SettingsTabTest, TheDraftsBadgeCountsTheDraftTableOnEveryRedraw) {
  openTab();
  // With no drafts stored there is no badge at all, rather than one that shows 0.
  EXPECT_EQ(cell(0, 3)->accessoryView(), nullptr);

  storeDrafts(1);
  reappear();
  auto badge = std::dynamic_pointer_cast<ui::Label>(cell(0, 3)->accessoryView());
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("1"));
  EXPECT_EQ(badge->frame().size, ui::Size(14, 14));
  EXPECT_EQ(badge->backgroundColor(), KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor")));
  EXPECT_EQ(badge->textColor(), ui::Color::white());
  // Half of the 14-point side, which makes the badge a full circle. Clipping is needed for the
  // background to follow that curve.
  EXPECT_EQ(badge->layer()->cornerRadius(), 7);
  EXPECT_TRUE(badge->clipsToBounds());

  // Three digits shrink to fit the badge.
  engine()->deleteModel<KRDraft>();
  // The table was emptied first, so the count is 123 and not 124, and the ids can start at 1
  // again.
  storeDrafts(123);
  refresh();
  // Fetched again, because the earlier pointer may still hold the badge from before the redraw.
  badge = std::dynamic_pointer_cast<ui::Label>(cell(0, 3)->accessoryView());
  ASSERT_NE(badge, nullptr);
  EXPECT_EQ(badge->text(), QStringLiteral("123"));
  EXPECT_TRUE(badge->adjustsFontSizeToFitWidth());

  // Emptied elsewhere: the badge goes at the next redraw.
  engine()->deleteModel<KRDraft>();
  refresh();
  EXPECT_EQ(cell(0, 3)->accessoryView(), nullptr);
}

TEST_F(SettingsTabTest, TheFeedbackDotShowsNewRepliesAndATapClearsIt) {
  openTab();
  EXPECT_EQ(cell(1, 1)->accessoryView(), nullptr);
  KRMessageCenter::shareCenter()->setHasNewFeedBack(true);
  refresh();
  const auto dot = std::dynamic_pointer_cast<ui::ImageView>(cell(1, 1)->accessoryView());
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->frame().size, ui::Size(7, 7));
  EXPECT_TRUE(sameImage(dot->image(), picture("common_red_spot")));

  // The tap itself clears the flag, which is checked while the feedback page is on top. The dot
  // leaves the row at the redraw that follows.
  tapRow(1, 1);
  EXPECT_FALSE(KRMessageCenter::shareCenter()->hasNewFeedBack());
  EXPECT_EQ(settingsEvents(), QStringList{QStringLiteral("4_settings_click_feedback|")});
  reappear();
  EXPECT_EQ(cell(1, 1)->accessoryView(), nullptr);
}

TEST_F(SettingsTabTest, WithoutAnEmailTheBarOffersBindingOneUntilItIsBound) {
  // Set before the tab opens, so that its first appearance already has to offer the button.
  me().setEmail(QJsonValue::Undefined);
  openTab();
  auto invite = inviteItem(*settings_);
  ASSERT_NE(invite, nullptr);
  EXPECT_EQ(invite->title(), QStringLiteral("邀请另一半"));
  // The item carries the title, but the touch needs the view that the navigation bar shows for it.
  const auto button = nav_->navigationBar()->rightViews();
  ASSERT_FALSE(button.empty());

  // Cancel leaves everything as it was.
  driver().tap(button.front());
  settle();
  auto sheet = topSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  settle();
  EXPECT_EQ(nav_->topViewController(), settings_);

  // Looks the view up again instead of reusing the earlier one, in case the bar rebuilt its views.
  driver().tap(nav_->navigationBar()->rightViews().front());
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("绑定邮箱")));
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(nav_->topViewController()));

  // Bound meanwhile: back on the tab the button is gone. An empty text counts as no e-mail.
  me().setEmail(QStringLiteral("bound@korrin.test"));
  // The pop brings the settings page back on screen, and that appearance is what rereads the
  // e-mail and removes the button.
  nav_->popViewControllerAnimated(true);
  settle();
  EXPECT_EQ(nav_->topViewController(), settings_);
  EXPECT_EQ(inviteItem(*settings_), nullptr);
  me().setEmail(QString());
  reappear();
  EXPECT_NE(inviteItem(*settings_), nullptr);
}

TEST_F(SettingsTabTest, TheAccountRowOpensTheAccountPageAndItsPasswordPage) {
  openTab();
  EXPECT_EQ(inviteItem(*settings_), nullptr);
  tapRow(0, 0);
  const auto page = std::dynamic_pointer_cast<KRAccountInfoViewController>(nav_->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(settingsEvents(), QStringList{QStringLiteral("4_settings_click_account|")});
  // The page asks the service for the couple's social bindings.
  EXPECT_TRUE(waitUntil([&] {
    for (const auto& c : standin_->service().calls()) {
      if (c.path.endsWith(QStringLiteral("/thirdaccount/"))) return true;
    }
    return false;
  }));
  settle(0.1);
  // Row first, then section: this is the first row of the second section.
  const auto password = page->tableView()->cellForRowAtIndexPath(ui::IndexPath(0, 1));
  ASSERT_NE(password, nullptr);
  EXPECT_EQ(password->textLabel()->text(), QStringLiteral("更改密码"));
  driver().tap(password);
  settle();
  EXPECT_TRUE(std::dynamic_pointer_cast<KRChangePasswordViewController>(nav_->topViewController()));
}

TEST_F(SettingsTabTest, TheHelpAddressCarriesThePlatformTheShortVersionAndMyGender) {
  // The two versions differ, so an address built from the build number instead of the short
  // version would fail the comparison.
  fnd::Bundle::setShortVersionString(QStringLiteral("3.2.1"));
  fnd::Bundle::setBundleVersion(QStringLiteral("4071"));
  struct Case {
    QJsonValue gender;
    int code;
  };
  // An absent gender gives 1 but a zero gives 2, so the two must not be treated alike. The text
  // "1" counts as the number 1.
  for (const auto& c :
       std::vector<Case>{{QJsonValue::Undefined, 1}, {1, 1}, {2, 2}, {0, 2}, {QStringLiteral("1"), 1}}) {
    me().setGender(c.gender);
    EXPECT_EQ(
        KRSettingViewController::helpURL(),
        QStringLiteral("http://www.korrin.norvale.example/qa.html?platform=0&version=3.2.1&gender=%1").arg(c.code));
  }
  // Uses 2, so the opened page shows the record's gender rather than the value used when none is
  // set.
  me().setGender(2);
  openTab();
  tapRow(1, 0);
  // The help page, titled "使用帮助", on the address.
  const auto help = std::dynamic_pointer_cast<KRQuestionViewController>(nav_->topViewController());
  ASSERT_TRUE(help);
  // The settings' web host is the service's own: the page gets the account's token.
  EXPECT_TRUE(help->url().startsWith(
      QStringLiteral("http://www.korrin.norvale.example/qa.html?platform=0&version=3.2.1&gender=2&access_token=")))
      << help->url().toStdString();
  EXPECT_EQ(help->title(), QStringLiteral("使用帮助"));
  EXPECT_EQ(settingsEvents(), QStringList{QStringLiteral("4_settings_click_problem|")});
}

TEST_F(SettingsTabTest, TheRatingRowOpensTheConfiguredStoreLinkAndNothingWithoutOne) {
  openTab();
  tapRow(2, 0);
  EXPECT_EQ(openedURLs(), QStringList{QStringLiteral("itms-apps://itunes.apple.com/app/id000000000?action=write-review")});
  EXPECT_EQ(settingsEvents(), QStringList{QStringLiteral("4_settings_click_score|")});

  ConfigurationScope scope;
  scope.set(QStringLiteral("settings"), {{"web_host", ""}, {"store_review_url", ""}});
  tapRow(2, 0);
  tapRow(1, 0);
  // The one address is from the first tap, so neither tap under the changed settings opened
  // another. The unchanged top page shows that the help row pushed nothing.
  EXPECT_EQ(openedURLs().size(), 1);
  EXPECT_EQ(nav_->topViewController(), settings_);
}

TEST_F(SettingsTabTest, ThePhoneWithoutAStoreSaysTheRatingCannotOpen) {
  // The platform's own schemes: this phone has no store.
  openTab();
  tapRow(2, 0);
  const auto alerts = ui::AlertView::visibleAlerts();
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts[0]->title(), QStringLiteral("无法打开应用商店"));
  EXPECT_EQ(settingsEvents(), QStringList{QStringLiteral("4_settings_click_score|")});
  EXPECT_EQ(nav_->topViewController(), settings_);
}

TEST_F(SettingsTabTest, EveryRowOpensItsScreen) {
  // Pairs a row with a type check for the page it must push and the event it must log. The check
  // is a function because the page type differs from case to case.
  struct Case {
    int section;
    int row;
    std::function<bool(const ui::ViewController::Ptr&)> is;
    const char* event;
  };
  const std::vector<Case> cases{
      {0, 1, [](const auto& s) { return bool(std::dynamic_pointer_cast<KRProfileViewController>(s)); },
       "4_settings_click_profile|"},
      {0, 2, [](const auto& s) { return bool(std::dynamic_pointer_cast<KRIndividuationViewController>(s)); },
       "4_settings_click_individuation|"},
      {1, 1, [](const auto& s) { return bool(std::dynamic_pointer_cast<KRFeedBackViewController>(s)); },
       "4_settings_click_feedback|"},
      {2, 1, [](const auto& s) { return bool(std::dynamic_pointer_cast<KRAboutViewController>(s)); },
       "4_settings_click_about|"},
  };
  openTab();
  for (const auto& c : cases) {
    tapRow(c.section, c.row);
    EXPECT_TRUE(c.is(nav_->topViewController())) << c.event;
    // Looks at the last event only, because the list keeps the events of the earlier rows.
    EXPECT_EQ(settingsEvents().last(), QString::fromUtf8(c.event));
    // Returns to the settings page, so that the next tap reaches its table and not the page just
    // pushed.
    nav_->popToRootViewControllerAnimated(false);
    settle();
  }
  tapRow(0, 3);
  EXPECT_TRUE(std::dynamic_pointer_cast<KRDraftViewController>(nav_->topViewController()));
  EXPECT_EQ(settingsEvents().last(), QStringLiteral("4_settings_click_draft|"));
}

TEST_F(SettingsTabTest, Screenshot) {
  // All three states are set before the tab opens, so its first drawing already holds the red
  // text, the badge and the dot.
  me().setStatus(1);
  storeDrafts(2);
  KRMessageCenter::shareCenter()->setHasNewFeedBack(true);
  openTab();
  // A toast left on screen could cover the pixels sampled below.
  KRToast::dismiss();
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("settings.png")));
  ASSERT_FALSE(shot.isNull());
  // Image pixels per layout point. A 750-pixel shot of a 375-point window gives 2, so the point
  // (100, 50) is read at pixel (200, 100).
  const double scale = shot.width() / window_->bounds().width();
  // Takes a point in the view's own coordinates, converts it to the window's, then scales it to a
  // pixel. The view must be on screen and within the shot.
  const auto at = [&](const ui::View::Ptr& v, double x, double y) {
    const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(shot.pixel(int(p.x * scale), int(p.y * scale)));
  };
  // Samples the middle of each one-point square and stops at the first match. This suits text,
  // whose strokes have no fixed position to test.
  const auto anyPixel = [&](const ui::View::Ptr& v, const std::function<bool(const QColor&)>& match) {
    for (int x = 0; x < int(v->bounds().width()); ++x) {
      for (int y = 0; y < int(v->bounds().height()); ++y) {
        if (match(at(v, x + 0.5, y + 0.5))) return true;
      }
    }
    return false;
  };
  // White rows on the skin's background.
  EXPECT_EQ(at(cell(0, 1), 200, 4), QColor(Qt::white));
  // The red "未激活" beside its icon.
  const auto strip = cell(0, 0)->accessoryView();
  ASSERT_NE(strip, nullptr);
  // Relies on the label being the strip's second subview, after the state icon. A change to the
  // order of the subviews would make this search the wrong view.
  EXPECT_TRUE(
      anyPixel(strip->subviews()[1], [](const QColor& c) { return c.red() > 200 && c.green() < 80 && c.blue() < 80; }));
  // The drafts badge in the gender colour, just inside its rounded edge.
  const auto badge = cell(0, 3)->accessoryView();
  ASSERT_NE(badge, nullptr);
  const QColor gender = KRSkinManager::shareInstance()->colorWithKey(QStringLiteral("kGenderColor"))->toQColor();
  // The badge's centre is (7, 7) and its radius 7. This point lies 5.5 from the centre, so it is
  // inside the circle, near the top and away from the digit. The corner point (0.5, 0.5) checked
  // below lies about 9.2 away, so it is outside.
  const QColor edge = at(badge, 7, 1.5);
  // The differences of the three channels are added up, which leaves room for blending at the
  // edge: 10 off in each channel just passes.
  EXPECT_LE(std::abs(edge.red() - gender.red()) + std::abs(edge.green() - gender.green()) +
                std::abs(edge.blue() - gender.blue()),
            30);
  // Its corner is cut away: the row's white shows there.
  EXPECT_EQ(at(badge, 0.5, 0.5), QColor(Qt::white));
  // The feedback dot is red at its centre.
  const auto dot = cell(1, 1)->accessoryView();
  ASSERT_NE(dot, nullptr);
  // The middle of the 7 by 7 dot, where its edge does not blend with the row's white.
  const QColor centre = at(dot, 3.5, 3.5);
  EXPECT_GT(centre.red(), 200);
  EXPECT_LT(centre.green(), 120);
}

}  // namespace
