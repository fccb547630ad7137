/*
 * Drives the account forms for password change, reset, activation, e-mail change and completing a
 * social account as a user would, against a local couple service. A test pushes or presents a form
 * over a root page, types and taps, then waits until a toast or the navigation stack shows the
 * outcome. It then looks behind the screen: at the calls the service recorded, its database and
 * mail outbox, and the shared user info and defaults. Because replies arrive while the virtual
 * clock runs, outcomes are awaited and not read straight after a tap. Further tests sample
 * screenshot pixels, and the last one checks the address mending without any screen.
 */
#include "tests/Classes/account/AccountScreenFixture.h"
#include "tests/Classes/account/ConfigurationScope.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include "Classes/account/KRAccountActivateViewController.h"
#include "Classes/account/KRAccountInfoCompletionViewController.h"
#include "Classes/account/KRAccountInfoViewController.h"
#include "Classes/account/KRChangeEmailViewController.h"
#include "Classes/account/KRChangePasswordViewController.h"
#include "Classes/account/KREmailFixup.h"
#include "Classes/account/KRForgetPasswordViewController.h"
#include "Classes/account/KRRegisterInviteViewController.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Views/Screen.h"
#include "standin/couple/MailOutbox.h"

namespace {

using standin::MailOutbox;

class RootPage : public KRSecondViewController {};

// The account maintenance forms pushed over a root page, typed into through the keyboard.
class MaintenanceScreens : public AccountScreens {
 protected:
  // The base SetUp comes first because it creates window_, which the keyboard driver and the
  // navigation stack need.
  void SetUp() override {
    AccountScreens::SetUp();
    keyboard_ = std::make_unique<korrintest::KeyboardDriver>(window_);
    root_ = std::make_shared<RootPage>();
    nav_ = KRNavManager::shareInstance()->createNavControllerWithRootController(root_);
    window_->setRootViewController(nav_);
    settle();
  }
  void TearDown() override {
    // The keyboard driver goes before the base drops the window it was made with.
    keyboard_.reset();
    AccountScreens::TearDown();
  }

  // The seconds pass on the virtual clock, the service's replies taken as they come.
  void settle(double seconds = 1.0) {
    // This version hides the base class's settle() by name, which merely advances the clock. The
    // inherited mount() still calls the base one.
    const double until = fnd::Clock::now() + seconds;
    EXPECT_TRUE(waitUntil([&] { return fnd::Clock::now() >= until; }));
  }

  // Pushes without animation and lets a second pass, so the page has appeared and taken its first
  // responder by the time this returns.
  void push(const ui::ViewController::Ptr& screen) {
    nav_->pushViewController(screen, false);
    settle();
  }
  // The screen as the root of a navigation controller of its own, presented over the root page.
  std::shared_ptr<ui::NavigationController> present(const ui::ViewController::Ptr& screen) {
    auto presented = KRNavManager::shareInstance()->createNavControllerWithRootController(screen);
    // Presenting from nav_ is what lets tests watch nav_->presentedViewController() to see the
    // form close.
    nav_->presentViewController(presented, false);
    settle();
    return presented;
  }

  // Goes through a real tap and key presses, unlike setText(). A failed assertion leaves this
  // helper but not the calling test.
  void typeInto(const std::shared_ptr<ui::TextField>& field, const QString& text) {
    driver_->tap(field);
    settle(0.3);
    ASSERT_TRUE(field->isFirstResponder());
    keyboard_->type(text);
  }

  // Counts recorded requests whose path matches exactly, so the trailing slash matters. Zero shows
  // that a form stopped the input itself.
  [[nodiscard]] int callsTo(const QString& path) const {
    int n = 0;
    for (const auto& c : standin_->service().calls()) n += c.path == path ? 1 : 0;
    return n;
  }
  // Reads the history and not the screen, so a toast that has already faded still answers. Empty
  // when none was shown.
  [[nodiscard]] QString lastToast() const {
    const auto shown = KRToast::history();
    return shown.isEmpty() ? QString() : shown.back().text;
  }
  // Reads the stored hash directly. The couple's row must exist, as the result is dereferenced
  // without a check.
  [[nodiscard]] QString storedPassword() {
    return standin_->database()
        .queryOne("SELECT password FROM lovers WHERE id = ?", {couple_.loversId})
        ->value("password")
        .toString();
  }
  // Marks the account as activated in the database, which spares the test from following the
  // mailed link.
  void activate() { standin_->database().change("UPDATE lovers SET activated = 1 WHERE id = ?", {couple_.loversId}); }

  // Takes screen points and reads the picture at two pixels per point, so (200, 104) reads pixel
  // (400, 208), and a half point reaches an odd pixel row.
  QColor pixel(const QImage& shot, double x, double y) const {
    return shot.pixelColor(static_cast<int>(x * 2), static_cast<int>(y * 2));
  }

  std::unique_ptr<korrintest::KeyboardDriver> keyboard_;
  // Tests compare the top controller with this page to tell that a form has closed itself.
  std::shared_ptr<RootPage> root_;
};

// ---- Password change ----

class ChangePassword : public MaintenanceScreens {
 protected:
  void SetUp() override {
    MaintenanceScreens::SetUp();
    page_ = std::make_shared<KRChangePasswordViewController>();
    push(page_);
  }
  // The bar button item is not a view, so the tap goes to its custom view. Passing false returns
  // at once, which lets a test tap again before any reply.
  void tapConfirm(bool wait = true) {
    driver_->tap(page_->navigationItem()->rightBarButtonItem()->customView());
    if (wait) settle(0.3);
  }
  std::shared_ptr<KRChangePasswordViewController> page_;
};

TEST_F(ChangePassword, FormRefusesBadInputWithItsMessageAndSendsNothing) {
  struct Case {
    QString old;
    QString fresh;
    QString confirm;
    QString message;
  };
  const QString twenty(20, QLatin1Char('a'));
  const QString twentyOne(21, QLatin1Char('b'));
  // The rows follow the form's rules one by one: an empty field, differing new passwords, a new
  // password equal to the old, then the length. Five and 21 characters sit just outside the
  // allowed 6 to 20.
  const Case cases[] = {
      {"", "abcdef", "abcdef", "还没填完!"},
      {"oldpass", "", "abcdef", "还没填完!"},
      {"oldpass", "abcdef", "", "还没填完!"},
      {"oldpass", "abcdef", "abcdeg", "两次新密码不一致!"},
      {"samepass", "samepass", "samepass", "新密码和旧密码一样!"},
      {"oldpass", "abcde", "abcde", "新密码长度应在6到20位之间!"},
      {"oldpass", twentyOne, twentyOne, "新密码长度应在6到20位之间!"},
  };
  // One page serves all rows, so the three fields are overwritten each time.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString() + " / " + c.fresh.toStdString());
    page_->oldPSWField()->setText(c.old);
    page_->PSWField()->setText(c.fresh);
    page_->confirmPSWField()->setText(c.confirm);
    tapConfirm();
    EXPECT_EQ(lastToast(), c.message);
    // A refused form must stay usable: the busy flag is for a request under way.
    EXPECT_FALSE(page_->isBusying());
  }
  // Counted after the loop, so it covers all seven rows together.
  EXPECT_EQ(callsTo("/api/v2/account/change_password/"), 0);
  // The fields hide what is typed.
  for (const auto& field : {page_->oldPSWField(), page_->PSWField(), page_->confirmPSWField()}) {
    EXPECT_TRUE(field->isSecureTextEntry());
  }
  (void)twenty;
}

TEST_F(ChangePassword, TypedChangeSendsOneRequestKeepsTheNewTokensAndReturns) {
  EXPECT_TRUE(page_->oldPSWField()->isFirstResponder());  // takes the keyboard on appearing
  // Kept from before the change, because the service is expected to issue a new token along with
  // the new password.
  const QString oldToken = KRUserInfo::shareInfo()->access_token();
  // An old password of one character passes the form; the service decides. Return moves field to field.
  standin_->database().change("UPDATE lovers SET password = ? WHERE id = ?",
                              {standin_test::md5("x"), couple_.loversId});
  keyboard_->type("x");
  keyboard_->pressReturn();
  EXPECT_TRUE(page_->PSWField()->isFirstResponder());
  // Twenty characters is the longest new password the form takes.
  const QString fresh(20, QLatin1Char('n'));
  keyboard_->type(fresh);
  // Return moves on to the confirmation field, so the next text lands there without a tap.
  keyboard_->pressReturn();
  keyboard_->type(fresh);
  tapConfirm(false);
  tapConfirm(false);  // a second tap before the reply changes nothing
  // The page closes itself on success, which makes the root page the sign that the reply was
  // handled.
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root_; }));
  EXPECT_EQ(callsTo("/api/v2/account/change_password/"), 1);
  const auto sent = standin_->service().calls();
  EXPECT_EQ(storedPassword(), standin_test::md5(fresh));
  const auto info = KRUserInfo::shareInfo();
  EXPECT_NE(info->access_token(), oldToken);
  EXPECT_FALSE(info->refresh_token().isEmpty());
  // A separate object loads the archive from disk, proving that the new token was saved and not
  // just held in memory.
  KRUserInfo restored;
  ASSERT_TRUE(restored.unarchiveFromDisk());
  EXPECT_EQ(restored.access_token(), info->access_token());
  EXPECT_TRUE(events_.contains("4_person_change_password|"));
  EXPECT_FALSE(page_->isBusying());
  // No password or its hash reaches the log.
  for (const QString& line : logLines_) {
    // Checks each log line for the hash of the new password.
    EXPECT_FALSE(line.contains(standin_test::md5(fresh))) << line.toStdString();
  }
}

TEST_F(ChangePassword, WrongOldPasswordShowsTheServicesMessageAndKeepsTheTokens) {
  const QString oldToken = KRUserInfo::shareInfo()->access_token();
  page_->oldPSWField()->setText("not-it");
  page_->PSWField()->setText("abcdef");
  page_->confirmPSWField()->setText("abcdef");
  // The input satisfies the form's own rules, so the refusal has to come from the service.
  tapConfirm();
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("原密码错误"); }))
      << toastTexts().join('|').toStdString();
  EXPECT_FALSE(page_->isBusying());
  // After a refusal the user stays on the form and remains signed in with the old token.
  EXPECT_EQ(nav_->topViewController(), page_);
  EXPECT_EQ(KRUserInfo::shareInfo()->access_token(), oldToken);
}

// ---- Password reset ----

TEST_F(MaintenanceScreens, ResetFromTheAccountPageMailsALinkAndReturns) {
  // The address handed to the factory fills the field, so a signed-in user can submit at once.
  auto page = KRForgetPasswordViewController::initFromEmail(email_);
  push(page);
  EXPECT_EQ(page->usernameField()->text(), email_);
  EXPECT_TRUE(page->usernameField()->isFirstResponder());

  // Not yet activated: the service refuses, the page stays.
  driver_->tap(page->doneButton());
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("该邮箱尚未激活，无法找回密码"); }));
  EXPECT_EQ(nav_->topViewController(), page);

  // The same page is used again after the refusal, which also shows that a failed attempt does not
  // block the next one.
  activate();
  driver_->tap(page->doneButton());
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root_; }));
  // The progress toast is looked up among all shown texts, because the success toast has replaced
  // it as the latest.
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("发送中...")));
  EXPECT_EQ(lastToast(), QStringLiteral("重置链接已经飞到你的邮箱啦"));
  EXPECT_TRUE(MailOutbox::latest(standin_->database(), email_, MailOutbox::kResetPassword).has_value());
}

TEST_F(MaintenanceScreens, ResetFromTheLogInScreenShowsWhatWasTypedEvenEmptyAndClosesAfterSending) {
  // No address is passed, as from the log-in screen, and the field must then be empty and not
  // filled from elsewhere.
  auto page = KRForgetPasswordViewController::initFromEmail(QString());
  present(page);
  EXPECT_TRUE(page->usernameField()->text().isEmpty());
  driver_->tap(page->doneButton());
  settle(0.3);
  EXPECT_EQ(lastToast(), QStringLiteral("输入邮箱!"));
  // An empty address is caught by the form, so nothing has been sent yet; the count of 1 further
  // down is the typed submission alone.
  EXPECT_EQ(callsTo("/api/v2/account/send_forget_email/"), 0);

  activate();
  typeInto(page->usernameField(), email_);
  keyboard_->pressReturn();  // return submits
  // This page was presented, not pushed, so it has to close by being dismissed.
  ASSERT_TRUE(waitUntil([&] { return nav_->presentedViewController() == nullptr; }));
  EXPECT_EQ(callsTo("/api/v2/account/send_forget_email/"), 1);
}

TEST_F(MaintenanceScreens, PasswordPagesDrawTheirWhiteBoxesOnTheMainBackground) {
  auto change = std::make_shared<KRChangePasswordViewController>();
  push(change);
  const QImage shot = driver_->screenshot(QStringLiteral("%1/change-password.png").arg(sandboxRoot()));
  // The mask removes the alpha byte that QColor::rgb() includes: 0xFFFFFFFF becomes 0xFFFFFF.
  EXPECT_EQ(pixel(shot, 200, 64 + 15 + 25).rgb() & 0xFFFFFF, 0xFFFFFFu);  // inside the box
  EXPECT_EQ(pixel(shot, 200, 64 + 15 + 48).rgb() & 0xFFFFFF, 0xE6E6E6u);  // the line under the old password
  EXPECT_EQ(pixel(shot, 200, 64 + 250).rgb() & 0xFFFFFF, 0xF2F2F2u);      // below it, the screen's background

  auto reset = KRForgetPasswordViewController::initFromEmail(email_);
  push(reset);
  const QImage resetShot = driver_->screenshot(QStringLiteral("%1/forget-password.png").arg(sandboxRoot()));
  // The two samples tell the page's background from its box; the x of the second is chosen to miss
  // the text in the field.
  EXPECT_EQ(pixel(resetShot, 300, 84 + 50).rgb() & 0xFFFFFF, 0xF2F2F2u);  // between the box and the button
  EXPECT_EQ(pixel(resetShot, 200, 84 + 3).rgb() & 0xFFFFFF, 0xFFFFFFu);   // the box, right of the typed address
}

// ---- E-mail activation and change ----

TEST_F(MaintenanceScreens, ActivationPageResendsTheMailAndLeadsToTheChange) {
  auto page = std::make_shared<KRAccountActivateViewController>();
  push(page);
  EXPECT_EQ(page->title(), QStringLiteral("账号未激活"));
  // The label names the address, so the user can see where the mail went.
  EXPECT_TRUE(page->stateLabel()->text().contains(email_));

  driver_->tap(page->sendButton());
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("邮件发送成功"); }));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("正在发送")));
  EXPECT_TRUE(events_.contains("4_activate_email_send|"));
  // The toast alone would not prove delivery, so the outbox is checked for an activation mail to
  // this address.
  const auto mail = MailOutbox::latest(standin_->database(), email_, MailOutbox::kActivate);
  ASSERT_TRUE(mail.has_value());

  // Once the link was followed the service refuses another mail, with its own message.
  standin_->database().change("UPDATE lovers SET activated = 1 WHERE id = ?", {couple_.loversId});
  // The page still offers the button although the account is now activated, so the second tap
  // reaches the service and shows its refusal.
  driver_->tap(page->sendButton());
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("该邮箱已激活"); }));

  driver_->tap(page->changeButton());
  ASSERT_TRUE(waitUntil(
      [&] { return std::dynamic_pointer_cast<KRChangeEmailViewController>(nav_->topViewController()) != nullptr; }));
}

class ChangeEmail : public MaintenanceScreens {
 protected:
  void SetUp() override {
    MaintenanceScreens::SetUp();
    // The activation page lies beneath the form, as when a user comes from there. Returning to the
    // root after success therefore means leaving two pages.
    push(std::make_shared<KRAccountActivateViewController>());
    page_ = std::make_shared<KRChangeEmailViewController>();
    push(page_);
  }
  // Sets the fields directly, without focus or keyboard; tests that care about typing use
  // typeInto().
  void fill(const QString& email, const QString& password) {
    page_->emailField()->setText(email);
    page_->passwordField()->setText(password);
  }
  void tapDone() {
    driver_->tap(page_->doneButton());
    settle(0.3);
  }
  std::shared_ptr<KRChangeEmailViewController> page_;
};

TEST_F(ChangeEmail, FormRefusesBadInputAndOffersToMendSuspiciousAddresses) {
  struct Case {
    QString email;
    QString password;
    QString message;
  };
  // The address is checked before the password. A missing password gets the same length message as
  // one of five characters.
  const Case cases[] = {
      {"", "secret1", "新邮箱不能为空"},
      {"new@korrin.test", "", "新密码长度应在6到20位之间!"},
      {"new@korrin.test", "12345", "新密码长度应在6到20位之间!"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email.toStdString() + "/" + c.password.toStdString());
    fill(c.email, c.password);
    tapDone();
    EXPECT_EQ(lastToast(), c.message);
  }
  struct Fix {
    QString typed;
    QString mended;
    QString button;
  };
  const Fix fixes[] = {
      {"www.new@korrin.test", "new@korrin.test", "确认修改"},
      {"12345678", "12345678@qq.com", "确认修改"},
      {"new@qq.con", "new@qq.com", "我错了"},
      {"new@qq.cmo", "new@qq.com", "我要更正"},
  };
  for (const Fix& f : fixes) {
    SCOPED_TRACE(f.typed.toStdString());
    fill(f.typed, "secret1");
    tapDone();
    // Exactly one alert may be open; one left over from the previous row would stop the test here.
    ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    EXPECT_EQ(ui::AlertView::visibleAlerts().front()->title(), QStringLiteral("邮箱格式错误"));
    ASSERT_TRUE(driver_->tapAlertButton(f.button));
    settle(0.3);
    // Accepting the offer rewrites the field but does not submit, which is why the call count
    // below is still 0.
    EXPECT_EQ(page_->emailField()->text(), f.mended);
  }
  EXPECT_EQ(callsTo("/api/v2/account/change_email/"), 0);

  // A current password longer than 20 characters is the account's own and goes to the service.
  fill("new@korrin.test", QString(21, QLatin1Char('p')));
  tapDone();
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("密码错误"); }));
  // The count rises to 1 because this attempt passed the form and was turned down by the service.
  EXPECT_EQ(callsTo("/api/v2/account/change_email/"), 1);
  EXPECT_EQ(nav_->topViewController(), page_);
}

TEST_F(ChangeEmail, ChangeUpdatesBothPartnersTellsTheSettingsAndReturnsToTheRoot) {
  int settingsPosts = 0;
  // Counts the posts instead of noting that one came, so that a doubled notification fails too.
  fnd::NotificationCenter::defaultCenter().addObserver(kKRRefreshSettingsNotification,
                                                       [&](const fnd::Notification&) { ++settingsPosts; });
  // Stored here to show below that changing the e-mail leaves the remembered log-in address as it
  // was.
  fnd::UserDefaults::standardUserDefaults()->setString(email_, QStringLiteral("lastLoginEmail"));
  // The service keeps the password's MD5; the typed one goes as its hash.
  standin_->database().change("UPDATE lovers SET password = ? WHERE id = ?",
                              {standin_test::md5("secret1"), couple_.loversId});
  // Derived from this couple's own address, so it is new to the service.
  const QString fresh = QStringLiteral("moved-%1").arg(email_);
  typeInto(page_->emailField(), fresh);
  typeInto(page_->passwordField(), "secret1");
  tapDone();
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == root_; }));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("修改中...")));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("修改成功")));
  const auto info = KRUserInfo::shareInfo();
  // The couple shares one account, so both partners' records must show the new address.
  EXPECT_EQ(info->me()->email().toString(), fresh);
  EXPECT_EQ(info->other()->email().toString(), fresh);
  EXPECT_EQ(fnd::UserDefaults::standardUserDefaults()->stringForKey("lastLoginEmail").value_or(QString()), email_);
  EXPECT_EQ(settingsPosts, 1);
  // The event name has to match the logged text letter by letter, including its spelling.
  EXPECT_TRUE(events_.contains("4_settigns_email_changed|"));
  // The notice is looked up under the new address, not the old one.
  EXPECT_TRUE(MailOutbox::latest(standin_->database(), fresh, MailOutbox::kEmailChanged).has_value());
}

TEST_F(MaintenanceScreens, ChangePageMovesUpForTheKeyboardOnlyOnShortScreens) {
  // 480 is the tallest screen that shifts, by 15 points upwards; at 568 the page stays at 0.
  for (const double height : {480.0, 568.0}) {
    SCOPED_TRACE(height);
    // The screen size is set before the page is created, so that the page is built for it.
    ui::Screen::mainScreen().configure({320, height}, 2);
    auto page = std::make_shared<KRChangeEmailViewController>();
    push(page);
    driver_->tap(page->emailField());
    settle(0.5);
    EXPECT_EQ(page->view()->transform().ty, height <= 480 ? -15.0 : 0.0);
    // Tapping the background ends the editing, and the page must slide back to 0.
    page->bgClicked();
    settle(0.5);
    EXPECT_EQ(page->view()->transform().ty, 0.0);
    // Back to the root page, so the next height starts from the same stack.
    nav_->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(MaintenanceScreens, ActivationAndChangePagesDrawTheirDotsAndPanel) {
  auto page = std::make_shared<KRAccountActivateViewController>();
  push(page);
  const QImage shot = driver_->screenshot(QStringLiteral("%1/activate.png").arg(sandboxRoot()));
  // Finds a dot by its width of 12 and its colour, and returns its centre in window coordinates,
  // which is what the screenshot uses. If there is none the result is (-1, -1).
  const auto centerOfDot = [&](unsigned color) {
    for (const auto& sub : page->contentView()->subviews()) {
      if (sub->frame().size.width == 12 && sub->backgroundColor() == ui::Color::fromHex(color)) {
        return page->contentView()->convertPointToView(sub->center(), nullptr);
      }
    }
    return ui::Point{-1, -1};
  };
  const ui::Point resend = centerOfDot(0xF65770);
  const ui::Point change = centerOfDot(0x66BEFE);
  EXPECT_EQ(pixel(shot, resend.x, resend.y).rgb() & 0xFFFFFF, 0xF65770u);
  EXPECT_EQ(pixel(shot, change.x, change.y).rgb() & 0xFFFFFF, 0x66BEFEu);
  // y grows downwards, so this puts the change dot below the resend dot.
  EXPECT_GT(change.y, resend.y);
  EXPECT_EQ(pixel(shot, 5, 600).rgb() & 0xFFFFFF, 0xF2F2F2u);
  // The buttons are bars with small round ends: 20 points in from an end, the top edge is already the bar's
  // colour, as in the middle (a picture stretched whole would curve away there).
  for (const auto& button : {page->sendButton(), page->changeButton()}) {
    // The button's bounds are converted to window coordinates so that they can be matched with the
    // screenshot.
    const ui::Rect r = button->convertRectToView(button->bounds(), nullptr);
    // Sampled one point inside the edge, at the middle of the bar, as the reference for both ends.
    const QColor middle = pixel(shot, r.midX(), r.minY() + 1);
    for (const double x : {r.minX() + 20, r.maxX() - 20}) {
      EXPECT_EQ(pixel(shot, x, r.minY() + 1), middle) << x;
      EXPECT_EQ(pixel(shot, x, r.maxY() - 1), pixel(shot, r.midX(), r.maxY() - 1)) << x;
    }
  }

  auto changePage = std::make_shared<KRChangeEmailViewController>();
  push(changePage);
  const QImage changeShot = driver_->screenshot(QStringLiteral("%1/change-email.png").arg(sandboxRoot()));
  EXPECT_EQ(pixel(changeShot, 300, 84 + 60).rgb() & 0xFFFFFF, 0xFFFFFFu);  // the panel
  EXPECT_EQ(pixel(changeShot, 5, 84 + 40).rgb() & 0xFFFFFF, 0xF2F2F2u);    // left of it
}

// ---- Completing a social account ----

class CompleteAccount : public MaintenanceScreens {
 protected:
  // The form fills its e-mail field from this default, so a value left by the log-in would leak
  // into the tests.
  void SetUp() override {
    MaintenanceScreens::SetUp();
    fnd::UserDefaults::standardUserDefaults()->removeObjectForKey("lastLoginEmail");
  }
  std::shared_ptr<KRAccountInfoCompletionViewController> open() {
    auto page = std::make_shared<KRAccountInfoCompletionViewController>();
    push(page);
    return page;
  }
  // Leaves the confirmation question open when the input passes the form, so callers still have to
  // press one of its buttons.
  void fillAndConfirm(const std::shared_ptr<KRAccountInfoCompletionViewController>& page, const QString& email,
                      const QString& password) {
    page->emailField()->setText(email);
    page->passwordField()->setText(password);
    driver_->tap(page->nextButton());
    settle(0.3);
  }
  // The invitation is added as a child of the account page. Gives null when the page is null, has
  // no children, or has a first child of another type.
  [[nodiscard]] static std::shared_ptr<KRRegisterInviteViewController> overlayOf(const ui::ViewController::Ptr& page) {
    return page && !page->childViewControllers().empty()
               ? std::dynamic_pointer_cast<KRRegisterInviteViewController>(page->childViewControllers().front())
               : nullptr;
  }
  // The cast doubles as a test: null means some other screen is on top.
  [[nodiscard]] static std::shared_ptr<KRAccountInfoViewController> accountPage(const ui::ViewController::Ptr& top) {
    return std::dynamic_pointer_cast<KRAccountInfoViewController>(top);
  }
};

TEST_F(CompleteAccount, FormChecksThenAsksWithThePasswordMaskedAndSendsOnlyWhenSure) {
  auto page = open();
  EXPECT_EQ(page->title(), QStringLiteral("绑定邮箱"));
  EXPECT_TRUE(page->passwordField()->isSecureTextEntry());
  struct Case {
    QString email;
    QString password;
    QString message;
  };
  // Each row breaks one rule and keeps the other field valid, so the message belongs to that rule.
  // Five characters is one short of the minimum.
  const Case cases[] = {
      {"", "abcdef", "用户名不能为空"},
      {"we@korrin.test", "", "密码不能为空"},
      {"we@korrin.test", "abcde", "密码不少于6位~"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message.toStdString());
    fillAndConfirm(page, c.email, c.password);
    EXPECT_EQ(lastToast(), c.message);
    // The question must not appear until the form's own checks have passed.
    EXPECT_TRUE(ui::AlertView::visibleAlerts().empty());
  }
  // An address without an at-sign still reaches the question: the service decides.
  fillAndConfirm(page, "mistyped", "abcdef");
  ASSERT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
  const auto alert = ui::AlertView::visibleAlerts().front();
  EXPECT_EQ(alert->title(), QStringLiteral("邮箱与密码是否正确?"));
  // The address is shown in clear for checking, but the password "abcdef" appears as six bullets.
  EXPECT_EQ(alert->message(), QStringLiteral("邮箱:mistyped\n密码:••••••"));
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("我要修改")));
  settle(0.3);
  // Choosing to edit closes the question and sends nothing.
  EXPECT_EQ(callsTo("/api/v2/account/thirdaccount/complete/"), 0);

  // The same input is submitted again and confirmed this time, and the service's refusal leaves
  // the form on screen.
  fillAndConfirm(page, "mistyped", "abcdef");
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("我很确定")));
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("邮箱格式不正确"); }));
  EXPECT_EQ(nav_->topViewController(), page);
}

TEST_F(CompleteAccount, StartsWithTheLastAddressUnlessItLooksWrongAndItsClearButtonForgetsIt) {
  auto defaults = fnd::UserDefaults::standardUserDefaults();
  const struct {
    const char* last;
    const char* shown;
  } cases[] = {{"we@korrin.test", "we@korrin.test"}, {"12345678", ""}, {"www.we@korrin.test", ""}, {"we@qq.con", ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.last);
    defaults->setString(QString::fromUtf8(c.last), "lastLoginEmail");
    // A new page is opened for each row because the default is read when the form starts.
    auto page = open();
    EXPECT_EQ(page->emailField()->text(), QString::fromUtf8(c.shown));
    nav_->popViewControllerAnimated(false);
    settle();
  }
  defaults->setString("we@korrin.test", "lastLoginEmail");
  auto page = open();
  driver_->tap(page->emailField());
  settle(0.3);
  // The clear button does more than empty the field: it also removes the stored address, so the
  // next form starts blank.
  page->emailField()->tapClearButton();
  EXPECT_TRUE(page->emailField()->text().isEmpty());
  EXPECT_FALSE(defaults->stringForKey("lastLoginEmail").has_value());
}

TEST_F(CompleteAccount, FromTheAccountPageSuccessReturnsThereWithoutTheInvitation) {
  // With an account page already in the stack, success returns to that same object instead of
  // making a new one.
  auto account = std::make_shared<KRAccountInfoViewController>();
  push(account);
  auto page = open();
  const QString address = QStringLiteral("bound-%1").arg(email_);
  fillAndConfirm(page, address, "secret1");
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("我很确定")));
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == account; }));
  EXPECT_EQ(lastToast(), QStringLiteral("信息已完善~"));
  // No child controller means no invitation was laid over the page.
  EXPECT_TRUE(account->childViewControllers().empty());
  const auto info = KRUserInfo::shareInfo();
  EXPECT_EQ(info->me()->email().toString(), address);
  EXPECT_EQ(info->other()->email().toString(), address);
  // Unlike the plain e-mail change, completing the account also replaces the remembered log-in
  // address.
  EXPECT_EQ(fnd::UserDefaults::standardUserDefaults()->stringForKey("lastLoginEmail").value_or(QString()), address);
  const auto row = standin_->database().queryOne("SELECT email, password FROM lovers WHERE id = ?", {couple_.loversId});
  EXPECT_EQ(row->value("email").toString(), address);
  // The service stores the MD5 of the password the user typed.
  EXPECT_EQ(row->value("password").toString(), standin_test::md5("secret1"));
  EXPECT_TRUE(MailOutbox::latest(standin_->database(), address, MailOutbox::kActivate).has_value());

  // An address the service already holds: its message, the form stays.
  auto again = open();
  // The address now belongs to this very account, and the service refuses it all the same.
  fillAndConfirm(again, address, "secret1");
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("我很确定")));
  ASSERT_TRUE(waitUntil([&] { return lastToast() == QStringLiteral("该邮箱已被注册"); }));
  EXPECT_EQ(nav_->topViewController(), again);
}

TEST_F(CompleteAccount, FromElsewhereSuccessOpensANewAccountPageWithTheInvitation) {
  auto page = open();
  fillAndConfirm(page, QStringLiteral("other-%1").arg(email_), "secret1");
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("我很确定")));
  // In place of the form, over the screen that opened it.
  ASSERT_TRUE(waitUntil(
      [&] { return accountPage(nav_->topViewController()) != nullptr && nav_->viewControllers().size() == 2; }));
  const auto account = nav_->topViewController();
  const auto overlay = overlayOf(account);
  // Fatal, because the lines below use the overlay.
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->inviteTitle()->text(), QStringLiteral("你已成功绑定邮箱，快邀请你的另一半共同使用云笺集吧～"));
  EXPECT_TRUE(overlay->inviteText()->text().isEmpty());
  // Gives the overlay time to finish fading in before its opacity is read.
  settle(1.0);
  EXPECT_EQ(overlay->view()->alpha(), 1.0);
  // The overlay has to cover the whole account page.
  EXPECT_EQ(overlay->view()->frame(), account->view()->bounds());
}

TEST_F(CompleteAccount, PresentedFormCancelsOrAfterSuccessPresentsTheAccountPageWithABackButton) {
  auto form = std::make_shared<KRAccountInfoCompletionViewController>();
  present(form);
  ASSERT_NE(form->navigationItem()->leftBarButtonItem(), nullptr);
  driver_->tapAt({25, 42});  // "取消", the bar's left item
  ASSERT_TRUE(waitUntil([&] { return nav_->presentedViewController() == nullptr; }));

  // A new form is needed, since the first one was dismissed along with its navigation controller.
  form = std::make_shared<KRAccountInfoCompletionViewController>();
  present(form);
  fillAndConfirm(form, QStringLiteral("chat-%1").arg(email_), "secret1");
  ASSERT_TRUE(driver_->tapAlertButton(QStringLiteral("我很确定")));
  ASSERT_TRUE(waitUntil([&] {
    // Something is already presented while the form is open, so the check looks inside the
    // presented controller for an account page.
    const auto shown = std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController());
    return shown && accountPage(shown->topViewController()) != nullptr;
  }));
  const auto account =
      std::dynamic_pointer_cast<ui::NavigationController>(nav_->presentedViewController())->topViewController();
  EXPECT_NE(overlayOf(account), nullptr);
  // A presented page has no page beneath it to go back to, so it must bring its own button to
  // close.
  const auto backItem = account->navigationItem()->leftBarButtonItem();
  ASSERT_NE(backItem, nullptr);
  EXPECT_EQ(backItem->title(), QStringLiteral("返回"));
  // Lets the presentation finish, so that the tap lands on the button in its final place.
  settle();
  driver_->tapAt({25, 42});
  ASSERT_TRUE(waitUntil([&] { return nav_->presentedViewController() == nullptr; }));
}

TEST_F(CompleteAccount, FormDrawsItsWhiteLinesAndButton) {
  auto page = open();
  const QImage shot = driver_->screenshot(QStringLiteral("%1/complete.png").arg(sandboxRoot()));
  const double width = ui::Screen::mainScreen().bounds().size.width;
  // The half point matters: 165.5 reads pixel row 331, where the thin line lies.
  EXPECT_EQ(pixel(shot, width / 2, 165.5).rgb() & 0xFFFFFF, 0xFFFFFFu);  // the line under the e-mail field
  EXPECT_EQ(pixel(shot, 70, 320).rgb() & 0xFFFFFF, 0xFFFFFFu);           // the confirm button
  EXPECT_EQ(page->nextButton()->layer()->cornerRadius(), 20.0);
}

// ---- Without a network ----

TEST_F(MaintenanceScreens, EveryPageStaysPutAndShowsTheNoNetworkToastWhenOffline) {
  // Set before any page opens, so each submission already meets the missing network.
  net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
  const QString offline = QStringLiteral("无网络,请检查你的网络");
  struct Step {
    const char* name;
    std::function<ui::ViewController::Ptr()> openAndSubmit;
  };
  // Each entry opens a page, fills in input the form accepts, submits it and returns the page.
  // With bad input the form's own message would come instead of the offline one.
  const Step steps[] = {
      {"change password",
       [&] {
         auto page = std::make_shared<KRChangePasswordViewController>();
         push(page);
         page->oldPSWField()->setText("oldpass");
         page->PSWField()->setText("abcdef");
         page->confirmPSWField()->setText("abcdef");
         // Calls the action directly, where the other entries tap a button.
         page->changePSW();
         return page;
       }},
      {"reset",
       [&] {
         auto page = KRForgetPasswordViewController::initFromEmail(email_);
         push(page);
         driver_->tap(page->doneButton());
         return page;
       }},
      {"resend activation",
       [&] {
         auto page = std::make_shared<KRAccountActivateViewController>();
         push(page);
         driver_->tap(page->sendButton());
         return page;
       }},
      {"change e-mail",
       [&] {
         auto page = std::make_shared<KRChangeEmailViewController>();
         push(page);
         page->emailField()->setText("new@korrin.test");
         page->passwordField()->setText("secret1");
         driver_->tap(page->doneButton());
         return page;
       }},
      {"complete",
       [&] {
         auto page = std::make_shared<KRAccountInfoCompletionViewController>();
         push(page);
         page->emailField()->setText("new@korrin.test");
         page->passwordField()->setText("secret1");
         driver_->tap(page->nextButton());
         settle(0.3);
         // This form asks for confirmation first, so the network is not needed until the question
         // is answered.
         driver_->tapAlertButton(QStringLiteral("我很确定"));
         return page;
       }},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    // All steps end in the same toast. Without this, the message from the previous step would
    // satisfy the wait at once.
    KRToast::clearHistory();
    const auto page = step.openAndSubmit();
    ASSERT_TRUE(waitUntil([&] { return lastToast() == offline; }));
    EXPECT_EQ(nav_->topViewController(), page);
    // The cast succeeds for the password page alone, the one whose busy flag is checked here.
    if (auto change = std::dynamic_pointer_cast<KRChangePasswordViewController>(page)) {
      EXPECT_FALSE(change->isBusying());
    }
    nav_->popToRootViewControllerAnimated(false);
    settle();
  }
  // An empty record after all five steps shows that no page tried to send anything.
  EXPECT_TRUE(standin_->service().calls().empty());
}

// ---- E-mail fix-up ----

TEST(KREmailFixupRules, RatingAndMendingOfSuspiciousAddresses) {
  struct Case {
    const char* text;
    int type;
    const char* fixed;
  };
  const Case cases[] = {
      {"www.we@163.com", 1, "we@163.com"},    {"www.12345", 1, "12345"},
      {"www.a.www.b@x.cn", 1, "a.b@x.cn"},    {"12345", 3, "12345@qq.com"},
      {"1234567890", 3, "1234567890@qq.com"}, {"1234", 0, "1234"},
      {"12345678901", 0, "12345678901"},      {"me@qq.con", 2, "me@qq.com"},
      {"me@qq.co", 2, "me@qq.com"},           {"me@QQ.CMO", 2, "me@qq.com"},
      {"a@b@qq.cm", 2, "a@qq.com"},           {"我@qq.ocm", 2, "我@qq.com"},
      {"me@qq.com", 0, "me@qq.com"},          {"me@qq.con.cn", 0, "me@qq.con.cn"},
      {"we@163.com", 0, "we@163.com"},        {"", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(Tools::checkEmailType(QString::fromUtf8(c.text)), c.type);
    EXPECT_EQ(KREmailFixup::fixedEmail(QString::fromUtf8(c.text), c.type), QString::fromUtf8(c.fixed));
  }
  // A missing address rates like an empty one.
  EXPECT_EQ(Tools::checkEmailType(std::nullopt), 0);

  // The domain and its misspellings are configuration, and the mending follows them.
  ConfigurationScope configuration;
  configuration.set(QStringLiteral("email"),
                    {{QStringLiteral("qq_domain"), QStringLiteral("foxmail.com")},
                     {QStringLiteral("qq_misspellings"), QJsonArray{QStringLiteral("fox.cm")}}});
  // The new list replaces the old one, so qq.con is no longer a misspelling.
  EXPECT_EQ(Tools::checkEmailType(QStringLiteral("me@qq.con")), 0);
  EXPECT_EQ(Tools::checkEmailType(QStringLiteral("me@fox.cm")), 2);
  EXPECT_EQ(KREmailFixup::fixedEmail(QStringLiteral("me@fox.cm"), 2), QStringLiteral("me@foxmail.com"));
  // Bare digits receive the configured domain too, so it is not fixed in the code.
  EXPECT_EQ(KREmailFixup::fixedEmail(QStringLiteral("12345"), 3), QStringLiteral("12345@foxmail.com"));
}

}  // namespace
