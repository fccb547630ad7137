/*
 * Drives the start, log-in and sign-up screens through taps and typed text, with a couple service
 * and a cloud store standing behind them, and checks what the screens show, which requests arrive
 * and what is stored. StartPages launches the program signed out and holds the helpers;
 * SignUpPages builds on it with the details page, photos and platform log-ins. A test usually
 * opens a page, acts on it, lets time run with settle(), advance() or waitUntil(), and then reads
 * the recorders. The toast history, user info and social client are shared by the whole process,
 * so SetUp resets them, and tests that loop over rows clear again whatever the next row counts.
 * nav_ is the navigation stack opened last, and it has to be taken again after a switch of page.
 */
#include "Classes/DB/KRDataSyncManager.h"
#include "Classes/DB/KRStoreEngine.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRAccountSignIn.h"
#include "Classes/account/KRForgetPasswordViewController.h"
#include "Classes/account/KRInvitation.h"
#include "Classes/account/KRLoginViewController.h"
#include "Classes/account/KROfficialWeibo.h"
#include "Classes/account/KRRegisterDetailInfoViewController.h"
#include "Classes/account/KRRegisterViewController.h"
#include "Classes/account/KRSocialPlatform.h"
#include "Classes/account/KRStartViewController.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/settings/KRFeedBackViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/shell/KRDrawerManager.h"
#include "Classes/shell/KRStartManager.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Libraries/KRTabBarController/KRTabBarController.h"
#include "tests/Classes/account/ConfigurationScope.h"
#include "tests/Classes/shell/KRAppTestSupport.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/StatusBar.h"

#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/standin/StandinTestSupport.h"
#include "standin/couple/MailOutbox.h"
#include "tests/support/AnalyticsLog.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <QColor>
#include <QJsonArray>
#include <QJsonDocument>

#include <atomic>
#include <cmath>

#include <ostream>

// Readable failures for texts.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

using clients::SocialApp;
using clients::SocialClient;

// The program started without an account (the start container on its welcome page), the couple and cloud
// stand-ins behind it, and recorders for analytics, toasts and links.
class StartPages : public korrintest::AppLaunchTestCase {
 protected:
  void SetUp() override {
    korrintest::AppLaunchTestCase::SetUp();
    couple_ = &standin_test::coupleStandin();
    cloud_ = &media_test::cloudStore();
    couple_->service().clearFaults();
    couple_->service().clearCalls();
    cloud_->clear();
    cloud_->uploadService().clearCalls();
    KRUserInfo::shareInfo()->clear();
    KRUserInfo::shareInfo()->setSessionStatus(KRSessionStatus::SignedOut);
    fnd::UserDefaults::standardUserDefaults()->removeObjectForKey(KRAccountSignIn::kLastLoginEmailKey);
    SocialClient::shared().resetForTests();
    launch();
    EXPECT_EQ(shownPage(), startPage(0));
    KRToast::clearHistory();
    // What the pages report is read from here on.
    analytics_.start();
    // The launch may have left entries of its own in the social client, so it is reset a second
    // time here, now keeping the keys that the launch set. The plain reset before launch() could
    // drop everything, since no keys were needed yet.
    resetSocialScript();
    static std::atomic<int> serial{0};
    email_ = QStringLiteral("pair%1@korrin.test").arg(++serial);
  }

  // The social client, the camera switch, the camera device and the status bar are process-wide
  // and changed by single tests, so they are put back here, whichever test ran. Time then runs one
  // second past the request timeout, so that a request still open ends while its screen exists.
  void TearDown() override {
    SocialClient::shared().resetForTests();
    KRImagePickerViewController::setCameraAvailable(true);
    KRCameraDevice::resetForTests();
    ui::StatusBar::shared().reset();
    // Roads still running end here; the main interface's feed opened the couple's store.
    advance(KRHttpApi::kTimeoutInterval + 1);
    // The interface comes off the window before the store is closed, so the feed is no longer on
    // screen when its database goes. The engine is tested for null first, and the base class tears
    // down last because the steps above still use its window and its clock.
    window()->setRootViewController(nullptr);
    if (const auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    korrintest::AppLaunchTestCase::TearDown();
  }

  // The launch's social keys (the official Weibo account among them) stay; which clients are installed and who
  // signs in through them is each test's.
  static void resetSocialScript() {
    // The keys are copied into a local before the reset, because the reset drops them along with
    // the installed clients, identities, queued answers and recorded requests. Calling this
    // between two rows therefore starts the request counts from zero while follow requests still
    // know the official account.
    const clients::SocialKeys keys = SocialClient::shared().keys();
    SocialClient::shared().resetForTests();
    SocialClient::shared().setKeys(keys);
  }

  // The start container's page at an index (0 welcome, 1 log-in, 2 sign-up) and the one it shows.
  [[nodiscard]] static ui::ViewController::Ptr startPage(std::size_t index) {
    // The container holds navigation stacks, and this returns the root page of the stack at the
    // index. It gives null for an index past the end, for an entry that is not a navigation stack
    // and for an empty stack, so it can also be called after a sign-in has emptied the container.
    const auto& pages = KRStartManager::shareManager()->realViewControllers();
    const auto nav = index < pages.size() ? std::dynamic_pointer_cast<ui::NavigationController>(pages[index]) : nullptr;
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }
  [[nodiscard]] static ui::ViewController::Ptr shownPage() {
    // Reads the front of the stack, not its top: after the log-in page has pushed the sign-up
    // page, this still returns the log-in page. Tests that want the pushed page ask nav_ or
    // shownNav() for topViewController().
    const auto nav =
        std::dynamic_pointer_cast<ui::NavigationController>(KRStartManager::shareManager()->currentViewController());
    return nav && !nav->viewControllers().empty() ? nav->viewControllers().front() : nullptr;
  }
  [[nodiscard]] static std::shared_ptr<KRStartViewController> welcome() {
    return std::dynamic_pointer_cast<KRStartViewController>(startPage(0));
  }
  // The log-in or sign-up page, reached from the welcome page's buttons as a person does.
  std::shared_ptr<KRLoginViewController> openLogin() {
    // Works only while the start container is on its welcome page, since it is the welcome page's
    // button that is tapped. nav_ is taken after settle(), when the container has switched;
    // earlier it would be the welcome page's stack. The result is null when another kind of page
    // is shown, so callers assert it.
    driver().tap(welcome()->loginButton());
    settle();
    nav_ = shownNav();
    return std::dynamic_pointer_cast<KRLoginViewController>(shownPage());
  }
  std::shared_ptr<KRRegisterViewController> openSignUp() {
    driver().tap(welcome()->registerButton());
    settle();
    nav_ = shownNav();
    return std::dynamic_pointer_cast<KRRegisterViewController>(shownPage());
  }
  [[nodiscard]] static std::shared_ptr<ui::NavigationController> shownNav() {
    return std::dynamic_pointer_cast<ui::NavigationController>(KRStartManager::shareManager()->currentViewController());
  }

  [[nodiscard]] bool mainIsRoot() const {
    return std::dynamic_pointer_cast<KRTabBarController>(window()->rootViewController()) != nullptr;
  }
  // The sign-in road: the session is signed in at once, and the main interface is the root after its 0.5 s turn.
  bool reachesMain() {
    // Two waits, because the session turns to signed in before the window's root changes. If the
    // session never gets there the answer is false at once; otherwise 0.6 s pass, just over the
    // 0.5 s turn, and the type of the root decides.
    if (!waitUntil([] { return KRUserInfo::shareInfo()->sessionStatus() == KRSessionStatus::SignedIn; })) return false;
    advance(0.6);
    return mainIsRoot();
  }
  // Back to the start container, as signing out leaves it (on the log-in page).
  void signOut() {
    // Lets tests with several rows sign in repeatedly within one launch. The social client is
    // reset too, so the next row has to set its installed clients and identity again, and its
    // follow and share counts concern that row alone.
    KRAppDelegate::switchToStart();
    advance(0.6);
    resetSocialScript();
  }

  // What the social client was asked to do on a platform, by operation.
  [[nodiscard]] static std::vector<clients::SocialRequest> socialRequests(clients::SocialOperation operation) {
    std::vector<clients::SocialRequest> out;
    // Filters by operation and not by platform, so callers look at the platform of the entries
    // themselves. The result is a copy in the order of the requests and stays valid when the
    // client is reset afterwards.
    for (const auto& request : SocialClient::shared().requests()) {
      if (request.operation == operation) out.push_back(request);
    }
    return out;
  }
  // The remembered address; without one, the empty default the launch registered.
  [[nodiscard]] static QString storedLoginEmail() {
    return fnd::UserDefaults::standardUserDefaults()->stringForKey(KRAccountSignIn::kLastLoginEmailKey).value_or(QString());
  }
  [[nodiscard]] static QString officialWeibo() {
    return KRAppConfiguration::string(QStringLiteral("social"), QStringLiteral("official_weibo"));
  }

  // A page as the root of its own navigation stack, on screen.
  template <class Page>
  std::shared_ptr<Page> show(std::shared_ptr<Page> page = std::make_shared<Page>()) {
    // Replaces the window's root, so the start container is no longer on screen and shownPage()
    // says nothing about the page shown here; use the returned pointer or nav_. The default
    // argument is evaluated per call, which gives a new page each time, one that reads the stored
    // address and installed clients as they are now.
    nav_ = KRNavManager::shareInstance()->createNavControllerWithRootController(page);
    window()->setRootViewController(nav_);
    settle();
    return page;
  }

  // One second of running time, which the tests take as enough for a push, a presentation, a page
  // switch or an alert to finish before the screen is read or tapped again.
  void settle() { advance(1.0); }

  // The browser at the address, presented over the screen in a stack of its own with its bar shown; its way back
  // (the bar's first left item, "返回") taken, which leaves nothing presented.
  void browserWithWayBack(const ui::ViewController::Ptr& under, const QString& url) {
    // An ASSERT leaves only the function it stands in, so after a failure here the calling test
    // goes on, already marked as failed. The checks run from the presented stack inwards, since
    // each later line dereferences what the one before it found.
    const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(under->presentedViewController());
    ASSERT_NE(presented, nullptr);
    const auto browser = std::dynamic_pointer_cast<KRWebViewController>(presented->topViewController());
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->url(), url);
    EXPECT_FALSE(presented->isNavigationBarHidden());
    const auto back = browser->navigationItem()->leftBarButtonItem();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->title(), QStringLiteral("返回"));
    // front() on an empty list is undefined, so the bar must have a left view before it is tapped.
    // The tap goes to the view drawn in the bar and not to the bar item, which proves that the
    // button can really be reached on screen.
    ASSERT_FALSE(presented->navigationBar()->leftViews().empty());
    driver().tap(presented->navigationBar()->leftViews().front());
    settle();
    EXPECT_EQ(under->presentedViewController(), nullptr);
  }

  // The requests the couple stand-in received on a path, with query and body merged.
  [[nodiscard]] std::vector<QJsonObject> received(const QString& path) const {
    // Compares the whole path, final slash included, and returns the requests in order of arrival.
    // Body values are inserted after the query, so for a key in both the body wins: gender=1 in
    // the query and gender=2 in the body gives 2. Requests add up from SetUp or the last
    // clearCalls(), which is why tests with rows either take back() or clear between rows.
    std::vector<QJsonObject> out;
    for (const auto& call : couple_->service().calls()) {
      if (call.path != path) continue;
      QJsonObject merged = call.query;
      for (auto it = call.body.begin(); it != call.body.end(); ++it) merged.insert(it.key(), it.value());
      out.push_back(merged);
    }
    return out;
  }

  [[nodiscard]] static QStringList toastTexts() {
    // Reads the history since the last clearHistory(), while KRToast::current() tells only what is
    // up now. Comparing the whole list with a list of one text therefore also proves that no
    // second toast was shown.
    QStringList texts;
    for (const auto& shown : KRToast::history()) texts.append(shown.text);
    return texts;
  }

  [[nodiscard]] static std::shared_ptr<ui::AlertView> topAlert() {
    // Takes the last of the visible alerts as the one on top and gives null when there is none, so
    // it serves both as a condition to wait for and as a check that nothing was asked.
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? nullptr : alerts.back();
  }

  void type(const std::shared_ptr<ui::TextField>& field, const QString& text) {
    // Focus comes first because the keyboard driver is given only the window and types into
    // whatever has the focus. Unlike setText(), this goes through the keyboard, which the address
    // completion needs, and it adds to text already in the field, so a pre-filled field has to be
    // emptied before.
    field->becomeFirstResponder();
    ASSERT_TRUE(korrintest::KeyboardDriver(window()).type(text));
  }

  // A platform user whose couple account exists on the stand-in, as the given gender.
  void seedSocialCouple(int code, const QString& usid, int gender) {
    // Makes the couple first and then ties the pair of platform and uid to one of its two members:
    // gender 2 picks the woman's id, any other value the man's. The couple is kept in seeded_,
    // where the test finds the ids that the sign-in should bring back.
    const auto c = couple_->seedCouple(QString(), QString());
    couple_->database().insert("INSERT INTO third_accounts(platform, uid, user_id, nickname) VALUES(?, ?, ?, ?)",
                               {QString::number(code), usid, gender == 2 ? c.femaleId : c.maleId, QString()});
    seeded_ = c;
  }

  standin::CoupleService* couple_ = nullptr;
  standin::CloudStore* cloud_ = nullptr;
  std::shared_ptr<ui::NavigationController> nav_;
  standin::CoupleService::Couple seeded_;
  QString email_;
  // Must stay above events_, which is built on it: members are constructed in the order of their
  // declaration and destroyed in reverse, so the log exists before its reader and outlives it.
  korrintest::AnalyticsLog analytics_;
  korrintest::AnalyticsEvents events_{analytics_};
  // The pages the links ask for are recorded, not opened (the wiring tests open them).
  korrintest::LinkScreensRecorder linkScreens_;
  // Installed from construction, hence already in force when SetUp launches the program. It refers
  // to linkScreens_ and so has to be declared after it, which also means that it goes away before
  // the recorder does.
  AppEnvironment::Installed linkScreensInstalled_{linkScreens_};
  [[nodiscard]] QStringList links() const { return linkScreens_.openedURLs(); }
};

// Turns a position in points into a pixel of a screenshot taken at two pixels per point, rounding
// down: (2, 2) reads pixel (4, 4), and x = 10.75 gives 21.5 and so column 21. On a screen of
// another scale it would read the wrong place.
QColor at(const QImage& shot, double x, double y) {
  return shot.pixelColor(static_cast<int>(std::floor(x * 2)), static_cast<int>(std::floor(y * 2)));
}

// ---- Welcome page ----

TEST_F(StartPages, WelcomeButtonsSwitchPagesAndReportTheirEvents) {
  // The welcome page the launch showed reports its appearance again each time it comes back.
  const auto page = welcome();
  ASSERT_NE(page, nullptr);
  const auto sign = openSignUp();
  ASSERT_NE(sign, nullptr);
  // The same object as the container's page 2, so the button switched pages and did not push a new
  // one. The log-in page's own sign-up link behaves differently and pushes a page over itself.
  EXPECT_EQ(sign, startPage(2));
  driver().tap(sign->backButton());
  settle();
  EXPECT_EQ(shownPage(), page);
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_welcome_appear|")));
  const auto login = openLogin();
  ASSERT_NE(login, nullptr);
  EXPECT_EQ(login, startPage(1));
  driver().tap(login->backButton());
  settle();
  EXPECT_EQ(shownPage(), page);
  for (const char* event : {"4_start_click_register|", "4_start_register_back_to_welcome|", "4_start_click_login|"}) {
    EXPECT_TRUE(events_.contains(QString::fromUtf8(event))) << event;
  }
}

TEST_F(StartPages, SocialButtonsFollowTheInstalledClientsOnBothPages) {
  struct Row {
    bool wechat;
    bool qq;
  };
  // The four rows are the full set of combinations of the two flags. With WeChat alone, for
  // instance, the WeChat button and the text label show while the QQ and Weibo buttons are hidden,
  // although Weibo is installed; with neither, the label goes as well.
  for (const Row row : {Row{true, true}, Row{false, false}, Row{true, false}, Row{false, true}}) {
    SCOPED_TRACE(QStringLiteral("wechat %1 qq %2").arg(row.wechat).arg(row.qq).toStdString());
    SocialClient::shared().resetForTests();
    SocialClient::shared().setInstalled(SocialApp::WeChat, row.wechat);
    SocialClient::shared().setInstalled(SocialApp::QQ, row.qq);
    // Weibo's own client does not count: its button follows QQ.
    SocialClient::shared().setInstalled(SocialApp::Weibo, true);
    // Both pages are made after the clients are set, so they see this row's state. Showing the
    // log-in page takes the welcome page off the window, but the pointer held here keeps it and
    // its buttons alive for the checks below.
    auto welcome = show<KRStartViewController>();
    auto login = show<KRLoginViewController>();
    for (const auto& buttons :
         {std::make_tuple(welcome->weixinButton(), welcome->qqButton(), welcome->sinaButton(), welcome->textLabel()),
          std::make_tuple(login->weixinButton(), login->qqButton(), login->sinaButton(), login->textLabel())}) {
      EXPECT_EQ(std::get<0>(buttons)->isHidden(), !row.wechat);
      EXPECT_EQ(std::get<1>(buttons)->isHidden(), !row.qq);
      EXPECT_EQ(std::get<2>(buttons)->isHidden(), !row.qq);
      EXPECT_EQ(std::get<3>(buttons)->isHidden(), !row.wechat && !row.qq);
    }
  }
}

// ---- Log-in page ----

TEST_F(StartPages, LoginFormRefusesBadInputAndSendsNothing) {
  struct Row {
    const char* account;
    const char* password;
    const char* toast;
  };
  // The rows also fix the order of the checks: with both fields empty the account is named, so it
  // is looked at before the password. The last row is the boundary case, five characters where six
  // are the least allowed.
  const Row rows[] = {{"", "", "用户名不能为空"},
                      {"", "123456", "用户名不能为空"},
                      {"ann@korrin.test", "", "密码不能为空"},
                      {"ann@korrin.test", "12345", "密码不少于6位~"}};
  auto page = show<KRLoginViewController>();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.toast);
    KRToast::clearHistory();
    page->usernameField()->setText(QString::fromUtf8(row.account));
    page->passwordField()->setText(QString::fromUtf8(row.password));
    // On this page the gender buttons are also what submits the form. The toast is compared right
    // after the tap, with no time let run, so the refusal must come from the page itself and not
    // from a reply.
    driver().tap(page->boyButton());
    EXPECT_EQ(toastTexts(), QStringList{QString::fromUtf8(row.toast)});
  }
  // Gives a request sent by mistake the time to arrive; checked at once, the empty list would
  // prove little. The click itself is reported even when the form is refused, as the event below
  // shows.
  settle();
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/signin/")).empty());
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_login_clicked|男")));
}

TEST_F(StartPages, SignInAsTheWomanStoresTheCoupleAndRemembersTheLowerCasedEmail) {
  const QString password = QStringLiteral("s3cret-pass");
  const auto c = couple_->seedCouple(email_, standin_test::md5(password));
  auto page = openLogin();
  ASSERT_NE(page, nullptr);
  type(page->usernameField(), email_.toUpper());
  type(page->passwordField(), password);
  driver().tap(page->girlButton());
  // Read before any time runs: the progress text has to be up as soon as the button is tapped.
  // current() is dereferenced without a check, so a toast must be there.
  EXPECT_EQ(KRToast::current()->text, KRLoginViewController::kSigningInText);
  ASSERT_TRUE(reachesMain());
  // The start container was emptied behind it.
  EXPECT_TRUE(KRStartManager::shareManager()->realViewControllers().empty());

  const auto sent = received(QStringLiteral("/api/v2/account/signin/"));
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].value("email").toString(), email_);
  // Numbers are read through toVariant(), which converts a JSON number as well as a string of
  // digits; toInt() on the JSON value itself would give 0 for a string. Ids are compared in the
  // same way further down.
  EXPECT_EQ(sent[0].value("gender").toVariant().toInt(), 2);
  EXPECT_EQ(sent[0].value("password").toString(), standin_test::md5(password));
  EXPECT_EQ(sent[0].value("grant_type").toString(), QStringLiteral("password"));

  const auto info = KRUserInfo::shareInfo();
  EXPECT_EQ(info->me()->id().toVariant().toLongLong(), c.femaleId);
  EXPECT_EQ(info->me()->gender().toInt(), 2);
  EXPECT_EQ(info->other()->id().toVariant().toLongLong(), c.maleId);
  EXPECT_EQ(info->lover()->id().toVariant().toLongLong(), c.loversId);
  EXPECT_FALSE(info->access_token().isEmpty());
  EXPECT_FALSE(info->refresh_token().isEmpty());
  // The password is needed for the request alone and must not stay in the user info, which is also
  // written to disk. The tokens, by contrast, have to be there before the info counts as valid.
  EXPECT_TRUE(info->password().isEmpty());
  EXPECT_TRUE(info->isValidity());
  EXPECT_EQ(KRAccountSignIn::lastLoginEmail(), email_);
  EXPECT_FALSE(KRToast::current().has_value());
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_login_success|女")));
  // The archive on disk holds the same couple.
  KRUserInfo restored;
  // Restoring into a separate object keeps the shared instance out of it, so the ids compared next
  // can come only from the archive.
  ASSERT_TRUE(restored.unarchiveFromDisk());
  EXPECT_EQ(restored.me()->id().toVariant().toLongLong(), c.femaleId);

  // The next start pre-fills the lower-cased address.
  auto next = show<KRLoginViewController>();
  EXPECT_EQ(next->usernameField()->text(), email_);
}

// The feed after a sign-in is the couple's feed as it is now: a note the partner wrote while this phone was
// signed out is listed, although the phone still holds the list it showed before and no push told of the note.
TEST_F(StartPages, SigningInAgainListsWhatThePartnerWroteMeanwhile) {
  const QString password = QStringLiteral("s3cret-pass");
  const auto c = couple_->seedCouple(email_, standin_test::md5(password));
  const qint64 before = standin_test::insertTextNote(*couple_, c, 1, QStringLiteral("before"));
  // Meant to be polled: it answers false while the main interface has no feed yet, and looks at
  // the feed's rows afresh on each call. Rows whose model is not a KRRestFeed are passed over.
  const auto listed = [](qint64 noteId) {
    const auto& roots = KRDrawerManager::shareManager()->realViewControllers();
    const auto feed = roots.empty() ? nullptr : std::dynamic_pointer_cast<KRFeedViewController>(roots.front());
    if (!feed) return false;
    for (const auto& row : feed->models()) {
      const auto item = std::dynamic_pointer_cast<KRRestFeed>(row->model());
      if (item && item->content_id().toVariant().toLongLong() == noteId) return true;
    }
    return false;
  };
  const auto signInAsTheWoman = [&](const std::shared_ptr<KRLoginViewController>& page) {
    ASSERT_NE(page, nullptr);
    // The second sign-in starts from the log-in page after an address was remembered, so the field
    // may already hold it. Typing adds to what is there, and without this line the address could
    // be sent twice over.
    page->usernameField()->setText(QString());
    type(page->usernameField(), email_);
    type(page->passwordField(), password);
    driver().tap(page->girlButton());
    ASSERT_TRUE(reachesMain());
  };
  signInAsTheWoman(openLogin());
  // Being listed is not enough: the sync manager must also be back at state 0, and two more
  // seconds pass, so that no work of the first session is still running at sign-out and could
  // bring in the second note by another road.
  ASSERT_TRUE(waitUntil([&] { return listed(before) && KRDataSyncManager::shareManager()->state() == 0; }));
  advance(2);

  signOut();
  // Put straight into the service's data while nobody is signed in, so the phone can learn of it
  // only by asking after the next sign-in. The first note is checked again at the end, because a
  // fresh list must still hold the older entries.
  const qint64 meanwhile = standin_test::insertTextNote(*couple_, c, 2, QStringLiteral("while signed out"));
  signInAsTheWoman(std::dynamic_pointer_cast<KRLoginViewController>(shownPage()));
  EXPECT_TRUE(waitUntil([&] { return listed(meanwhile); }));
  EXPECT_TRUE(listed(before));
}

TEST_F(StartPages, TheProposedDomainJoinsTheAddressBeforeItIsSent) {
  auto page = show<KRLoginViewController>();
  type(page->usernameField(), QStringLiteral("ann@gm"));
  EXPECT_EQ(page->usernameField()->autocompleteString(), QStringLiteral("ail.com"));
  korrintest::KeyboardDriver(window()).pressReturn();
  EXPECT_TRUE(page->passwordField()->isFirstResponder());
  type(page->passwordField(), QStringLiteral("whatever1"));
  driver().tap(page->boyButton());
  // No such account: the refusal ends the attempt.
  ASSERT_TRUE(waitUntil([&] { return events_.contains(QStringLiteral("4_start_login_account_error|")); }));
  EXPECT_EQ(received(QStringLiteral("/api/v2/account/signin/"))[0].value("email").toString(),
            QStringLiteral("ann@gmail.com"));
}

TEST_F(StartPages, RefusedSignInsLeaveNoProgressUpAndStoreNoTokens) {
  struct Row {
    const char* name;
    std::optional<standin::Fault> fault;
    QString toast;  // what replaces the progress display; empty: nothing stays up
  };
  const Row rows[] = {
      {"wrong password", std::nullopt, QStringLiteral("邮箱或密码错误")},
      // The central handler says nothing to a 401 while signed out; the page shows the reply's message.
      {"401 with message",
       standin::Fault::httpStatus(QStringLiteral("/api/v2/account/signin/"), 401, 20102, QStringLiteral("账号被锁定")),
       QStringLiteral("账号被锁定")},
      {"401 without message", standin::Fault::httpStatus(QStringLiteral("/api/v2/account/signin/"), 401, 20102),
       QString()},
  };
  // The first row needs no injected fault: the account exists with another password, so the
  // service refuses by itself. The two 401 rows replace its answer with an injected one.
  couple_->seedCouple(email_, standin_test::md5(QStringLiteral("right-one")));
  auto page = openLogin();
  ASSERT_NE(page, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    KRToast::clearHistory();
    // The rows wait for the same event, so the events of the row before must go first. Otherwise
    // the wait below would end at once on the old event, and the toast would be read before this
    // row's reply had come.
    events_.clear();
    if (row.fault) couple_->service().injectFault(*row.fault);
    page->usernameField()->setText(email_);
    page->passwordField()->setText(QStringLiteral("wrong-one"));
    driver().tap(page->boyButton());
    ASSERT_TRUE(waitUntil([&] { return events_.contains(QStringLiteral("4_start_login_account_error|")); }));
    // Taken right after the event, before settle() lets time run in which a toast might leave by
    // itself. The kind is checked along with the text, because a progress display left standing
    // would be of another kind.
    const auto shown = KRToast::current();
    if (row.toast.isEmpty()) {
      EXPECT_FALSE(shown.has_value());
    } else {
      ASSERT_TRUE(shown.has_value());
      EXPECT_EQ(shown->kind, KRToast::Kind::Error);
      EXPECT_EQ(shown->text, row.toast);
    }
    EXPECT_TRUE(KRUserInfo::shareInfo()->access_token().isEmpty());
    settle();
    EXPECT_FALSE(mainIsRoot());
    EXPECT_EQ(shownPage(), page);
  }
}

TEST_F(StartPages, StoredEmailPrefillsOnlyWhenOrdinaryAndClearingForgetsIt) {
  const struct {
    const char* stored;
    bool prefilled;
  } rows[] = {{"ann@korrin.test", true}, {"www.ann@korrin.test", false}, {"12345678", false}, {"ann@qq.con", false}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.stored);
    KRAccountSignIn::rememberEmail(QString::fromUtf8(row.stored));
    auto page = show<KRLoginViewController>();
    EXPECT_EQ(page->usernameField()->text(), row.prefilled ? QString::fromUtf8(row.stored) : QString());
  }
  KRAccountSignIn::rememberEmail(QStringLiteral("ann@korrin.test"));
  auto page = show<KRLoginViewController>();
  page->usernameField()->becomeFirstResponder();
  // Goes through the field's clear button and not through setText(), because it is the user's act
  // of clearing that must drop the remembered address. The stored value is then read from the
  // defaults and not from the page.
  page->usernameField()->tapClearButton();
  EXPECT_TRUE(page->usernameField()->text().isEmpty());
  EXPECT_TRUE(storedLoginEmail().isEmpty());
}

TEST_F(StartPages, LoginLinksOpenSignUpFeedbackAndPasswordReset) {
  QStringList resetEmails;
  int feedbackScreens = 0;
  auto page = openLogin();
  ASSERT_NE(page, nullptr);

  driver().tap(page->registerButton());
  settle();
  // The sign-up page is pushed on the log-in page's own stack, which openLogin() left in nav_.
  // shownPage() cannot tell the difference, as it reads the root of the stack, so the top is
  // examined here.
  auto signUp = std::dynamic_pointer_cast<KRRegisterViewController>(nav_->topViewController());
  ASSERT_NE(signUp, nullptr);
  driver().tap(signUp->backButton());
  settle();
  EXPECT_EQ(nav_->topViewController(), page);
  EXPECT_EQ(shownPage(), page);

  // One loop body serves both links: in each pass the presented page is cast to either type, and
  // the cast that does not fit gives null. The counts after the loop, one reset page and one
  // feedback page, prove that each link opened its own screen.
  for (const auto& link : {page->feedbackButton(), page->forgetPasswordButton()}) {
    driver().tap(link);
    settle();
    auto presented = std::dynamic_pointer_cast<ui::NavigationController>(page->presentedViewController());
    ASSERT_NE(presented, nullptr);
    if (auto reset = std::dynamic_pointer_cast<KRForgetPasswordViewController>(presented->topViewController())) {
      resetEmails.append(reset->email());
    }
    // The feedback conversation, in the form that needs no account.
    if (auto feedback = std::dynamic_pointer_cast<KRFeedBackViewController>(presented->topViewController())) {
      EXPECT_TRUE(feedback->fromStart());
      ++feedbackScreens;
    }
    auto back = presented->topViewController()->navigationItem()->leftBarButtonItem();
    ASSERT_NE(back, nullptr);
    driver().tap(back->customView());
    settle();
    EXPECT_EQ(page->presentedViewController(), nullptr);
  }
  EXPECT_EQ(resetEmails, QStringList{QString()});
  EXPECT_EQ(feedbackScreens, 1);
  driver().tap(page->backButton());
  settle();
  EXPECT_EQ(shownPage(), welcome());
  for (const char* event :
       {"4_start_login_clicked_register|", "4_start_login_clicked_feedback|2", "4_start_login_clicked_forget|1"}) {
    EXPECT_TRUE(events_.contains(QString::fromUtf8(event))) << event;
  }
}

TEST_F(StartPages, AWebLinkRoutedOverTheWelcomePageComesWithABarAndAWayBack) {
  // The browser opens as in the program here (as a link handed over by `korrin --open` does): the subject is
  // what the routed link shows.
  linkScreens_.opensForReal = {KRLinkTarget::Kind::WebPage};
  // The browser is presented over the start container's content and not over the welcome page
  // inside it, so the container is what browserWithWayBack() has to examine.
  const auto container = KRStartManager::shareManager()->contentViewController();
  ASSERT_TRUE(Tools::jumpToURL(fnd::URL::URLWithString(QStringLiteral("http://pages.example/a?b=1"))));
  settle();
  browserWithWayBack(container, QStringLiteral("http://pages.example/a?b=1"));
  EXPECT_EQ(shownPage(), welcome());
}

TEST_F(StartPages, WelcomeAndLoginPagesDrawTheirPanelsAndButtons) {
  SocialClient::shared().setInstalled(SocialApp::WeChat, true);
  SocialClient::shared().setInstalled(SocialApp::QQ, true);
  auto welcome = show<KRStartViewController>();
  QImage shot = driver().screenshot(tempPath("welcome.png"));
  EXPECT_EQ(at(shot, 2, 2), QColor(0x5D, 0xD2, 0xFF));  // the top of the start picture
  // Frames are relative to the parent view but are used here as positions on the screenshot. That
  // works while the view sits directly in a page that fills the screen; nested deeper, its
  // position would have to be converted first.
  const ui::Rect login = welcome->loginButton()->frame();
  EXPECT_EQ(at(shot, login.origin.x + 12, login.origin.y + login.size.height / 2 - 8), QColor(Qt::white));

  auto page = show<KRLoginViewController>();
  shot = driver().screenshot(tempPath("login.png"));
  const ui::Rect panel = page->usernameField()->superview()->frame();
  EXPECT_EQ(at(shot, panel.maxX() - 4, panel.origin.y + 4), QColor(0x5D, 0xD2, 0xFF));
  const ui::Rect container = page->buttonContainerView()->frame();
  EXPECT_EQ(at(shot, container.origin.x + container.size.width / 2, container.origin.y + 4), QColor(Qt::white));
  // Rounded ends: the container's corner shows the page behind it.
  EXPECT_EQ(at(shot, container.origin.x + 1, container.origin.y + 1), QColor(0xF2, 0xF2, 0xF2));
}

// ---- Social sign-in ----

// The button of a platform on the welcome or the log-in page, whichever is shown.
std::shared_ptr<ui::Button> socialButton(const ui::ViewController::Ptr& page, int code) {
  // The codes are 1 for Weibo and 2 for QQ, and any other value gives the WeChat button, for which
  // the rows use 3. A page that is neither of the two gives null, which the caller asserts.
  if (const auto start = std::dynamic_pointer_cast<KRStartViewController>(page)) {
    return code == 1 ? start->sinaButton() : code == 2 ? start->qqButton() : start->weixinButton();
  }
  if (const auto login = std::dynamic_pointer_cast<KRLoginViewController>(page)) {
    return code == 1 ? login->sinaButton() : code == 2 ? login->qqButton() : login->weixinButton();
  }
  return nullptr;
}

TEST_F(StartPages, SocialSignInTakesTheAccountsGenderForEachPlatform) {
  struct Row {
    QString identifier;
    int code;
    int gender;
    QString event;
  };
  const Row rows[] = {{QStringLiteral("qq"), 2, 2, QStringLiteral("4_login_with_qq|")},
                      {QStringLiteral("wxsession"), 3, 1, QStringLiteral("4_login_with_weixin|")},
                      {QStringLiteral("sina"), 1, 1, QStringLiteral("4_login_with_weibo|")}};
  for (const auto& row : rows) {
    SCOPED_TRACE(row.identifier.toStdString());
    SocialClient::shared().setInstalled(SocialApp::WeChat, true);
    SocialClient::shared().setInstalled(SocialApp::QQ, true);
    SocialClient::shared().setInstalled(SocialApp::Weibo, true);
    const QString usid = QStringLiteral("u-%1-%2").arg(row.code).arg(email_);
    SocialClient::shared().setIdentity(row.identifier, {usid, QStringLiteral("Ann"), QStringLiteral("tok"), {}});
    seedSocialCouple(row.code, usid, row.gender);
    // The first row from the welcome page, the others from the log-in page that signing out leaves.
    const auto button = socialButton(shownPage(), row.code);
    ASSERT_NE(button, nullptr);
    driver().tap(button);
    ASSERT_TRUE(reachesMain());
    // back() and not the first entry, because the requests of earlier rows are still in the list;
    // this test does not clear it between rows.
    const auto sent = received(QStringLiteral("/api/v2/account/signin/")).back();
    EXPECT_EQ(sent.value("grant_type").toString(), QStringLiteral("thirdlogin"));
    EXPECT_EQ(sent.value("platform").toVariant().toInt(), row.code);
    EXPECT_EQ(sent.value("uid").toString(), usid);
    EXPECT_EQ(sent.value("ukey").toString(), KRSocialPlatform::ukey(usid, row.code));
    const auto info = KRUserInfo::shareInfo();
    EXPECT_EQ(info->me()->gender().toInt(), row.gender);
    // Which member is "me" depends on the account and not on a button, since no gender was chosen
    // on the way in. For gender 2 the woman's id must be mine and the man's the other's; for
    // gender 1 the two change places.
    EXPECT_EQ(info->me()->id().toVariant().toLongLong(), row.gender == 2 ? seeded_.femaleId : seeded_.maleId);
    EXPECT_EQ(info->other()->id().toVariant().toLongLong(), row.gender == 2 ? seeded_.maleId : seeded_.femaleId);
    EXPECT_EQ(info->lover()->id().toVariant().toLongLong(), seeded_.loversId);
    EXPECT_TRUE(info->isValidity());
    EXPECT_TRUE(events_.contains(row.event));
    EXPECT_TRUE(storedLoginEmail().isEmpty());
    // Only Weibo follows the official account, and nothing is posted.
    settle();
    const auto follows = socialRequests(clients::SocialOperation::Follow);
    // Asserted before the first entry is used. signOut() emptied the client after the row before,
    // so the count is this row's: one follow for code 1, none for 2 and 3.
    ASSERT_EQ(follows.size(), row.code == 1 ? 1u : 0u);
    if (!follows.empty()) {
      EXPECT_EQ(follows[0].platform, QStringLiteral("sina"));
      EXPECT_EQ(follows[0].followUsid, officialWeibo());
      EXPECT_EQ(follows[0].responseCode, clients::kSocialResponseSuccess);
    }
    EXPECT_TRUE(socialRequests(clients::SocialOperation::Share).empty());
    signOut();
  }
}

TEST_F(StartPages, UnknownPlatformUserOpensTheSocialSignUpOverThePage) {
  SocialClient::shared().setInstalled(SocialApp::QQ, true);
  // No couple is seeded for this uid, so the service knows no account for it. The page treats that
  // answer as the beginning of a sign-up and not as an error, hence the check below that no toast
  // was shown.
  SocialClient::shared().setIdentity(
      QStringLiteral("qq"), {QStringLiteral("new-") + email_, QStringLiteral("Ann"), QStringLiteral("tok"), {}});
  auto page = openLogin();
  ASSERT_NE(page, nullptr);
  driver().tap(page->qqButton());
  // Two entries are the log-in page and the details page pushed over it. The tag of the new page
  // is the platform code, 2 for QQ, which tells it to sign up a platform user.
  ASSERT_TRUE(waitUntil([&] { return nav_->viewControllers().size() == 2; }));
  settle();
  auto detail = std::dynamic_pointer_cast<KRRegisterDetailInfoViewController>(nav_->topViewController());
  ASSERT_NE(detail, nullptr);
  EXPECT_EQ(detail->tag(), 2);
  EXPECT_TRUE(toastTexts().isEmpty());
  EXPECT_FALSE(mainIsRoot());
  driver().tap(detail->backButton());
  settle();
  EXPECT_EQ(nav_->topViewController(), page);
}

TEST_F(StartPages, CancelledPlatformLoginSendsNothing) {
  SocialClient::shared().setInstalled(SocialApp::WeChat, true);
  // The identity alone would make the log-in succeed. The answer queued next takes its place, so
  // the test covers a cancelled log-in and not one that lacks a user.
  SocialClient::shared().setIdentity(QStringLiteral("wxsession"), {QStringLiteral("w1"), {}, {}, {}});
  SocialClient::shared().queueAnswer(clients::SocialOperation::Login, QStringLiteral("wxsession"),
                                     clients::kSocialResponseCancelled);
  auto page = show<KRStartViewController>();
  driver().tap(page->weixinButton());
  settle();
  settle();
  // The single request is the log-in itself. After two seconds there is still no follow-up on the
  // platform, no request to the service and no toast, so cancelling passes without a word.
  EXPECT_EQ(SocialClient::shared().requests().size(), 1u);
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/signin/")).empty());
  EXPECT_TRUE(toastTexts().isEmpty());
}

}  // namespace

namespace {

// ---- Sign-up ----

class SignUpPages : public StartPages {
 protected:
  // The details page of an e-mail sign-up, pushed over the start container's e-mail page as the confirmation
  // does; of a social sign-up (tag 1, 2 or 3), over the page shown, as the social sign-in does.
  std::shared_ptr<KRRegisterDetailInfoViewController> details(const QString& email, const QString& password,
                                                              int tag = 0) {
    // Tag 0 goes through the sign-up page, so that Back has the e-mail page beneath it; other tags
    // push over whatever page is shown. EXPECT is used because an ASSERT cannot stand in a
    // function that returns a value. The fields are set before the push, so the page has them by
    // the time it appears.
    if (tag == 0) {
      EXPECT_NE(openSignUp(), nullptr);
    } else {
      nav_ = shownNav();
    }
    auto detail = std::make_shared<KRRegisterDetailInfoViewController>();
    detail->setUsername(email);
    detail->setPassword(password);
    detail->setTag(tag);
    nav_->pushViewController(detail, false);
    settle();
    return detail;
  }

  [[nodiscard]] static ui::Image::Ptr photo(const ui::Size& size) {
    // One plain colour, (0xCC, 0x33, 0x66), so a drawing test can look for the picture at a single
    // pixel, and neither scaling nor cropping changes what it should find there.
    return ui::Image::imageWithColor(ui::Color::fromHex(0xCC3366), size);
  }

  // A photo of one colour in the photo library's camera roll.
  void savePhoto(QColor color, int width, int height) {
    QImage bitmap(width, height, QImage::Format_RGB32);
    bitmap.fill(color);
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    bool saved = false;
    library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up,
                                          [&saved](const auto& url, const auto&) { saved = url.has_value(); });
    // The library answers through a callback, and saved turns true only when it gives an address
    // for the picture. A failed write therefore ends as a failed wait here and not later as an
    // empty grid.
    ASSERT_TRUE(waitUntil([&] { return saved; }));
    advance(1);
  }

  // The screen presented over the picker's stack, or none.
  static ui::ViewController::Ptr presentedOver(const KRAssetsPickerController::Ptr& picker) {
    // A screen inside the picker's stack may be the one presenting, so each is asked before the
    // picker itself. The result is null when nothing is presented, and the caller's cast then
    // gives null as well.
    for (const auto& screen : picker->viewControllers()) {
      if (const auto presented = screen->presentedViewController()) return presented;
    }
    return picker->presentedViewController();
  }

  // A platform user signed in with the social client, as the social sign-in leaves it.
  void signedInOnPlatform(const QString& identifier, const clients::SocialAccount& account) {
    auto& client = SocialClient::shared();
    client.setInstalled(SocialApp::QQ, true);
    client.setInstalled(SocialApp::WeChat, true);
    client.setInstalled(SocialApp::Weibo, true);
    client.setIdentity(identifier, account);
    bool done = false;
    // Logs in at the client directly, without a page, so the details page finds the platform user
    // already there. The wait ends at whatever answer comes; whether it brought the right user
    // shows in the fields of the sign-up request.
    client.login(identifier, nullptr, [&done](const clients::SocialResponse&) { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
  }
};

TEST_F(SignUpPages, EmailPageOffersFixesAndRefusesBadInputWithoutAsking) {
  struct Row {
    const char* account;
    const char* password;
    const char* toast;   // an error toast, or
    const char* button;  // the button of the fix-up offer to press
    const char* fixed;   // and the text it leaves
  };
  const Row rows[] = {
      {"", "123456", "用户名不能为空", nullptr, nullptr},
      {"www.ann@korrin.test", "123456", nullptr, "确认修改", "ann@korrin.test"},
      {"www.12345", "123456", nullptr, "确认修改", "12345"},
      {"12345", "123456", nullptr, "确认修改", "12345@qq.com"},
      {"ann@qq.con", "123456", nullptr, "我错了", "ann@qq.com"},
      {"ann@qq.co", "123456", nullptr, "我要更正", "ann@qq.com"},
      {"ann@korrin.test", "", "密码不少于6位~", nullptr, nullptr},
      {"1234", "12345", "密码不少于6位~", nullptr, nullptr},
  };
  auto page = show<KRRegisterViewController>();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.account);
    KRToast::clearHistory();
    page->usernameField()->setText(QString::fromUtf8(row.account));
    page->passwordField()->setText(QString::fromUtf8(row.password));
    driver().tap(page->nextButton());
    if (row.toast) {
      EXPECT_EQ(toastTexts(), QStringList{QString::fromUtf8(row.toast)});
      EXPECT_EQ(topAlert(), nullptr);
      continue;
    }
    const auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("邮箱格式错误"));
    // Accepting an offer changes the field and goes no further: the user has to press Next again.
    // That is why no address check has reached the service after the whole table.
    ASSERT_TRUE(driver().tapAlertButton(QString::fromUtf8(row.button)));
    settle();
    EXPECT_EQ(page->usernameField()->text(), QString::fromUtf8(row.fixed));
    EXPECT_TRUE(toastTexts().isEmpty());
  }
  settle();
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/check_email/")).empty());
}

TEST_F(SignUpPages, EmailSignUpChecksConfirmsMaskedCreatesSignsInAndInvites) {
  const QString typed = email_.toUpper();
  const QString password = QStringLiteral("pass-word-9");
  auto page = openSignUp();
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->usernameField()->isFirstResponder());
  type(page->usernameField(), typed);
  korrintest::KeyboardDriver(window()).pressReturn();
  type(page->passwordField(), password);

  // Declined first: the page stays for editing.
  for (const QString& answer : {QStringLiteral("我要修改"), QStringLiteral("我很确定")}) {
    SCOPED_TRACE(answer.toStdString());
    driver().tap(page->nextButton());
    EXPECT_EQ(KRToast::current()->text, KRRegisterViewController::kCheckingText);
    // The question comes only after the service has accepted the address, so it has to be waited
    // for. The progress text is gone by then. The password "pass-word-9" has eleven characters and
    // appears as eleven bullets.
    ASSERT_TRUE(waitUntil([&] { return topAlert() != nullptr; }));
    const auto alert = topAlert();
    EXPECT_EQ(alert->title(), QStringLiteral("注册邮箱与密码是否正确?"));
    // The password never shows in clear.
    EXPECT_EQ(alert->message(), QStringLiteral("邮箱:%1\n密码:%2").arg(typed, QString(password.size(), QChar(0x2022))));
    EXPECT_FALSE(KRToast::current().has_value());
    ASSERT_TRUE(driver().tapAlertButton(answer));
    settle();
  }
  // The address check sends the text as typed.
  const auto checks = received(QStringLiteral("/api/v2/account/check_email/"));
  // Both passes of the loop pressed Next, and declining does not keep the first result, so the
  // address was checked twice.
  ASSERT_EQ(checks.size(), 2u);
  EXPECT_EQ(checks[0].value("email").toString(), typed);
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_check_email_back|")));
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_check_email_enter|")));

  auto detail = std::dynamic_pointer_cast<KRRegisterDetailInfoViewController>(nav_->topViewController());
  ASSERT_NE(detail, nullptr);
  // The page passes the address on as typed, in capitals. It is put into lower case later, for the
  // sign-up request, where the checks below expect email_.
  EXPECT_EQ(detail->username(), typed);
  EXPECT_EQ(detail->password(), password);

  // Gender is required.
  KRToast::clearHistory();
  driver().tap(detail->nextButton());
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("要选择一个性别哦~")});
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_register_no_gender|")));

  // The second tap has to take the selection away from the first. Gender 2 in the request then
  // also shows that the last choice counts and not the first.
  driver().tap(detail->boyButton());
  driver().tap(detail->girlButton());
  EXPECT_TRUE(detail->girlButton()->isSelected());
  EXPECT_FALSE(detail->boyButton()->isSelected());
  driver().tap(detail->nextButton());
  EXPECT_EQ(KRToast::current()->text, KRRegisterDetailInfoViewController::kSigningUpText);
  // The progress text changes from signing up to signing in once the account exists, which makes
  // it the mark for reading the sign-up request. The sign-in has not been sent at that moment.
  ASSERT_TRUE(waitUntil([&] {
    return KRToast::current() && KRToast::current()->text == KRRegisterDetailInfoViewController::kSigningInText;
  }));
  const auto signUps = received(QStringLiteral("/api/v2/account/signup/"));
  ASSERT_EQ(signUps.size(), 1u);
  EXPECT_EQ(signUps[0].value("email").toString(), email_);
  EXPECT_EQ(signUps[0].value("password").toString(), standin_test::md5(password));
  EXPECT_EQ(signUps[0].value("gender").toString(), QStringLiteral("2"));
  EXPECT_FALSE(signUps[0].contains("avatar_path"));
  // The sign-in waits a second.
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/signin/")).empty());
  advance(KRRegisterDetailInfoViewController::kSignInDelay);
  ASSERT_TRUE(reachesMain());

  const auto signIn = received(QStringLiteral("/api/v2/account/signin/"));
  ASSERT_EQ(signIn.size(), 1u);
  EXPECT_EQ(signIn[0].value("email").toString(), email_);
  EXPECT_EQ(signIn[0].value("gender").toVariant().toInt(), 2);
  const auto info = KRUserInfo::shareInfo();
  // The account was made by the sign-up and not seeded, so its ids are known only to the service.
  // They are read from its table by address, which also shows that the address was stored in lower
  // case.
  const auto lovers = couple_->database().queryOne("SELECT * FROM lovers WHERE email = ?", {email_});
  ASSERT_TRUE(lovers.has_value());
  EXPECT_EQ(info->me()->id(), lovers->value("female_id"));
  EXPECT_EQ(info->other()->id(), lovers->value("male_id"));
  EXPECT_EQ(info->lover()->id(), lovers->value("id"));
  EXPECT_TRUE(info->isValidity());
  EXPECT_TRUE(info->password().isEmpty());
  EXPECT_EQ(KRAccountSignIn::lastLoginEmail(), email_);
  // The address is confirmed by mail, as 账号未激活 says.
  const auto mail = standin::MailOutbox::latest(couple_->database(), email_, standin::MailOutbox::kActivate);
  ASSERT_TRUE(mail.has_value());
  EXPECT_TRUE(mail->body.contains(mail->link));
  EXPECT_FALSE(KRToast::current().has_value());
  for (const char* event : {"4_start_check_email|", "4_start_register_click_gender|女", "4_register_click_confirm|",
                            "4_start_register_invate|"}) {
    EXPECT_TRUE(events_.contains(QString::fromUtf8(event))) << event;
  }
}

// The check of the e-mail page is the service's: an address that cannot take an account stops there, with the
// service's words, before the confirmation and the details page.
TEST_F(SignUpPages, AnAddressThatCannotTakeAnAccountIsRefusedAtTheCheck) {
  couple_->seedCouple(email_, standin_test::md5(QStringLiteral("first-owner")));
  struct Row {
    QString account;
    QString message;
  };
  // The last row is the taken address in capitals: the check has to ignore case to refuse it. The
  // first two fail by form, one without an @ and one whose domain has no dot.
  const Row rows[] = {
      {QStringLiteral("hello"), QStringLiteral("邮箱格式不正确")},
      {QStringLiteral("ann@korrin"), QStringLiteral("邮箱格式不正确")},
      {email_.toUpper(), QStringLiteral("该邮箱已被注册")},
  };
  auto page = openSignUp();
  ASSERT_NE(page, nullptr);
  for (const auto& row : rows) {
    SCOPED_TRACE(row.account.toStdString());
    KRToast::clearHistory();
    page->usernameField()->setText(row.account);
    page->passwordField()->setText(QStringLiteral("pass-word-9"));
    driver().tap(page->nextButton());
    ASSERT_TRUE(waitUntil([&] { return toastTexts().contains(row.message); }));
    settle();
    EXPECT_EQ(topAlert(), nullptr);
    EXPECT_EQ(nav_->topViewController(), page);
    EXPECT_TRUE(events_.contains(QStringLiteral("4_start_check_email_error|")));
  }
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/signup/")).empty());
}

TEST_F(SignUpPages, TakenAddressIsRefusedWithTheServiceMessageAndNothingIsSignedIn) {
  couple_->seedCouple(email_, standin_test::md5(QStringLiteral("first-owner")));
  // Builds the details page directly and so goes past the address check, as when somebody takes
  // the address between the check and the sign-up. The refusal here comes from the sign-up request
  // itself.
  auto detail = details(email_, QStringLiteral("second-try"));
  driver().tap(detail->boyButton());
  driver().tap(detail->nextButton());
  ASSERT_TRUE(waitUntil([&] { return toastTexts().contains(QStringLiteral("该邮箱已被注册")); }));
  settle();
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/signin/")).empty());
  EXPECT_FALSE(mainIsRoot());
  EXPECT_FALSE(KRUserInfo::shareInfo()->isValidity());
  EXPECT_EQ(nav_->topViewController(), detail);
}

TEST_F(SignUpPages, AnAlbumPhotoCroppedSquareIsUploadedAndNamedInTheSignUp) {
  // Wider than high, so that the square result depends on the crop. Whatever the cropped size, the
  // avatar comes out at 300 by 300, and the request later names that size.
  savePhoto(QColor(0xCC, 0x33, 0x66), 640, 480);
  auto detail = details(email_, QStringLiteral("with-a-face"));
  driver().tap(detail->headButton());
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("图库")));
  advance(1);
  const auto picker = std::dynamic_pointer_cast<KRAssetsPickerController>(detail->presentedViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->mode(), KRAssetsPickerModeCrop);
  // The photo sits behind the grid's camera item.
  driver().tap(picker->assetsViewController()->collectionView()->cellForItemAtIndexPath(
      ui::IndexPath::indexPathForItem(1, 0)));
  advance(0.5);
  // The crop screen comes in a stack of its own, presented over the picker, so it is not found
  // among the picker's pages. Accepting there closes both layers, which the check for nothing
  // presented confirms.
  const auto cropNav = std::dynamic_pointer_cast<ui::NavigationController>(presentedOver(picker));
  ASSERT_NE(cropNav, nullptr);
  const auto crop = std::dynamic_pointer_cast<KRCameraSegueViewController>(cropNav->viewControllers().front());
  ASSERT_NE(crop, nullptr);
  EXPECT_TRUE(crop->forceQuadCrop());
  driver().tap(crop->useButton());
  ASSERT_TRUE(waitUntil([&] {
    return detail->hasSetHead();
  }));
  advance(1);
  EXPECT_EQ(detail->presentedViewController(), nullptr);
  const auto head = detail->headButton()->imageForState(ui::ControlStateNormal);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->size(), (ui::Size{300, 300}));
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_register_addhead_ok|")));
  // The page shows it, round.
  const QImage shot = driver().screenshot(tempPath("register-album-avatar.png"));
  const ui::Rect frame = detail->headButton()->frame();
  const QColor centre = at(shot, frame.origin.x + frame.size.width / 2, frame.origin.y + frame.size.height / 2);
  // Bounds and not exact values, because the picture has been cropped and scaled on its way here.
  // The source colour has red 204 and green 51, which leaves room on both sides of 170 and 90.
  EXPECT_GT(centre.red(), 170) << centre.name().toStdString();
  EXPECT_LT(centre.green(), 90) << centre.name().toStdString();

  driver().tap(detail->boyButton());
  driver().tap(detail->nextButton());
  ASSERT_TRUE(waitUntil([&] { return !received(QStringLiteral("/api/v2/account/signup/")).empty(); }));
  const auto body = received(QStringLiteral("/api/v2/account/signup/"))[0];
  const QString key = body.value("avatar_path").toString();
  ASSERT_FALSE(key.isEmpty());
  // The key in the request must name an object already in the store, so the upload has to come
  // before the sign-up. At the end the same key is looked up in the user's row, which closes the
  // chain from picture to account.
  EXPECT_TRUE(cloud_->hasObject(standin::CloudStore::kNoteBucket, key));
  EXPECT_EQ(body.value("avatar_width").toString(), QStringLiteral("300"));
  EXPECT_EQ(body.value("avatar_height").toString(), QStringLiteral("300"));
  EXPECT_EQ(body.value("avatar_host").toString(), cloud_->downloadHost(standin::CloudStore::kNoteBucket));
  EXPECT_EQ(body.value("gender").toString(), QStringLiteral("1"));
  EXPECT_TRUE(QFile::exists(*Tools::defaultHeadPathWith(email_, 1)));
  EXPECT_TRUE(events_.contains(QStringLiteral("4_register_click_head_uploadsuccess|")));
  ASSERT_TRUE(waitUntil([&] {
    return KRToast::current() && KRToast::current()->text == KRRegisterDetailInfoViewController::kSigningInText;
  }));
  advance(KRRegisterDetailInfoViewController::kSignInDelay);
  ASSERT_TRUE(reachesMain());
  const auto stored =
      couple_->database().queryOne("SELECT avatar_path FROM users WHERE id = ?", {KRUserInfo::shareInfo()->me()->id()});
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->value("avatar_path").toString(), key);
}

TEST_F(SignUpPages, TheCameraTakesASquareAvatarAndClosingItTakesNone) {
  QImage scene(400, 300, QImage::Format_RGB32);
  scene.fill(QColor(30, 160, 40));
  KRCameraDevice::setPicture(scene);
  auto detail = details(email_, QStringLiteral("camera-face"));
  // Opens the camera afresh from the avatar button on each call. Used twice, so the second part of
  // the test also proves that the camera can be opened again after it was closed without a shot.
  const auto openCamera = [&]() -> std::shared_ptr<ui::NavigationController> {
    driver().tap(detail->headButton());
    EXPECT_TRUE(driver().tapAlertButton(QStringLiteral("相机")));
    advance(1.5);  // the camera's start pulses end too
    return std::dynamic_pointer_cast<ui::NavigationController>(detail->presentedViewController());
  };

  // Closed without a shot: nothing taken, the status bar back.
  auto presented = openCamera();
  ASSERT_NE(presented, nullptr);
  EXPECT_TRUE(presented->isNavigationBarHidden());
  EXPECT_TRUE(ui::StatusBar::shared().isHidden());
  auto container = std::dynamic_pointer_cast<KRCameraContainerViewController>(presented->viewControllers().front());
  ASSERT_NE(container, nullptr);
  ASSERT_NE(container->cameraViewController(), nullptr);
  EXPECT_TRUE(container->cameraViewController()->forceQuadCrop());
  driver().tap(container->cameraViewController()->cameraView()->closeButton());
  advance(1);
  EXPECT_EQ(detail->presentedViewController(), nullptr);
  EXPECT_FALSE(ui::StatusBar::shared().isHidden());
  EXPECT_FALSE(detail->hasSetHead());

  presented = openCamera();
  ASSERT_NE(presented, nullptr);
  container = std::dynamic_pointer_cast<KRCameraContainerViewController>(presented->viewControllers().front());
  ASSERT_NE(container, nullptr);
  driver().tap(container->cameraViewController()->cameraView()->triggerButton());
  std::shared_ptr<KRCameraSegueViewController> result;
  // Taking the picture needs longer than a page change, hence the explicit limit of 30. There are
  // two waits: the result page comes first and its image may follow later, and the use button
  // makes sense only once the image is there.
  ASSERT_TRUE(runUntil([&] {
    result = std::dynamic_pointer_cast<KRCameraSegueViewController>(presented->topViewController());
    return result != nullptr;
  }, 30));
  advance(1);
  ASSERT_TRUE(runUntil([&] { return result->imageView()->image() != nullptr; }, 30));
  advance(1);
  driver().tap(result->useButton());
  ASSERT_TRUE(waitUntil([&] {
    return detail->hasSetHead();
  }));
  advance(1);
  EXPECT_EQ(detail->presentedViewController(), nullptr);
  EXPECT_FALSE(ui::StatusBar::shared().isHidden());
  const auto head = detail->headButton()->imageForState(ui::ControlStateNormal);
  ASSERT_NE(head, nullptr);
  EXPECT_EQ(head->size(), (ui::Size{300, 300}));
  const QImage& bitmap = head->cgImage();
  const QColor centre = bitmap.pixelColor(bitmap.width() / 2, bitmap.height() / 2);
  // The scene's green is 160; a bound of 120 allows for changes in processing while still telling
  // the picture from an empty one.
  EXPECT_GT(centre.green(), 120) << centre.name().toStdString();
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_register_addhead_ok|")));
}

TEST_F(SignUpPages, WithoutACameraTheCameraChoiceSaysSo) {
  KRImagePickerViewController::setCameraAvailable(false);
  auto detail = details(email_, QStringLiteral("no-camera"));
  driver().tap(detail->headButton());
  // The camera stays among the choices even without a device; the page answers only when it is
  // chosen. The switch set above is process-wide and is put back in TearDown.
  ASSERT_EQ(ui::ActionSheet::visibleSheets().size(), 1u);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("相机")));
  advance(1);
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->title(), QStringLiteral("提示"));
  EXPECT_EQ(topAlert()->message(), QStringLiteral("设备不支持相机！"));
  EXPECT_EQ(detail->presentedViewController(), nullptr);
  EXPECT_FALSE(detail->hasSetHead());
}

TEST_F(SignUpPages, SocialSignUpSendsThePlatformUserThenSignsInWithTheSameFields) {
  struct Row {
    QString identifier;
    int code;
    bool girl;
    bool picture;
    QString event;
  };
  const Row rows[] = {{QStringLiteral("qq"), 2, true, true, QStringLiteral("4_reg_with_qq|")},
                      {QStringLiteral("sina"), 1, false, false, QStringLiteral("4_reg_with_weibo|")}};
  const QString iconKey = QStringLiteral("icon-") + email_;
  cloud_->putObject(standin::CloudStore::kNoteBucket, iconKey, photo({100, 100})->jpegData(0.9),
                    QStringLiteral("image/jpeg"));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.identifier.toStdString());
    // Clears the requests of the row before, so that the first entry and the counts of one below
    // belong to this row.
    couple_->service().clearCalls();
    const QString usid = QStringLiteral("p%1-%2").arg(row.code).arg(email_);
    const QString icon =
        row.picture
            ? QStringLiteral("http://%1/%2").arg(cloud_->downloadHost(standin::CloudStore::kNoteBucket), iconKey)
            : QString();
    signedInOnPlatform(row.identifier, {usid, QStringLiteral("小安"), QStringLiteral("platform-token"), icon});
    auto detail = details(QString(), QString(), row.code);
    if (row.picture) {
      // The page fetches the platform's picture by itself. Pressing Next before it has arrived
      // could send the sign-up without an avatar and fail the check on avatar_path.
      ASSERT_TRUE(waitUntil([&] { return detail->hasSetHead(); }));
    }
    driver().tap(row.girl ? detail->girlButton() : detail->boyButton());
    driver().tap(detail->nextButton());
    ASSERT_TRUE(waitUntil([&] { return !received(QStringLiteral("/api/v2/account/thirdaccount/signup/")).empty(); }));
    const auto body = received(QStringLiteral("/api/v2/account/thirdaccount/signup/"))[0];
    EXPECT_EQ(body.value("uid").toString(), usid);
    EXPECT_EQ(body.value("platform").toVariant().toInt(), row.code);
    EXPECT_EQ(body.value("third_token").toString(), QStringLiteral("platform-token"));
    EXPECT_EQ(body.value("nickname").toString(), QStringLiteral("小安"));
    EXPECT_EQ(body.value("gender").toString(), row.girl ? QStringLiteral("2") : QStringLiteral("1"));
    EXPECT_EQ(body.value("ukey").toString(), KRSocialPlatform::ukey(usid, row.code));
    EXPECT_EQ(body.contains("avatar_path"), row.picture);
    ASSERT_TRUE(waitUntil([&] {
      return KRToast::current() && KRToast::current()->text == KRRegisterDetailInfoViewController::kSigningInText;
    }));
    advance(KRRegisterDetailInfoViewController::kSignInDelay);
    ASSERT_TRUE(reachesMain());
    const auto signIn = received(QStringLiteral("/api/v2/account/signin/"));
    ASSERT_EQ(signIn.size(), 1u);
    EXPECT_EQ(signIn[0].value("grant_type").toString(), QStringLiteral("thirdlogin"));
    EXPECT_EQ(signIn[0].value("ukey").toString(), body.value("ukey").toString());
    EXPECT_FALSE(signIn[0].contains("avatar_path"));
    const auto info = KRUserInfo::shareInfo();
    EXPECT_EQ(info->me()->gender().toInt(), row.girl ? 2 : 1);
    EXPECT_TRUE(info->isValidity());
    EXPECT_TRUE(info->me()->email().isUndefined());
    EXPECT_TRUE(events_.contains(row.event));
    EXPECT_TRUE(storedLoginEmail().isEmpty());
    // The profile that follows carries the platform user's name, no address and so nothing to activate.
    ASSERT_TRUE(waitUntil([&] { return info->me()->nickname().toString() == QStringLiteral("小安"); }));
    EXPECT_TRUE(info->email().isEmpty());
    EXPECT_TRUE(KRSettingViewController::accountActivated());
    // Only the Weibo sign-up follows the official account, and once followed it posts the recommendation.
    if (row.code == 1) {
      // Waiting for the share is enough for both checks, as the post comes after the follow. For
      // the other platform there is nothing to wait for, so a second passes before the lists are
      // required to be empty.
      ASSERT_TRUE(waitUntil([] { return !socialRequests(clients::SocialOperation::Share).empty(); }));
      const auto follows = socialRequests(clients::SocialOperation::Follow);
      ASSERT_EQ(follows.size(), 1u);
      EXPECT_EQ(follows[0].followUsid, officialWeibo());
      const auto shares = socialRequests(clients::SocialOperation::Share);
      ASSERT_EQ(shares.size(), 1u);
      EXPECT_EQ(shares[0].platform, QStringLiteral("sina"));
      EXPECT_EQ(shares[0].text, KROfficialWeibo::recommendationText());
      EXPECT_TRUE(shares[0].text.endsWith(QLatin1Char(' ') + KRInvitation::downloadPageURL()));
      EXPECT_EQ(shares[0].imageURL, KROfficialWeibo::recommendationImageURL());
      EXPECT_TRUE(shares[0].imageURL.endsWith(QStringLiteral("/share_weibo.jpg")));
      // The picture goes as an address and not as image data, and the post is sent without showing
      // a sheet to the user.
      EXPECT_FALSE(shares[0].hasImage);
      EXPECT_FALSE(shares[0].presented);
    } else {
      advance(1);
      EXPECT_TRUE(socialRequests(clients::SocialOperation::Follow).empty());
      EXPECT_TRUE(socialRequests(clients::SocialOperation::Share).empty());
    }
    signOut();
  }
}

TEST_F(SignUpPages, SocialSignUpWithoutThePlatformUserStopsWithAToast) {
  // Tag 3 asks for a WeChat sign-up, but nobody has logged in at the social client, so the page
  // has no user to send. It has to notice this before it asks the service, as the last check
  // shows.
  auto detail = details(QString(), QString(), 3);
  driver().tap(detail->boyButton());
  driver().tap(detail->nextButton());
  ASSERT_TRUE(waitUntil([&] { return toastTexts().contains(QStringLiteral("第三方账号登录失败")); }));
  settle();
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/thirdaccount/signup/")).empty());
}

TEST_F(SignUpPages, BackLeavesByTheWayInAndTheAgreementOpensOverEitherWayInWithAWayBack) {
  ConfigurationScope configuration;
  configuration.set(QStringLiteral("account"),
                    {{QStringLiteral("static_web_host"), QStringLiteral("static.korrin.test")}});
  // Opens the agreement from the page, checks the browser has a bar with its way back, and takes it.
  const auto agreementAndBack = [this](const std::shared_ptr<KRRegisterViewController>& page) {
    driver().tap(page->protocolLabel());
    settle();
    browserWithWayBack(page, QStringLiteral("http://static.korrin.test/protocal.html"));
    EXPECT_EQ(page->navigationController()->topViewController(), page);
  };
  // Start page 2.
  auto page = openSignUp();
  ASSERT_NE(page, nullptr);
  agreementAndBack(page);
  // The link recorder saw nothing, so the page opens the agreement itself and does not hand it to
  // the link routing, which would only have been recorded here.
  EXPECT_TRUE(links().isEmpty());
  driver().tap(page->backButton());
  settle();
  EXPECT_EQ(shownPage(), welcome());
  EXPECT_TRUE(events_.contains(QStringLiteral("4_start_register_back_to_welcome|")));
  // Pushed from the log-in page.
  driver().tap(welcome()->loginButton());
  settle();
  const auto login = std::dynamic_pointer_cast<KRLoginViewController>(shownPage());
  ASSERT_NE(login, nullptr);
  driver().tap(login->registerButton());
  settle();
  // Pushed over the log-in page, so it is the top of the stack while shownPage() still gives the
  // log-in page. The same helper then runs on it, because the agreement must work from either
  // place.
  page = std::dynamic_pointer_cast<KRRegisterViewController>(shownNav()->topViewController());
  ASSERT_NE(page, nullptr);
  agreementAndBack(page);
}

TEST_F(SignUpPages, SignUpPagesDrawTheirPanelAndButtons) {
  auto page = show<KRRegisterViewController>();
  QImage shot = driver().screenshot(tempPath("register.png"));
  const ui::Rect panel = page->usernameField()->superview()->frame();
  EXPECT_EQ(at(shot, panel.maxX() - 4, panel.origin.y + 4), QColor(0x5D, 0xD2, 0xFF));
  const ui::Rect next = page->nextButton()->frame();
  EXPECT_EQ(at(shot, next.origin.x + 20, next.origin.y + 4), QColor(Qt::white));
  EXPECT_EQ(at(shot, next.origin.x + 1, next.origin.y + 1), QColor(0xF2, 0xF2, 0xF2));

  auto detail = std::make_shared<KRRegisterDetailInfoViewController>();
  nav_->pushViewController(detail, false);
  settle();
  // Hands the picture over as the picker would, without opening one; this test is about drawing
  // alone.
  detail->didPickAvatar(photo({50, 50}));
  settle();
  shot = driver().screenshot(tempPath("register-details.png"));
  const ui::Rect head = detail->headButton()->frame();
  EXPECT_EQ(at(shot, head.origin.x + head.size.width / 2, head.origin.y + head.size.height / 2),
            QColor(0xCC, 0x33, 0x66));
  // The avatar is round: its corner shows the page.
  EXPECT_EQ(at(shot, head.origin.x + 2, head.origin.y + 2), QColor(0xF2, 0xF2, 0xF2));
}

}  // namespace

namespace {

TEST_F(StartPages, ServiceRefusesMalformedSignUpsAndUnknownPlatformUsers) {
  // A well-formed check value for uid "nobody" on platform 2. The platform row uses it so that the
  // platform number 7, and not the form of the value, is what gets refused; the last row uses it
  // with its own uid, so that only the couple is lacking.
  const QString goodKey = KRSocialPlatform::ukey(QStringLiteral("nobody"), 2);
  struct Row {
    const char* name;
    std::shared_ptr<KRHttpApi> api;
    long long code;
  };
  couple_->seedCouple(QStringLiteral("owned@korrin.test"), standin_test::md5("x"));
  // The requests go straight to the API, past the checks the pages make, so the service's own
  // rules are tested. Addresses count as taken whatever their case: Owned@ and OWNED@ both meet
  // the seeded owned@.
  const Row rows[] = {
      {"an address no mail reaches",
       KRHttpApi::apiSignUpWithData({{"email", "hello"}, {"password", standin_test::md5("x")}, {"gender", "1"}}),
       standin::CoupleService::kRetBadParameter},
      {"an address without its domain",
       KRHttpApi::apiSignUpWithData({{"email", "abc@"}, {"password", standin_test::md5("x")}, {"gender", "1"}}),
       standin::CoupleService::kRetBadParameter},
      {"an address in use, in other letters",
       KRHttpApi::apiSignUpWithData({{"email", "Owned@korrin.test"}, {"password", standin_test::md5("x")}, {"gender", "1"}}),
       standin::CoupleService::kRetEmailTaken},
      {"the check of an address no mail reaches", KRHttpApi::apiCheckEmail({{"email", "abc@"}}),
       standin::CoupleService::kRetBadParameter},
      {"the check of an address in use", KRHttpApi::apiCheckEmail({{"email", "OWNED@korrin.test"}}),
       standin::CoupleService::kRetEmailTaken},
      {"gender outside 1 and 2",
       KRHttpApi::apiSignUpWithData({{"email", email_}, {"password", standin_test::md5("x")}, {"gender", "3"}}),
       standin::CoupleService::kRetBadParameter},
      {"check value of the wrong form",
       KRHttpApi::apiSignUpWithThirdAccount({{"uid", "u1"}, {"platform", 2}, {"ukey", "XYZ"}, {"gender", "1"}}),
       standin::CoupleService::kRetBadParameter},
      {"platform outside the three",
       KRHttpApi::apiSignUpWithThirdAccount({{"uid", "u1"}, {"platform", 7}, {"ukey", goodKey}, {"gender", "1"}}),
       standin::CoupleService::kRetBadParameter},
      {"sign-in with a short check value",
       KRHttpApi::apiAuthWithThirdAccount({{"uid", "nobody"}, {"platform", 2}, {"ukey", "abc"}}),
       standin::CoupleService::kRetBadParameter},
      {"platform user without a couple",
       KRHttpApi::apiAuthWithThirdAccount({{"uid", "nobody"}, {"platform", 2}, {"ukey", goodKey}}), 40010},
  };
  const auto couples = [this] {
    return couple_->database().queryOne("SELECT COUNT(*) AS n FROM lovers")->value("n").toInteger();
  };
  const qint64 before = couples();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::optional<fnd::Error> failure;
    // The success handler does nothing, so a request that is accepted by mistake leaves failure
    // empty and the wait below fails. Setting handled tells the client that the error has been
    // dealt with here.
    row.api->requestWithSuccess([](const QJsonValue&) {},
                                [&failure](const fnd::Error& error, const std::optional<QJsonValue>&, bool* handled) {
                                  *handled = true;
                                  failure = error;
                                });
    ASSERT_TRUE(waitUntil([&] { return failure.has_value(); }));
    EXPECT_EQ(failure->code, row.code);
    EXPECT_EQ(failure->userInfo.value(fnd::kStringEncodingErrorKey).toInt(), 400);
  }
  // The number of couples is the same as before the rows, so no refused sign-up left a half-made
  // account behind.
  EXPECT_EQ(couples(), before);
}

}  // namespace

namespace {

TEST_F(StartPages, OnSmallScreensTheTitleMakesRoomWhileTyping) {
  for (const double height : {480.0, 667.0}) {
    SCOPED_TRACE(height);
    // The screen is sized before the page is made, so that the page lays itself out for it. The
    // two heights lie on either side of the rule: at 480 the title and the back button fade to 0
    // while typing, at 667 they stay at 1.
    ui::Screen::mainScreen().configure({320, height}, 2);
    auto page = show<KRRegisterViewController>();
    ASSERT_TRUE(page->usernameField()->isFirstResponder());
    const double typingAlpha = height <= 480 ? 0 : 1;
    EXPECT_EQ(page->titleLabel()->alpha(), typingAlpha);
    EXPECT_EQ(page->backButton()->alpha(), typingAlpha);
    driver().tapAt({160, 85});  // above the fields, clear of the keyboard
    settle();
    EXPECT_FALSE(page->usernameField()->isFirstResponder());
    EXPECT_EQ(page->titleLabel()->alpha(), 1);
    EXPECT_EQ(page->backButton()->alpha(), 1);
  }
  // The main screen is shared by the process and is not among the things TearDown puts back, so
  // this test returns it to its usual size itself.
  ui::Screen::mainScreen().reset();
}

}  // namespace

namespace {

TEST_F(SignUpPages, FailedAvatarUploadCreatesNoAccountAndLetsTheUserTryAgain) {
  cloud_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 503, 0, QStringLiteral("busy")));
  auto detail = details(email_, QStringLiteral("upload-fails"));
  // Without a picture there would be nothing to upload and the fault would not be met. It is given
  // to the page directly, as the way through the picker has its own test.
  detail->didPickAvatar(photo({120, 120}));
  driver().tap(detail->girlButton());
  driver().tap(detail->nextButton());
  // The progress display is of the kind Status, so this waits until it has gone or been replaced
  // by a message, whichever comes. The upload runs before the sign-up, and its failure must stop
  // the chain there.
  ASSERT_TRUE(waitUntil([&] { return !KRToast::current() || KRToast::current()->kind != KRToast::Kind::Status; }));
  settle();
  EXPECT_TRUE(received(QStringLiteral("/api/v2/account/signup/")).empty());
  EXPECT_EQ(nav_->topViewController(), detail);
  // Next again, with the store back: the account is made.
  driver().tap(detail->nextButton());
  // Next is pressed on the same page without choosing picture or gender again, so both must have
  // survived the failure. One sign-up request in all shows that the first attempt sent none.
  ASSERT_TRUE(waitUntil([&] {
    return KRToast::current() && KRToast::current()->text == KRRegisterDetailInfoViewController::kSigningInText;
  }));
  EXPECT_EQ(received(QStringLiteral("/api/v2/account/signup/")).size(), 1u);
}

}  // namespace
