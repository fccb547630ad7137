/*
 * Drives the account information page as a user would and checks what follows on screen, in the
 * event log, in the social client's request log and in the standin_ service's database. A test
 * prepares its world first (installed clients, seeded bindings, the user's e-mail), then calls
 * open(), which waits for the bindings reply, then taps rows and answers the alerts or sheets that
 * come up. Tests that go through a table of cases call TearDown() and SetUp() at the head of each
 * pass, so a case starts with a new page. The re-sync tests add the local store and the sync
 * manager, which have to be shut down before the common teardown runs.
 */
#include "tests/Classes/account/AccountScreenFixture.h"
#include "tests/support/KeyboardDriver.h"

#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/account/KRAccountActivateViewController.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/account/KRChangePasswordViewController.h"
#include "Classes/account/KRForgetPasswordViewController.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/account/KRSocialPlatform.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Classes/shell/widgets/KRSkinViewController.h"
#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Console.h"
#include "Platform/Foundation/ModelObject.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <atomic>
#include <QColor>
#include <tuple>

namespace {

// Sections and rows are addressed by number throughout: 0 is the e-mail, 1 the password and
// re-sync rows, 2 the social accounts (QQ, WeChat, Weibo) and 3 the logout. Tests reach the page
// through these positions, so reordering the table means changing the numbers here as well.
class AccountPageTest : public AccountScreens {
 protected:
  // All three clients start as installed, because a row whose client is missing is hidden and
  // could not be tapped. The microblog's URL scheme is registered separately: with the schemes
  // emptied, bindWeibo() reports the client as missing even though SocialApp::Weibo is still set
  // as installed.
  void SetUp() override {
    AccountScreens::SetUp();
    auto& social = clients::SocialClient::shared();
    social.setInstalled(clients::SocialApp::QQ, true);
    social.setInstalled(clients::SocialApp::WeChat, true);
    social.setInstalled(clients::SocialApp::Weibo, true);
    fnd::Application::sharedApplication()->addInstalledScheme(QStringLiteral("sinaweibo"));
  }

  // The page as the settings tab pushes it, once its bindings reply is in.
  std::shared_ptr<KRAccountInfoViewController> open() {
    // The service log tells when the bindings reply has reached the page, however slow the machine.
    auto answers = std::make_shared<std::atomic<int>>(0);
    // The sink has to be in place before the page is mounted, or a quick reply could be logged
    // unseen. It holds the counter by shared pointer, so a line that arrives late still finds it
    // alive, and the counter is atomic in case lines are written from another thread.
    fnd::Console::setCaptureSink([answers](const QString& line) {
      if (line.contains(QStringLiteral("/thirdaccount/")) && line.contains(QStringLiteral("|succeeded|"))) ++*answers;
    });
    auto page = std::make_shared<KRAccountInfoViewController>();
    mount(page);
    // A timeout is recorded as a failure but does not return, so the sink is still removed below
    // and the caller still gets its page.
    EXPECT_TRUE(waitUntil([&] { return answers->load() >= 1; }));
    fnd::Console::setCaptureSink({});
    settle(0.1);
    return page;
  }
  // Platform user ids of this test's couple: the stand-in's bindings outlive a test.
  [[nodiscard]] QString uid(const char* base) const { return QStringLiteral("%1-%2").arg(base).arg(couple_.maleId); }
  // Writes the binding straight into the service's table, so it must run before open(), which is
  // when the page fetches its bindings. The code picks the row of section 2: 2 shows in row 0
  // (QQ), 3 in row 1 (WeChat) and 1 in row 2 (Weibo).
  void seedBinding(int code, const QString& platformUser, const QString& nickname) {
    standin_->database().insert("INSERT INTO third_accounts(platform, uid, user_id, nickname) VALUES(?, ?, ?, ?)",
                                {QString::number(code), platformUser, couple_.maleId, nickname});
  }
  // The bar's invite button, as drawn.
  [[nodiscard]] ui::View::Ptr inviteButton() const {
    // Gives null when the bar has no right-hand view, so a test can assert on the button before
    // tapping it.
    const auto& views = nav_->navigationBar()->rightViews();
    return views.empty() ? nullptr : views.front();
  }
  // Counts what the service has stored for the signed-in user, not what the page shows. The two
  // can differ for a moment, so tests wait for the page's text or list before they rely on this
  // number.
  [[nodiscard]] int bindings() {
    return int(standin_->database()
                   .queryOne("SELECT COUNT(*) AS n FROM third_accounts WHERE user_id = ?", {couple_.maleId})
                   ->value(QStringLiteral("n"))
                   .toInteger());
  }
  // Takes the section first, while IndexPath takes the row first, hence the swap. The result can
  // be null, as for a row the table does not draw.
  static ui::TableViewCell::Ptr cell(KRAccountInfoViewController& page, int section, int row) {
    return page.tableView()->cellForRowAtIndexPath(ui::IndexPath(row, section));
  }
  void tapRow(KRAccountInfoViewController& page, int section, int row) {
    auto c = cell(page, section, row);
    // A fatal assertion leaves only this helper, and the test itself carries on. Tests therefore
    // check for the expected alert or page after the tap instead of trusting that the tap
    // happened.
    ASSERT_NE(c, nullptr);
    driver().tap(c);
    settle(0.1);
  }
  // Reads the nickname or the offer to bind at the end of a social row. The row must have a cell;
  // an accessory that is not a label gives an empty string.
  static QString accessoryText(KRAccountInfoViewController& page, int section, int row) {
    auto label = std::dynamic_pointer_cast<ui::Label>(cell(page, section, row)->accessoryView());
    return label ? label->text() : QString();
  }
  // The texts of the e-mail row's accessory strip, and whether it has a state icon.
  static std::pair<QStringList, bool> emailStrip(KRAccountInfoViewController& page) {
    // Texts are gathered in subview order, so comparing the list also checks that the address
    // comes before the state.
    QStringList texts;
    bool icon = false;
    for (const auto& v : cell(page, 0, 0)->accessoryView()->subviews()) {
      if (auto l = std::dynamic_pointer_cast<ui::Label>(v)) texts << l->text();
      if (std::dynamic_pointer_cast<ui::ImageView>(v)) icon = true;
    }
    return {texts, icon};
  }
  // The sibling page the account page opened, by kind.
  [[nodiscard]] QString topPageName() const {
    // An empty string stands for any other controller on top, including the account page itself,
    // which is how a test states that a tap opened nothing. The reset page adds its e-mail, so a
    // test can tell that the address was handed over.
    const auto top = nav_->topViewController();
    if (std::dynamic_pointer_cast<KRAccountInfoCompletionViewController>(top)) return QStringLiteral("completion");
    if (std::dynamic_pointer_cast<KRAccountActivateViewController>(top)) return QStringLiteral("activation");
    if (std::dynamic_pointer_cast<KRChangePasswordViewController>(top)) return QStringLiteral("change");
    if (auto reset = std::dynamic_pointer_cast<KRForgetPasswordViewController>(top)) {
      return QStringLiteral("reset ") + reset->email();
    }
    return QString();
  }
  // Changes the signed-in user in memory, and a null value means no e-mail. The invite button
  // looks at the value when tapped, so changing it after open() still has an effect there.
  void setEmail(const QJsonValue& email) { KRUserInfo::shareInfo()->me()->setEmail(email); }
  void setStatus(const QJsonValue& status) { KRUserInfo::shareInfo()->me()->setStatus(status); }
  void pressAlert(int index) {
    ASSERT_TRUE(driver().pressAlertButton(index));
    settle(0.1);
  }
  void waitForToast(const QString& text) {
    // The wanted text is added to the failure message, since the wait itself would only report
    // false.
    EXPECT_TRUE(waitUntil([&] { return toastShown(text); })) << text.toStdString();
  }
};

TEST_F(AccountPageTest, RowsTitlesAndHeights) {
  auto page = open();
  EXPECT_EQ(page->title(), QStringLiteral("账号信息"));
  auto& table = *page->tableView();
  ASSERT_EQ(page->numberOfSectionsInTableView(table), 4);
  // Serves as both the expected titles and the expected row counts, so a row added to the page
  // fails on the count before any title is compared.
  const QList<QStringList> titles{
      {"邮箱"}, {"更改密码", "忘记密码了", "重新同步数据"}, {"QQ", "微信", "微博"}, {"退出登录"}};
  for (int s = 0; s < 4; ++s) {
    ASSERT_EQ(page->numberOfRowsInSection(table, s), titles[s].size());
    for (int r = 0; r < titles[s].size(); ++r) {
      EXPECT_EQ(cell(*page, s, r)->textLabel()->text(), titles[s][r]);
      EXPECT_EQ(page->heightForRowAtIndexPath(table, ui::IndexPath(r, s)), 44.0);
    }
    // Only the first section has the taller header, 20 against 10; the footers are all 10.
    EXPECT_EQ(page->heightForHeaderInSection(table, s), s == 0 ? 20.0 : 10.0);
    EXPECT_EQ(page->heightForFooterInSection(table, s), 10.0);
  }
  // The logout row has a reuse identifier of its own, which keeps its cell from being handed to an
  // ordinary row and the other way round.
  EXPECT_EQ(cell(*page, 3, 0)->reuseIdentifier(), QStringLiteral("LogoutCell"));
  EXPECT_EQ(cell(*page, 1, 0)->reuseIdentifier(), QStringLiteral("AccountInfoCellIdentifier"));
  // Before any binding every social row offers one.
  for (int r = 0; r < 3; ++r) EXPECT_EQ(accessoryText(*page, 2, r), QStringLiteral("点击绑定"));
}

TEST_F(AccountPageTest, TheEmailRowShowsItsStateAndLeadsWhereItShould) {
  // Status 0 with an address means activated; 1 or no status at all means activation is still due.
  // Without an address the status plays no part: null with 1 and an empty string with 0 both lead
  // to the offer.
  const struct {
    QJsonValue email;
    QJsonValue status;
    QString state;
    bool icon;
    QString opens;  // after a tap: the pushed page, "offer" for the binding offer, "" for nothing
  } rows[] = {
      {QJsonValue(), 1, "未完善", false, "offer"},
      {QStringLiteral(""), 0, "未完善", false, "offer"},
      {QStringLiteral("a@korrin.test"), 0, "已激活", true, ""},
      {QStringLiteral("a@korrin.test"), 1, "点击激活", true, "activation"},
      {QStringLiteral("a@korrin.test"), QJsonValue(), "点击激活", true, "activation"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.state.toStdString() + " " + row.email.toString().toStdString());
    // The framework has already run SetUp() once for the test, so a pass begins by tearing that
    // down. The set-up of the last pass is taken down by the framework after the test.
    TearDown();
    SetUp();
    // Events of the previous pass would otherwise count towards the checks of this one.
    events_.clear();
    setEmail(row.email);
    setStatus(row.status);
    auto page = open();
    const auto [texts, icon] = emailStrip(*page);
    // A null e-mail turns into an empty string here, so the strip is expected to keep its address
    // label even when there is nothing to show in it.
    EXPECT_EQ(texts, (QStringList{row.email.toString(), row.state}));
    EXPECT_EQ(icon, row.icon);
    tapRow(*page, 0, 0);
    const auto sheet = topSheet();
    // The activated and not yet activated rows must not bring up the offer, so the absence of a
    // sheet is checked as strictly as its presence.
    EXPECT_EQ(sheet != nullptr, row.opens == "offer");
    if (row.opens == "offer") {
      EXPECT_EQ(sheet->title(), QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"));
      EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("绑定邮箱")));
      settle();
      EXPECT_EQ(topPageName(), QStringLiteral("completion"));
    } else {
      settle();
      EXPECT_EQ(topPageName(), row.opens);
      // The click is reported only when the tap leads to the activation page; a tap on an
      // activated address leaves no such event.
      EXPECT_EQ(pageEvents().contains(QStringLiteral("4_person_click_email|")), row.opens == "activation");
    }
  }
}

TEST_F(AccountPageTest, PasswordRowsNeedAnEmail) {
  // With an e-mail the two rows open their own pages. Without one, both go through the binding
  // offer to the completion page and report no click.
  const struct {
    int row;
    bool email;
    QString opens;
    QString event;
  } rows[] = {
      {0, true, "change", "4_person_click_password|"},
      {1, true, "reset ", "4_person_click_forget|"},
      {0, false, "completion", ""},
      {1, false, "completion", ""},
  };
  for (const auto& row : rows) {
    TearDown();
    SetUp();
    events_.clear();
    if (!row.email) setEmail(QJsonValue());
    auto page = open();
    tapRow(*page, 1, row.row);
    if (!row.email) {
      ASSERT_NE(topSheet(), nullptr);
      EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("绑定邮箱")));
    }
    settle();
    // The address is appended here because the table is built before this pass's SetUp(). For row
    // 1 the expected name is "reset " followed by email_, which shows that the reset page received
    // the user's own address.
    EXPECT_EQ(topPageName(), row.opens == "reset " ? "reset " + email_ : row.opens);
    // Joining the list makes the comparison exact: a second event would add a comma and fail, and
    // the empty expectation demands that nothing was reported.
    EXPECT_EQ(pageEvents().join(","), row.event);
  }
}

TEST_F(AccountPageTest, RowsOfMissingClientsAreHiddenAndBindingsShowTheirNicknames) {
  // Must come before open(), so that the page is already laid out without the WeChat row. The row
  // keeps its index and only loses its height, which is why Weibo is still row 2 below.
  clients::SocialClient::shared().setInstalled(clients::SocialApp::WeChat, false);
  seedBinding(2, uid("qq-1"), QStringLiteral("小Q"));
  seedBinding(7, uid("x-1"), QStringLiteral("别处"));
  auto page = open();
  auto& table = *page->tableView();
  EXPECT_EQ(page->heightForRowAtIndexPath(table, ui::IndexPath(1, 2)), 0.0);
  const auto wechat = cell(*page, 2, 1);
  // The table may either leave out a row of no height or keep its cell hidden; both count as not
  // shown.
  EXPECT_TRUE(!wechat || wechat->isHidden());
  EXPECT_EQ(table.rectForRowAtIndexPath(ui::IndexPath(1, 2)).size.height, 0);
  EXPECT_EQ(page->heightForRowAtIndexPath(table, ui::IndexPath(2, 2)), 44.0);
  EXPECT_EQ(accessoryText(*page, 2, 0), QStringLiteral("小Q"));
  EXPECT_EQ(accessoryText(*page, 2, 2), QStringLiteral("点击绑定"));
  // An unknown platform is kept but shows nowhere.
  EXPECT_EQ(page->thirdAccounts().size(), 2u);
  EXPECT_EQ(page->thirdAccounts().count(7), 1u);
}

TEST_F(AccountPageTest, BindingLogsInOnThePlatformAndSendsItsAccountWithTheCheckValue) {
  auto& social = clients::SocialClient::shared();
  // This is the account the platform hands back after a login: user id, nickname and token. The
  // request to the service is compared with these same values further down.
  social.setIdentity(clients::kSocialPlatformQQ, {uid("qq-777"), QStringLiteral("小Q"), QStringLiteral("tok"), {}});
  auto page = open();
  // A cancelled login sends nothing.
  social.queueAnswer(clients::SocialOperation::Login, clients::kSocialPlatformQQ, clients::kSocialResponseCancelled);
  tapRow(*page, 2, 0);
  // Gives an unwanted request time to arrive, since checking at once would pass even if one were
  // on its way.
  standin_test::spin(200);
  settle();
  EXPECT_EQ(bindings(), 0);

  // The queued cancellation has been used up by the first tap, so this login succeeds. Clearing
  // the calls leaves only those of the second tap to search.
  standin_->service().clearCalls();
  tapRow(*page, 2, 0);
  waitForToast(QStringLiteral("成功绑定"));
  // The toast alone does not prove that the row was redrawn, so the nickname is waited for as
  // well.
  ASSERT_TRUE(waitUntil([&] { return accessoryText(*page, 2, 0) == QStringLiteral("小Q"); }));
  // Stays empty if no bind request is found, and the comparisons below then fail.
  QJsonObject sent;
  for (const auto& c : standin_->service().calls()) {
    if (c.path == QStringLiteral("/api/v2/account/thirdaccount/bind/")) sent = c.body;
  }
  EXPECT_EQ(sent.value("uid").toString(), uid("qq-777"));
  EXPECT_EQ(sent.value("platform").toInt(), 2);
  EXPECT_EQ(sent.value("nickname").toString(), QStringLiteral("小Q"));
  EXPECT_EQ(sent.value("third_token").toString(), QStringLiteral("tok"));
  // The expected value comes from the same function the program provides, so this checks that the
  // user id and platform code 2 went into it, not how it is computed.
  EXPECT_EQ(sent.value("ukey").toString(), KRSocialPlatform::ukey(uid("qq-777"), 2));
  EXPECT_EQ(bindings(), 1);
}

// Binding the microblog follows the program's official account there and then posts the recommendation; a
// follow that fails posts nothing, and a launch that names no official account follows no one.
TEST_F(AccountPageTest, BindingTheMicroblogFollowsTheOfficialAccountAndPostsTheRecommendation) {
  // The follow is expected whenever an official account is named, and the post only when that
  // follow succeeds. In the last case the queued success is never used, because no follow is
  // requested.
  const struct {
    const char* name;
    QString official;
    int followAnswer;
    bool follows;
    bool posts;
  } cases[] = {
      {"followed", QStringLiteral("2024"), clients::kSocialResponseSuccess, true, true},
      {"follow refused", QStringLiteral("2024"), clients::kSocialResponseFailed, true, false},
      {"no official account", QString(), clients::kSocialResponseSuccess, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    auto& social = clients::SocialClient::shared();
    clients::SocialKeys keys;
    // For an empty name the platform gets no entry at all, which is how a launch without an
    // official account looks to the page.
    if (!c.official.isEmpty()) keys.followAccounts.insert(clients::kSocialPlatformSina, c.official);
    social.setKeys(keys);
    social.setIdentity(clients::kSocialPlatformSina, {uid("wb-5"), QStringLiteral("微博君"), QStringLiteral("tok"), {}});
    social.queueAnswer(clients::SocialOperation::Follow, clients::kSocialPlatformSina, c.followAnswer);
    auto page = open();
    tapRow(*page, 2, 2);
    waitForToast(QStringLiteral("成功绑定"));
    ASSERT_TRUE(waitUntil([&] { return accessoryText(*page, 2, 2) == QStringLiteral("微博君"); }));
    // The follow and the post come after the binding is shown. Waiting here makes the zero counts
    // meaningful, since a late request would otherwise go unnoticed.
    settle(0.5);

    std::vector<clients::SocialRequest> follows;
    std::vector<clients::SocialRequest> shares;
    // The log can hold other operations too, such as the login, so the two kinds are sorted out
    // before counting.
    for (const auto& r : social.requests()) {
      if (r.operation == clients::SocialOperation::Follow) follows.push_back(r);
      if (r.operation == clients::SocialOperation::Share) shares.push_back(r);
    }
    ASSERT_EQ(follows.size(), c.follows ? 1u : 0u);
    if (c.follows) {
      EXPECT_EQ(follows.front().platform, clients::kSocialPlatformSina);
      EXPECT_EQ(follows.front().followUsid, c.official);
    }
    ASSERT_EQ(shares.size(), c.posts ? 1u : 0u);
    if (c.posts) {
      EXPECT_EQ(shares.front().platform, clients::kSocialPlatformSina);
      EXPECT_EQ(shares.front().text, KROfficialWeibo::recommendationText());
      // Comparing with the program's own text would also pass if that text were empty; the literal
      // beginning rules that out, as the file name does for the image below.
      EXPECT_TRUE(shares.front().text.startsWith(QStringLiteral("我说他们怎么谈了3年恋爱")));
      EXPECT_EQ(shares.front().imageURL, KROfficialWeibo::recommendationImageURL());
      EXPECT_TRUE(shares.front().imageURL.endsWith(QStringLiteral("/share_weibo.jpg")));
    }
  }
}

TEST_F(AccountPageTest, AMissingClientCannotBindOrUnbind) {
  // The page is opened while all clients are present and the clients are taken away afterwards, so
  // the check has to happen at the moment of binding or unbinding. The methods are called directly
  // instead of through a tap.
  auto page = open();
  fnd::Application::sharedApplication()->setInstalledSchemes({});
  page->bindWeibo();
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), QString());
  EXPECT_EQ(topAlert()->message(), QStringLiteral("微博未安装,无法绑定"));
  EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), QStringLiteral("确定"));
  pressAlert(0);
  clients::SocialClient::shared().setInstalled(clients::SocialApp::WeChat, false);
  page->unbindWechat();
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->message(), QStringLiteral("微信未安装,无法解绑"));
  pressAlert(0);
  // Neither refusal may reach the platform: the alert has to come before any login is started.
  EXPECT_TRUE(clients::SocialClient::shared().requests().empty());
}

TEST_F(AccountPageTest, UnbindingAsksFirstAndSendsTheCheckValue) {
  auto& social = clients::SocialClient::shared();
  social.setIdentity(clients::kSocialPlatformWechatSession,
                     {uid("wx-9"), QStringLiteral("微微"), QStringLiteral("t"), {}});
  seedBinding(3, uid("wx-9"), QStringLiteral("微微"));
  auto page = open();
  // The row must show the binding first, because a tap on an unbound row would start a login
  // instead of asking about removal.
  ASSERT_EQ(accessoryText(*page, 2, 1), QStringLiteral("微微"));
  tapRow(*page, 2, 1);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->message(), QStringLiteral("确定要解绑微信账号?"));
  // The button order matters: index 0 carries out the removal, while index 1, although labelled as
  // a confirmation, only closes the question.
  EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), QStringLiteral("解绑"));
  EXPECT_EQ(topAlert()->buttonTitleAtIndex(1), QStringLiteral("确定"));
  pressAlert(1);  // closes the question only
  standin_test::spin(100);
  EXPECT_EQ(bindings(), 1);

  tapRow(*page, 2, 1);
  pressAlert(0);
  waitForToast(QStringLiteral("成功解绑"));
  ASSERT_TRUE(waitUntil([&] { return accessoryText(*page, 2, 1) == QStringLiteral("点击绑定"); }));
  EXPECT_EQ(bindings(), 0);
  EXPECT_EQ(KRStartSwitch::switchCount(), 0);  // the e-mail still opens the account
}

TEST_F(AccountPageTest, WithoutAnEmailTheLastBindingIsGuardedAndItsRemovalSignsOut) {
  auto& social = clients::SocialClient::shared();
  social.setIdentity(clients::kSocialPlatformQQ, {uid("qq-1"), QStringLiteral("小Q"), QStringLiteral("t"), {}});
  social.setIdentity(clients::kSocialPlatformSina, {uid("wb-1"), QStringLiteral("微博君"), QStringLiteral("t"), {}});
  // With no e-mail the social bindings are the only way left into the account, which is what makes
  // removing the last one special.
  setEmail(QJsonValue());

  // Two bindings: one goes without a warning and the account stays.
  seedBinding(2, uid("qq-1"), QStringLiteral("小Q"));
  seedBinding(1, uid("wb-1"), QStringLiteral("微博君"));
  auto page = open();
  tapRow(*page, 2, 0);
  pressAlert(0);
  EXPECT_EQ(topSheet(), nullptr);
  waitForToast(QStringLiteral("成功解绑"));
  // The page's own list has to shrink to one before the next tap; otherwise the second removal
  // might not yet be seen as the last.
  ASSERT_TRUE(waitUntil([&] { return page->thirdAccounts().size() == 1; }));
  EXPECT_EQ(KRStartSwitch::switchCount(), 0);

  // The last one: the warning first; "取消" keeps it.
  tapRow(*page, 2, 2);
  pressAlert(0);
  auto sheet = topSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_TRUE(sheet->title().startsWith(QStringLiteral("您还未完善帐号信息")));
  EXPECT_EQ(sheet->buttonTitleAtIndex(0), QStringLiteral("立即解绑"));
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  settle();
  // The question was answered with removal, yet the binding is still stored, so the request is
  // sent only after the warning has been accepted as well.
  EXPECT_EQ(bindings(), 1);

  // "立即解绑": unbound, then signed out to the start, the sign-out's failure unseen.
  standin_->service().injectFault(
      standin::Fault::httpStatus(QStringLiteral("/api/v2/account/signout/"), 500, 500, QStringLiteral("忙")));
  tapRow(*page, 2, 2);
  pressAlert(0);
  EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("立即解绑")));
  ASSERT_TRUE(waitUntil([&] { return KRStartSwitch::switchCount() == 1; }));
  EXPECT_EQ(bindings(), 0);
  EXPECT_TRUE(toastShown(QStringLiteral("正在注销")));
  // The whole history is searched, not just the current toast, so an error that was shown briefly
  // and then replaced is caught too.
  for (const auto& shown : KRToast::history()) EXPECT_NE(shown.kind, KRToast::Kind::Error) << shown.text.toStdString();
  EXPECT_FALSE(KRToast::current().has_value());
}

TEST_F(AccountPageTest, LogoutAsksAndAlwaysReachesTheStart) {
  // Button 0 cancels and button 1 signs out. The label is also the suffix of the reported event,
  // so a refused sign-out must report "failed" and still arrive at the start.
  const struct {
    int press;
    bool fail;
    QString label;
  } rows[] = {{0, false, "cancel"}, {1, false, "success"}, {1, true, "failed"}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.label.toStdString());
    TearDown();
    SetUp();
    events_.clear();
    auto page = open();
    if (row.fail) {
      standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/account/signout/"), 500, 500));
    }
    tapRow(*page, 3, 0);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->title(), QStringLiteral("退出"));
    EXPECT_EQ(topAlert()->message(), QStringLiteral("退出后,您将不再收到推送信息."));
    pressAlert(row.press);
    if (row.press == 1) {
      ASSERT_TRUE(waitUntil([&] { return KRStartSwitch::switchCount() == 1; }));
      // Exactly one toast is allowed in both sign-out cases, so the failed request must not add an
      // error message to the progress text.
      EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("正在退出")});
      EXPECT_FALSE(KRToast::current().has_value());
    } else {
      // A switch to the start that came late would be missed without this pause.
      standin_test::spin(100);
      EXPECT_EQ(KRStartSwitch::switchCount(), 0);
    }
    EXPECT_TRUE(pageEvents().contains("4_person_click_logout|" + row.label));
  }
}

TEST_F(AccountPageTest, TheInviteButtonSendsTheMessageOrOffersBinding) {
  auto page = open();
  auto invite = inviteButton();
  ASSERT_NE(invite, nullptr);
  ui::MessageComposeViewController::setCanSendText(true);
  // With an answer queued the composer finishes by itself, so this test never presses its send
  // button. The next test queues none and works the composer by hand.
  ui::MessageComposeViewController::queueAnswer(ui::MessageComposeResult::Sent);
  driver().tap(invite);
  settle(0.5);
  auto sheet = shownShareSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), QStringLiteral("邀请另一半和你共同使用"));
  driver().tap(sheet->itemButtons()[0]);
  // Covers the share sheet closing, the composer appearing and its answer being handled.
  settle(2.0);
  ASSERT_EQ(ui::MessageComposeViewController::records().size(), 1u);
  EXPECT_TRUE(ui::MessageComposeViewController::records()[0].body.contains("账号是" + email_ + "，"));
  // The choice of the way comes first and the success second; the joined text fixes both the order
  // and the number of events.
  EXPECT_EQ(pageEvents().join(",").toStdString(), "4_start_register_invate_way|短信,4_start_register_invate_ok|短信");
  EXPECT_EQ(page->presentedViewController(), nullptr);

  // The same page and button now behave differently, so the e-mail has to be looked up at each tap
  // and not remembered from when the page was opened.
  setEmail(QJsonValue());
  driver().tap(invite);
  settle(0.5);
  ASSERT_NE(topSheet(), nullptr);
  EXPECT_EQ(topSheet()->title(), QStringLiteral("绑定邮箱后才可以和另一半共同使用哦～"));
}

// The text-message composer takes the number the user types and sends only to somebody: 发送 without a recipient
// does nothing, and the invitation is not reported as sent.
TEST_F(AccountPageTest, TheTextMessageGoesToTheTypedNumberOnly) {
  auto page = open();
  ui::MessageComposeViewController::setCanSendText(true);
  driver().tap(inviteButton());
  settle(0.5);
  auto sheet = shownShareSheet();
  ASSERT_NE(sheet, nullptr);
  driver().tap(sheet->itemButtons()[0]);
  settle(1.0);
  // The composer stays presented because no answer is queued, and the cast confirms that the
  // sheet's first item opened it.
  auto composer = std::dynamic_pointer_cast<ui::MessageComposeViewController>(page->presentedViewController());
  ASSERT_NE(composer, nullptr);

  driver().tap(composer->sendButton());
  settle(0.5);
  // Still the same composer instance: the press neither closed it nor put a new one in its place.
  EXPECT_EQ(page->presentedViewController(), composer);
  EXPECT_TRUE(ui::MessageComposeViewController::records().empty());
  EXPECT_FALSE(pageEvents().contains(QStringLiteral("4_start_register_invate_ok|短信")));

  // Typing goes to the field that has the focus, so the recipients field has to be tapped before
  // the keyboard driver is used.
  driver().tap(composer->recipientsField());
  settle(0.2);
  korrintest::KeyboardDriver keys(window_);
  ASSERT_TRUE(keys.type(QStringLiteral("13800138000")));
  settle(0.2);
  EXPECT_EQ(composer->recipientsField()->text(), QStringLiteral("13800138000"));
  // The text being stored does not prove that it is visible; the ink bounds show that the number
  // is drawn in the field.
  EXPECT_FALSE(composer->recipientsField()->textInkBounds().isEmpty());
  driver().tap(composer->sendButton());
  settle(1.0);
  EXPECT_EQ(page->presentedViewController(), nullptr);
  ASSERT_EQ(ui::MessageComposeViewController::records().size(), 1u);
  EXPECT_EQ(ui::MessageComposeViewController::records()[0].recipients, QStringList{QStringLiteral("13800138000")});
  EXPECT_EQ(ui::MessageComposeViewController::records()[0].result, ui::MessageComposeResult::Sent);
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_start_register_invate_ok|短信")));
}

// Re-sync: the store is made afresh with its drafts kept, a running synchronisation is replaced, and the
// other screens hear of the result.
class AccountReSyncTest : public AccountPageTest {
 protected:
  void SetUp() override {
    AccountPageTest::SetUp();
    // The tests below write drafts and plug-ins into the store, so they cannot start without one.
    ASSERT_NE(KRStoreEngine::shareInstance(), nullptr);
  }
  void TearDown() override {
    // The order matters: the synchronisation is ended and its delegate dropped before the store is
    // closed, so that neither a closed store nor a departing page is still in use when the common
    // teardown runs.
    KRDataSyncManager::shareManager()->endSync();
    KRDataSyncManager::shareManager()->setDelegate(nullptr);
    if (auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    // The simulated status is shared by the whole process and would otherwise carry over into the
    // next test.
    net::Reachability::clearSimulatedStatus();
    AccountPageTest::TearDown();
  }
};

TEST_F(AccountReSyncTest, TheQuestionFollowsTheNetwork) {
  const struct {
    net::NetworkStatus status;
    const char* message;
  } rows[] = {{net::NetworkStatus::ReachableViaWiFi, "同步全部的数据到手机上,此过程需要一定的时间完成"},
              {net::NetworkStatus::ReachableViaWWAN, "恋爱点滴较多时建议在wifi下同步，是否现在开始同步？"}};
  // One page serves both cases, so the network has to be looked at when the row is tapped.
  auto page = open();
  for (const auto& row : rows) {
    net::Reachability::setSimulatedStatus(row.status);
    tapRow(*page, 1, 2);
    ASSERT_NE(topAlert(), nullptr);
    EXPECT_EQ(topAlert()->title(), QStringLiteral("同步"));
    EXPECT_EQ(topAlert()->message(), QString::fromUtf8(row.message));
    EXPECT_EQ(topAlert()->buttonTitleAtIndex(0), QStringLiteral("取消"));
    pressAlert(0);  // nothing starts
  }
  standin_test::spin(100);
  // A started synchronisation would have left its progress toast in the history, even if it had
  // finished by now.
  EXPECT_TRUE(KRToast::history().isEmpty());
}

TEST_F(AccountReSyncTest, ReplacesARunningSyncKeepsDraftsAndPluginsAndTellsTheOtherScreens) {
  // The note exists only on the service, so finding it in the store later proves that the data was
  // fetched.
  standin_test::insertTextNote(*standin_, couple_, 1, QStringLiteral("from the service"));
  auto engine = KRStoreEngine::shareInstance();
  auto draft = std::make_shared<KRDraft>();
  draft->setId(1);
  draft->setType(10);
  // The draft exists only in the local store, so it survives the rebuild only if it is carried
  // over on purpose.
  draft->setResource(QStringLiteral("{\"content\":\"unsent\"}"));
  ASSERT_TRUE(engine->insertModel(draft));
  // Plug-ins, one seen and one new: no synchronisation brings them back.
  for (const auto& [id, title, isNew] : {std::tuple{1, "天气", 0}, std::tuple{2, "晨间问候", 1}}) {
    auto plugin = std::make_shared<KRPlugin>();
    plugin->setId(id);
    plugin->setTitle(QString::fromUtf8(title));
    plugin->setIs_new(isNew);
    ASSERT_TRUE(engine->insertModel(plugin));
  }
  auto page = open();

  // A synchronisation is already on its way (its first answer is slow).
  standin_->service().clearCalls();
  standin_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v2/sync/state/"), 1.5));
  KRDataSyncManager::shareManager()->syncData();
  // Lets the first state request go out before the row is tapped; the count of two below depends
  // on it.
  standin_test::spin(100);

  // Each entry is the notification's name followed by its operation number, with 0 if it has none,
  // so one comparison covers name, operation and order.
  std::vector<QString> posted;
  auto& center = fnd::NotificationCenter::defaultCenter();
  const auto albumId = center.addObserver(kKRRefreshAlbumNotification, [&](const fnd::Notification& n) {
    posted.push_back(n.name() + QString::number(NSNotification_KRNotification::operation(n).value_or(0)));
  });
  const auto memoryId = center.addObserver(kKRRefreshMemoryNotification, [&](const fnd::Notification& n) {
    posted.push_back(n.name() + QString::number(NSNotification_KRNotification::operation(n).value_or(0)));
  });
  tapRow(*page, 1, 2);
  pressAlert(1);
  waitForToast(QStringLiteral("同步成功"));
  // The re-sync asked anew rather than riding on the running one.
  int stateRequests = 0;
  // The comparison adds 1 for a matching path and 0 otherwise.
  for (const auto& c : standin_->service().calls()) stateRequests += c.path == QStringLiteral("/api/v2/sync/state/");
  // One request belongs to the synchronisation started above and one to the re-sync. A total of 1
  // would mean that the re-sync merely waited for the running one.
  EXPECT_EQ(stateRequests, 2);
  // The observers refer to the local list, so they have to go before the test returns.
  center.removeObserver(albumId);
  center.removeObserver(memoryId);
  EXPECT_EQ(KRToast::history().first().kind, KRToast::Kind::Progress);
  EXPECT_EQ(KRToast::history().first().text, QStringLiteral("同步数据"));
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_person_click_sync|success")));
  // Fatal, because the two entries are read by index next. Further notifications may follow; only
  // the first two are fixed, album before memory.
  ASSERT_GE(posted.size(), 2u);
  EXPECT_EQ(posted[0], kKRRefreshAlbumNotification + "4");
  EXPECT_EQ(posted[1], kKRRefreshMemoryNotification + "4");

  // Fetched again because the re-sync replaces the store, so the earlier pointer may no longer be
  // the current one.
  engine = KRStoreEngine::shareInstance();
  const auto drafts = engine->selectModel<KRDraft>();
  ASSERT_TRUE(drafts && drafts->size() == 1);
  EXPECT_EQ((*drafts)[0]->resource().toString(), QStringLiteral("{\"content\":\"unsent\"}"));
  const auto notes = engine->selectModel<KRNote>();
  ASSERT_TRUE(notes.has_value());
  EXPECT_EQ(notes->size(), 1u);
  const auto plugins = engine->selectModel<KRPlugin>();
  ASSERT_TRUE(plugins && plugins->size() == 2);
  EXPECT_EQ((*plugins)[0]->title().toString(), QStringLiteral("天气"));
  EXPECT_EQ(fnd::integerValueOf((*plugins)[0]->is_new()), 0);
  EXPECT_EQ(fnd::integerValueOf((*plugins)[1]->is_new()), 1);
  EXPECT_FALSE(KRDataSyncManager::shareManager()->needTips());
  // The replaced synchronisation's slow answer still comes in; it changes nothing.
  standin_test::spin(1700);
  EXPECT_EQ(KRStoreEngine::shareInstance()->selectModel<KRNote>()->size(), 1u);
}

TEST_F(AccountReSyncTest, AFailedSyncSaysSo) {
  auto page = open();
  // The path is the beginning of /api/v2/sync/state/, the request with which a synchronisation
  // starts.
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/sync/"), 500, 500));
  tapRow(*page, 1, 2);
  pressAlert(1);
  waitForToast(QStringLiteral("同步失败"));
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_person_click_sync|failed")));
}

TEST_F(AccountPageTest, Screenshot) {
  // Only QQ is bound, so the WeChat row still shows the red offer that is looked for at the end.
  seedBinding(2, uid("qq-1"), QStringLiteral("小Q"));
  auto page = open();
  // A toast lying over the page would change the pixels that are sampled.
  KRToast::dismiss();
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("account.png")));
  ASSERT_FALSE(shot.isNull());
  // Pixels per point for a screen 375 points wide: an image 750 pixels wide gives 2, and the point
  // (100, 22) is then read at pixel (200, 44).
  const double s = shot.width() / 375.0;
  const auto at = [&](const ui::View::Ptr& v, double x, double y) {
    // A null target view converts to window coordinates, which are the ones the screenshot uses.
    const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(shot.pixel(int(p.x * s), int(p.y * s)));
  };
  // White rows; the logout title's red in the middle of its row; "点击绑定" red at the WeChat row's end.
  const auto email = cell(*page, 0, 0);
  EXPECT_EQ(at(email, 5, 5), QColor(Qt::white));
  const auto logout = cell(*page, 3, 0);
  bool red = false;
  // The row is 44 high, so 22 is its middle line. The range from 130 to 245 is centred on 187.5,
  // half of the width of 375. A single fixed point could fall between two strokes, so the line is
  // searched until one red pixel turns up.
  for (int x = 130; x < 245 && !red; ++x) {
    const QColor c = at(logout, x, 22);
    red = c.red() > 200 && c.green() < 80 && c.blue() < 80;
  }
  EXPECT_TRUE(red);
  const auto wechatLabel = cell(*page, 2, 1)->accessoryView();
  bool redLabel = false;
  for (int x = 0; x < int(wechatLabel->bounds().width()) && !redLabel; ++x) {
    // The label's whole area is searched, because its glyphs are small and their position depends
    // on the font.
    for (int y = 0; y < int(wechatLabel->bounds().height()) && !redLabel; ++y) {
      const QColor c = at(wechatLabel, x, y);
      redLabel = c.red() > 200 && c.green() < 100;
    }
  }
  EXPECT_TRUE(redLabel);
}

}  // namespace
