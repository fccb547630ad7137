#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRPasscode/KRPasscodeViewController.h"
#include "Platform/UI/Input/Keyboard.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <QImage>
#include <QJsonObject>

namespace {

struct Recorder final : KRPasscodeViewControllerDelegate {
  QStringList heard;
  void KRPasscodeViewControllerDidEnterPasscode(KRPasscodeViewController&) override { heard << "entered"; }
  void KRPasscodeViewControllerDidCancel(KRPasscodeViewController& s) override {
    heard << QStringLiteral("cancel:%1").arg(s.failedAttempts());
  }
  void KRPasscodeViewControllerDidSetPasscode(KRPasscodeViewController& s) override { heard << "set:" + s.passcode(); }
  void KRPasscodeViewControllerDidChangePasscode(KRPasscodeViewController& s) override { heard << "changed:" + s.passcode(); }
  void KRPasscodeViewControllerDidEnterAlternativePasscode(KRPasscodeViewController&) override { heard << "alternative"; }
  void KRPasscodeViewControllerDidFailToEnterPasscode(KRPasscodeViewController&, int count) override {
    heard << QStringLiteral("failed:%1").arg(count);
  }
};

class KRPasscodeTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 4242}, {"gender", 1}}));
  }
  void TearDown() override {
    window()->setRootViewController(nullptr);
    KRUserInfo::shareInfo()->setMe(nullptr);
    UITestCase::TearDown();
  }

  std::shared_ptr<KRPasscodeViewController> show(KRPasscodeAction action, const QString& code = {}) {
    auto screen = std::make_shared<KRPasscodeViewController>(action);
    screen->setPasscode(code);
    screen->setDelegate(recorder_);
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(screen));
    advance(1);
    return screen;
  }

  // Types the digits on the number pad, key by key, into the focused field.
  void type(const QString& digits) {
    korrintest::KeyboardDriver keys(window());
    ASSERT_TRUE(keys.type(digits));
  }

  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(KRPasscodeTest, DigitStringsDriveEveryAction) {
  struct Case {
    const char* label;
    KRPasscodeAction action;
    QString stored;
    QString typed;
    QStringList heard;
    QString prompt;
  };
  const Case cases[] = {
      {"set twice alike", KRPasscodeActionSet, {}, "12341234", {"set:1234"}, "再次输入密码"},
      {"set mismatch then alike", KRPasscodeActionSet, {}, "123443215555", {}, "再次输入密码"},
      {"set mismatch, again", KRPasscodeActionSet, {}, "1234432155555555", {"set:5555"}, "再次输入密码"},
      {"unlock right", KRPasscodeActionUnlock, "2580", "2580", {"entered"}, "请输入您之前的密码"},
      {"disable wrong then right", KRPasscodeActionDisable, "2580", "11112580", {"failed:1", "entered"}, "请输入您之前的密码"},
      {"change", KRPasscodeActionChange, "2580", "258011112222", {}, "输入新密码"},
      {"change alike", KRPasscodeActionChange, "2580", "25801111111", {}, "重复新密码"},
      {"change done", KRPasscodeActionChange, "2580", "258011111111", {"changed:1111"}, "重复新密码"},
      {"change wrong old code", KRPasscodeActionChange, "2580", "0000", {"failed:1"}, "输入老密码"},
  };
  for (const Case& c : cases) {
    recorder_->heard.clear();
    auto screen = show(c.action, c.stored);
    type(c.typed);
    EXPECT_EQ(recorder_->heard.join(',').toStdString(), c.heard.join(',').toStdString()) << c.label;
    EXPECT_EQ(screen->promptLabel()->text().toStdString(), c.prompt.toStdString()) << c.label;
  }
}

TEST_F(KRPasscodeTest, MismatchIsNoFailureAndSaysSo) {
  auto screen = show(KRPasscodeActionSet);
  EXPECT_EQ(screen->title(), QStringLiteral("密码保护"));
  type(QStringLiteral("12344321"));
  EXPECT_EQ(screen->phase(), 0);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("输入一个密码"));
  EXPECT_EQ(screen->messageLabel()->text(), QStringLiteral("两次密码不一致，重新输入."));
  EXPECT_EQ(screen->failedAttempts(), 0);
  type(QStringLiteral("123"));
  EXPECT_EQ(screen->shownDots(), 3);
  EXPECT_TRUE(recorder_->heard.isEmpty());
}

TEST_F(KRPasscodeTest, FiveWrongUnlocksCancelAndTheCountSurvivesANewScreen) {
  auto screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  type(QStringLiteral("0000"));
  EXPECT_EQ(screen->failedAttemptsLabel()->text(), QStringLiteral("竟然输错了!!\n5次错误将自动退出登录"));
  EXPECT_FALSE(screen->failedBox()->isHidden());
  EXPECT_TRUE(screen->messageLabel()->isHidden());
  type(QStringLiteral("1111"));
  EXPECT_EQ(screen->failedAttemptsLabel()->text(), QStringLiteral("竟然输错2次了,该打!!!\n5次错误将自动退出登录"));

  // The application is killed and started again: the lock still knows two wrong entries.
  recorder_->heard.clear();
  screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  EXPECT_EQ(screen->failedAttempts(), 2);
  EXPECT_FALSE(screen->failedBox()->isHidden());
  type(QStringLiteral("000000000000"));
  EXPECT_EQ(recorder_->heard.join(',').toStdString(), "failed:3,failed:4,failed:5,cancel:5");

  // Until the sign-out that follows has cleared the account, the count stays; afterwards a new lock starts from
  // nothing. A right entry clears the count too.
  screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  EXPECT_EQ(screen->failedAttempts(), 5);
  KRUserInfo::shareInfo()->clear();
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 4242}, {"gender", 1}}));
  screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  EXPECT_EQ(screen->failedAttempts(), 0);
  type(QStringLiteral("00002580"));
  screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  EXPECT_EQ(screen->failedAttempts(), 0);
  EXPECT_TRUE(screen->failedBox()->isHidden());
}

TEST_F(KRPasscodeTest, OtherActionsCountInTheirOwnWords) {
  auto screen = show(KRPasscodeActionDisable, QStringLiteral("2580"));
  type(QStringLiteral("000011112222"));
  EXPECT_EQ(screen->failedAttemptsLabel()->text(), QStringLiteral("第3次输入错误\n"));
  type(QStringLiteral("12"));
  advance(1);
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("lock.png")));
  const double scale = shot.width() / window()->bounds().width();
  const auto probe = [&](int dot) {
    const ui::Point centre = screen->dots()[dot]->convertPointToView({10, 10}, nullptr);
    return shot.pixelColor(int(centre.x * scale), int(centre.y * scale));
  };
  EXPECT_EQ(probe(1), QColor(224, 36, 94));
  EXPECT_NE(probe(2), QColor(224, 36, 94));

  type(QStringLiteral("34"));
  screen->setAlternativePasscode(QStringLiteral("9999"));
  type(QStringLiteral("9999"));
  EXPECT_EQ(recorder_->heard.join(',').toStdString(), "failed:1,failed:2,failed:3,failed:4,alternative");
  EXPECT_TRUE(screen->failedBox()->isHidden());
}

TEST_F(KRPasscodeTest, TheNumberPadComesBackWheneverItIsHidden) {
  auto screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  ASSERT_TRUE(ui::Keyboard::shared().isVisible());
  for (int i = 0; i < 2; ++i) {
    // Something else takes the pad away while the lock shows.
    screen->entryField()->resignFirstResponder();
    advance(ui::Keyboard::AnimationDuration + 0.1);
    EXPECT_TRUE(ui::Keyboard::shared().isVisible());
    EXPECT_TRUE(screen->entryField()->isFirstResponder());
  }
  type(QStringLiteral("2580"));
  EXPECT_EQ(recorder_->heard.join(',').toStdString(), "entered");
}

// Pink pixels of the dots' row, by x in points.
std::vector<double> pinkAlong(const QImage& shot, double scale, double y) {
  std::vector<double> xs;
  for (int x = 0; x < shot.width(); ++x) {
    if (shot.pixelColor(x, int(y * scale)) == QColor(224, 36, 94)) xs.push_back(x / scale);
  }
  return xs;
}

TEST_F(KRPasscodeTest, ANewPhaseSlidesInFromTheSideItLiesOn) {
  auto screen = show(KRPasscodeActionSet);
  const double width = screen->contentView()->bounds().width();
  const ui::Rect home = screen->contentView()->frame();
  const ui::Point lastDot = screen->dots()[3]->convertPointToView({10, 10}, nullptr);
  const auto pink = [&] {
    const QImage shot = driver().screenshot();
    return pinkAlong(shot, shot.width() / window()->bounds().width(), lastDot.y);
  };

  // Forward: the first code's four dots leave to the left while the confirmation comes in from the right.
  type(QStringLiteral("1234"));
  ASSERT_NE(screen->snapshotView(), nullptr);
  EXPECT_EQ(screen->snapshotView()->frame().origin.x, -width);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("再次输入密码"));
  EXPECT_EQ(screen->shownDots(), 0);
  auto xs = pink();
  ASSERT_FALSE(xs.empty());
  EXPECT_NEAR(xs.back(), lastDot.x, 12);
  advance(0.15);
  xs = pink();
  ASSERT_FALSE(xs.empty());
  EXPECT_LT(xs.back(), lastDot.x - width * 0.2);
  EXPECT_GT(xs.back(), lastDot.x - width * 0.8 - 12);
  advance(0.3);
  EXPECT_EQ(screen->snapshotView(), nullptr);
  EXPECT_TRUE(pink().empty());
  EXPECT_EQ(screen->contentView()->frame(), home);

  // Backward: a confirmation that differs slides the first phase back in from the left.
  type(QStringLiteral("4321"));
  ASSERT_NE(screen->snapshotView(), nullptr);
  EXPECT_EQ(screen->snapshotView()->frame().origin.x, width);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("输入一个密码"));
  advance(0.15);
  xs = pink();
  ASSERT_FALSE(xs.empty());
  EXPECT_GT(xs.front(), screen->dots()[0]->convertPointToView({10, 10}, nullptr).x + width * 0.2);
  advance(0.3);
  EXPECT_EQ(screen->snapshotView(), nullptr);
  EXPECT_EQ(screen->contentView()->frame(), home);

  // A wrong code starts the same phase again in place.
  auto lock = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  type(QStringLiteral("0000"));
  EXPECT_EQ(lock->snapshotView(), nullptr);
  EXPECT_TRUE(pinkAlong(driver().screenshot(), driver().screenshot().width() / window()->bounds().width(), lastDot.y).empty());
}

TEST_F(KRPasscodeTest, TheBoxedFormSubmitsWithItsButtonInItsOwnPrompts) {
  auto screen = std::make_shared<KRPasscodeViewController>(KRPasscodeActionChange);
  EXPECT_TRUE(screen->isSimple());
  EXPECT_EQ(screen->modalPresentationStyle(), ui::ModalPresentationStyle::FormSheet);
  screen->setSimple(false);
  screen->setPasscode(QStringLiteral("2580"));
  screen->setChangePrompt(QStringLiteral("旧的那个"));
  screen->setConfirmPrompt(QStringLiteral("再来一次"));
  auto backdrop = std::make_shared<ui::View>(ui::Rect(0, 200, 375, 100));
  backdrop->setBackgroundColor(ui::Color::fromRGBA255(0, 128, 255));
  screen->setBackgroundView(backdrop);
  screen->setDelegate(recorder_);
  auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(screen);
  window()->setRootViewController(nav);
  advance(1);

  EXPECT_EQ(backdrop->superview(), screen->contentView());
  EXPECT_EQ(screen->contentView()->subviews().front(), backdrop);
  ASSERT_NE(screen->entryBox(), nullptr);
  EXPECT_EQ(screen->shownDots(), 0);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("旧的那个"));
  // The texts stand out with a white shadow: below the prompts, above the failure count.
  EXPECT_EQ(screen->promptLabel()->shadowColor(), ui::Color::white());
  EXPECT_EQ(screen->promptLabel()->shadowOffset(), ui::Size(0, 1));
  EXPECT_EQ(screen->messageLabel()->shadowOffset(), ui::Size(0, 1));
  EXPECT_EQ(screen->failedAttemptsLabel()->shadowOffset(), ui::Size(0, -1));

  // The box and its field show; the backdrop lies behind them.
  const QImage shot = driver().screenshot();
  const double scale = shot.width() / window()->bounds().width();
  const auto pixel = [&](const ui::View::Ptr& view, double x, double y) {
    const ui::Point p = view->convertPointToView({x, y}, nullptr);
    return shot.pixelColor(int(p.x * scale), int(p.y * scale));
  };
  const ui::Rect box = screen->entryBox()->bounds();
  EXPECT_EQ(pixel(screen->entryBox(), 3, box.height() / 2), QColor(Qt::white));
  EXPECT_EQ(pixel(screen->entryBox(), box.width() - 3, box.height() / 2), QColor(Qt::white));
  EXPECT_EQ(pixel(backdrop, 5, 95), QColor(0, 128, 255));

  const auto submitItem = [&] { return screen->navigationItem()->rightBarButtonItem(); };
  const auto submitView = [&] {
    const auto& views = nav->navigationBar()->rightViews();
    return views.empty() ? nullptr : views.front();
  };
  // The old code: the system's Done, off until something is typed; four digits alone decide nothing.
  ASSERT_NE(submitItem(), nullptr);
  EXPECT_EQ(submitItem()->systemItem(), ui::BarButtonSystemItem::Done);
  EXPECT_FALSE(submitItem()->isEnabled());
  type(QStringLiteral("2581"));
  EXPECT_TRUE(recorder_->heard.isEmpty());
  EXPECT_TRUE(submitItem()->isEnabled());
  driver().tap(submitView());
  EXPECT_EQ(recorder_->heard.join(','), QStringLiteral("failed:1"));
  EXPECT_FALSE(submitItem()->isEnabled());
  type(QStringLiteral("2580"));
  driver().tap(submitView());
  advance(0.5);
  // The new code: "下一步"; the whole entry counts, not its first four characters.
  EXPECT_EQ(screen->phase(), 1);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("输入新密码"));
  EXPECT_FALSE(submitItem()->systemItem().has_value());
  EXPECT_EQ(submitItem()->title(), QStringLiteral("下一步"));
  type(QStringLiteral("123456"));
  driver().tap(submitView());
  advance(0.5);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("再来一次"));
  EXPECT_EQ(submitItem()->systemItem(), ui::BarButtonSystemItem::Done);
  type(QStringLiteral("123456"));
  driver().tap(submitView());
  EXPECT_EQ(recorder_->heard.join(','), QStringLiteral("failed:1,changed:123456"));
}

TEST_F(KRPasscodeTest, AScreenThatAppearsAgainStartsAtItsFirstPhase) {
  auto screen = show(KRPasscodeActionSet);
  type(QStringLiteral("1234"));
  advance(0.5);
  ASSERT_EQ(screen->phase(), 1);
  const auto nav = screen->navigationController();
  nav->pushViewController(std::make_shared<ui::ViewController>(), false);
  advance(0.5);
  nav->popViewControllerAnimated(false);
  advance(0.5);
  EXPECT_EQ(screen->phase(), 0);
  EXPECT_EQ(screen->promptLabel()->text(), QStringLiteral("输入一个密码"));
  // A fresh pair of entries sets the code.
  type(QStringLiteral("55665566"));
  EXPECT_EQ(recorder_->heard.join(','), QStringLiteral("set:5566"));
}

}  // namespace

namespace {

// A window's keyboard has letters; the lock's number pad has none: they never count as a try.
TEST_F(KRPasscodeTest, OnlyDigitsReachTheNumberPad) {
  struct Case {
    const char* typed;
    QStringList heard;
    int dots;
  };
  const Case cases[] = {
      {"abcd", {}, 0},
      {"a1b2", {}, 2},
      {"x2y5z8w0", {"entered"}, 4},  // the right code stays shown while the screen leaves
      {"00a00", {"failed:1"}, 0},
      {"-+ .", {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    recorder_->heard.clear();
    KRUserInfo::shareInfo()->clear();
    KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 4242}, {"gender", 1}}));
    auto screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
    type(QString::fromUtf8(c.typed));
    EXPECT_EQ(recorder_->heard, c.heard);
    EXPECT_EQ(screen->shownDots(), c.dots);
    EXPECT_EQ(screen->entryField()->text().size(), c.dots);
  }
}

TEST_F(KRPasscodeTest, AfterTheFifthFailureNothingMoreIsJudged) {
  auto screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  type(QStringLiteral("00000000000000000000"));
  EXPECT_EQ(recorder_->heard.join(',').toStdString(), "failed:1,failed:2,failed:3,failed:4,failed:5,cancel:5");
  // The screen is on its way out: more keys, the right code included, are not taken.
  recorder_->heard.clear();
  (void)korrintest::KeyboardDriver(window()).type(QStringLiteral("25800000"));
  EXPECT_TRUE(recorder_->heard.isEmpty());
  EXPECT_EQ(screen->failedAttempts(), 5);
  EXPECT_EQ(screen->shownDots(), 0);

  // A new screen that starts with those five failures (the program died on the way out) takes no sixth guess:
  // it asks for the sign-out as soon as it shows.
  screen = show(KRPasscodeActionUnlock, QStringLiteral("2580"));
  EXPECT_EQ(recorder_->heard.join(','), QStringLiteral("cancel:5"));
  (void)korrintest::KeyboardDriver(window()).type(QStringLiteral("2580"));
  EXPECT_EQ(recorder_->heard.join(','), QStringLiteral("cancel:5"));
  EXPECT_FALSE(screen->entryField()->isFirstResponder());
  KRUserInfo::shareInfo()->clear();
}

// The field that takes the digits is hidden: the page shows the circles and nothing of the field, not even its
// caret, on every kind of page, while the digits still arrive.
TEST_F(KRPasscodeTest, TheHiddenFieldDrawsNoCaretBesideTheCircles) {
  for (const auto action : {KRPasscodeActionSet, KRPasscodeActionChange, KRPasscodeActionUnlock}) {
    SCOPED_TRACE(int(action));
    auto screen = show(action, QStringLiteral("2580"));
    const auto& field = screen->entryField();
    ASSERT_TRUE(field->isFirstResponder());
    // Where the caret stands, with room; one second of frames holds a whole blink.
    const ui::Rect at = field->convertRectToView(field->caretRect(), nullptr).insetBy(-3, -3);
    QImage first;
    int changed = 0;
    for (int i = 0; i < 60; ++i) {
      const QImage frame = driver().screenshot();
      const double scale = frame.width() / window()->bounds().width();
      const QImage part = frame.copy(QRect(int(at.minX() * scale), int(at.minY() * scale), int(at.width() * scale),
                                           int(at.height() * scale)));
      if (first.isNull()) {
        first = part;
      } else if (part != first) {
        ++changed;
      }
      advance(1.0 / 60);
    }
    EXPECT_EQ(changed, 0) << "a caret blinks there";
    type(QStringLiteral("1"));
    EXPECT_EQ(screen->shownDots(), 1);
  }
}

}  // namespace
