#include "Classes/community/OMAlertTextFieldView.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Window.h"
#include "tests/standin/community/CommunityRoad.h"
#include "tests/support/UIDriver.h"

#include <QDir>
#include <QFile>

class Nickname : public CommunityScreen {
 protected:
  void SetUp() override {
    CommunityScreen::SetUp();
    // A user left in the singleton would let the gate pass with no dialog. Emptying it leaves the
    // archive on disk, as the creation test shows by reading it back, so the file is removed
    // separately.
    OMUserInfo::shareInfo()->setUser(nullptr);
    QFile::remove(OMUserInfo::archivePath());
  }
  void TearDown() override {
    OMUserInfo::shareInfo()->setUser(nullptr);
    CommunityScreen::TearDown();
  }

  // Searches the live view tree and gives null when no dialog is up, so tests use it both for
  // presence and, by comparing pointers, to show that the same dialog stayed open.
  [[nodiscard]] OMAlertTextFieldView::Ptr shownDialog() const {
    return std::dynamic_pointer_cast<OMAlertTextFieldView>(
        driver_->findView([](const ui::View& v) { return dynamic_cast<const OMAlertTextFieldView*>(&v) != nullptr; }));
  }

  // A writing action behind the gate; `ran` counts its runs.
  OMAlertTextFieldView::Ptr openGate(int& ran) {
    // The action keeps a reference to the caller's counter, which therefore has to outlive the
    // dialog. The second that follows lets the dialog come up.
    OMUserInfo::checkUserInfoAndGenerateComplete([&ran] { ++ran; });
    advance(1.0);
    return shownDialog();
  }

  void type(const std::shared_ptr<ui::TextField>& field, const QString& text) {
    driver_->tap(field);
    // Clearing first makes a repeated call replace the text instead of adding to it.
    field->setText(QString());
    field->insertText(text);
  }
};

TEST_F(Nickname, ChecksRunInOrderOnTrimmedHalvesCountingUtf16Units) {
  struct Case {
    QString prefix;
    QString suffix;
    std::optional<QString> error;
  };
  const QString seven = QStringLiteral("一二三四五六七");
  const QString six = QStringLiteral("一二三四五六");
  // The rows fix the order of checks: a prefix of seven with an empty suffix reports the suffix,
  // so both emptiness checks come before the lengths, and with two halves of seven the prefix is
  // reported first. Each emoji is two UTF-16 units, so three make 6 and pass, while one more
  // letter makes 7 and fails.
  const Case cases[] = {
      {"", "阿树", QStringLiteral("前缀不能为空")},
      {QStringLiteral(" \u3000\t "), "阿树", QStringLiteral("前缀不能为空")},
      {seven, "", QStringLiteral("后缀不能为空")},
      {six, seven, QStringLiteral("后缀不能超过6个字符")},
      {seven, seven, QStringLiteral("前缀不能超过6个字符")},
      {QStringLiteral("\u3000青禾 \t"), QStringLiteral(" 阿树"), std::nullopt},
      {QStringLiteral("😀😀😀"), "a", std::nullopt},
      {QStringLiteral("😀😀😀a"), "a", QStringLiteral("前缀不能超过6个字符")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.prefix.toStdString() + "|" + c.suffix.toStdString());
    EXPECT_EQ(OMAlertTextFieldView::nicknameError(c.prefix, c.suffix), c.error);
  }
  EXPECT_EQ(OMAlertTextFieldView::trimBlanks(QStringLiteral("\u3000青禾 \t")), QStringLiteral("青禾"));
  // Line breaks are not blanks.
  EXPECT_EQ(OMAlertTextFieldView::trimBlanks(QStringLiteral("\n青禾")), QStringLiteral("\n青禾"));
}

// The note under the fields wraps on a phone's width; with a face whose two lines pass 30 points it grows to
// show them, and the dialog's content holds it.
TEST_F(Nickname, TheNoteShowsWholeWhereTwoLinesPassThirtyPoints) {
  ui::FixedTextMetrics::Spec spec;
  spec.advancePerPoint = 1.0;
  spec.lineHeightPerPoint = 1.45;
  // Installed before the dialog opens, so that its layout is measured with this face. At 1.45 per
  // point, two lines pass 30 once the font is larger than about 10.3 points.
  ui::TextMetrics::Scope metrics(std::make_shared<ui::FixedTextMetrics>(spec));
  int ran = 0;
  const auto dialog = openGate(ran);
  ASSERT_TRUE(dialog);
  const auto note = std::dynamic_pointer_cast<ui::Label>(driver_->findView([](const ui::View& v) {
    const auto* l = dynamic_cast<const ui::Label*>(&v);
    return l && l->text().startsWith(QStringLiteral("在青禾社区中"));
  }));
  ASSERT_TRUE(note);
  // The height of 10000 is in effect no limit, so the answer is the full wrapped height at the
  // note's present width.
  const ui::Size needed = note->sizeThatFits(ui::Size(note->frame().width(), 10000));
  // Guards the premise: if the text needed 30 or less, a note of fixed height would pass the next
  // check too.
  EXPECT_GT(needed.height, 30) << "the note takes two lines of this face";
  EXPECT_GE(note->frame().height(), needed.height);
  EXPECT_GE(dialog->containerView()->frame().height(), note->frame().maxY());
}

TEST_F(Nickname, AValidUserPassesTheGateAtOnceWithoutADialog) {
  // An id alone makes the user valid; no names are needed.
  OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(QJsonObject{{"id", 5}}));
  int ran = 0;
  OMUserInfo::checkUserInfoAndGenerateComplete([&] { ++ran; });
  // Checked before time advances, which shows the action runs inside the call itself.
  EXPECT_EQ(ran, 1);
  advance(1.0);
  EXPECT_FALSE(shownDialog());
}

TEST_F(Nickname, TheGateAsksCreatesTheUserWithTrimmedNamesAndThenRunsTheAction) {
  // A white backdrop makes the dimming measurable: 60 % of 255 is 153.
  window_->setBackgroundColor(ui::Color::white());
  int ran = 0;
  int refreshed = 0;
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kOMRefreshMainNotification, [&](const fnd::Notification&) { ++refreshed; });
  OMUserInfo::checkUserInfoAndGenerateComplete([&] { ++ran; });
  advance(1.0);
  auto dialog = shownDialog();
  ASSERT_TRUE(dialog);
  EXPECT_TRUE(events_.contains("4_omela_nickname_blank_appeal|系统弹出"));
  EXPECT_TRUE(dialog->prefixNameField()->text().isEmpty());
  EXPECT_TRUE(dialog->suffixNameField()->text().isEmpty());

  // The box: centred across, centred in the height above the keyboard, as wide as the screen less 40.
  const ui::Rect screen = window_->bounds();
  const ui::Rect box = dialog->dialogView()->frame();
  EXPECT_EQ(box.width(), screen.width() - 40);
  EXPECT_EQ(box.origin.x, 20);
  // For example, 800 high with a keyboard of 250 and a box of 200 leaves 350, so the box starts at
  // 175.
  EXPECT_DOUBLE_EQ(box.origin.y, (screen.height() - OMAlertTextFieldView::kKeyboardHeight - box.height()) / 2);

  const QImage shot = driver_->screenshot(QDir(sandboxRoot()).filePath("nickname.png"));
  // Converts points to pixels, as the image may have another scale: on a 375-point screen shot 750
  // pixels wide, x = 5 reads pixel 10.
  const auto rgb = [&](double x, double y) {
    return shot.pixelColor(int(x * shot.width() / screen.width()), int(y * shot.height() / screen.height()));
  };
  // Outside the box the white screen is dimmed to 60 %; inside, the grey gradient and white fields.
  const QColor outside = rgb(5, box.origin.y - 20);
  EXPECT_NEAR(outside.lightness(), 153, 6);
  const QColor inside = rgb(box.origin.x + 6, box.origin.y + box.height() / 2);
  EXPECT_GT(inside.lightness(), 200);
  EXPECT_NEAR(inside.red(), inside.blue(), 6);
  // The field's frame is relative to the box, so the box's origin is added to reach screen
  // coordinates.
  const QColor field = rgb(box.origin.x + box.width() - 30, dialog->prefixNameField()->frame().midY() + box.origin.y);
  EXPECT_GT(field.lightness(), 245);

  // Empty names: the first check's toast, the dialog stays, nothing is sent.
  community_->service().clearCalls();
  driver_->tap(dialog->doneButton());
  advance(0.5);
  EXPECT_EQ(toastTexts().value(0), QStringLiteral("前缀不能为空"));
  EXPECT_EQ(shownDialog(), dialog);
  EXPECT_TRUE(community_->service().calls().empty());

  type(dialog->prefixNameField(), QStringLiteral(" 青禾\u3000"));
  type(dialog->suffixNameField(), QStringLiteral("阿树 "));
  driver_->tap(dialog->doneButton());
  ASSERT_TRUE(runUntil([&] { return ran > 0; }, 10));
  EXPECT_EQ(ran, 1);
  const auto calls = community_->service().calls();
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].path, "/api/v3/user/");
  EXPECT_EQ(calls[0].body.value("lover_mark_prefix"), "青禾");
  EXPECT_EQ(calls[0].body.value("lover_mark_postfix"), "阿树");
  auto info = OMUserInfo::shareInfo();
  ASSERT_TRUE(info->isValidity());
  EXPECT_EQ(info->fullUsername(), "青禾·阿树");
  EXPECT_EQ(info->gender(), 1);
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(events_.contains("4_omela_nickname_blank_ok|"));
  // Archived with the couple user's gender, so the next launch takes it.
  info->setUser(nullptr);
  // The user in memory has just been emptied, so success here rests on the file written at
  // creation.
  EXPECT_TRUE(info->unarchiveFromDisk());
  advance(1.0);
  EXPECT_FALSE(shownDialog());
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
}

TEST_F(Nickname, CancellingDropsTheActionAndTheNextWriteAsksAgain) {
  int ran = 0;
  auto dialog = openGate(ran);
  ASSERT_TRUE(dialog);
  // One half is filled in to show that cancelling neither validates nor keeps what was typed.
  type(dialog->prefixNameField(), QStringLiteral("青禾"));
  driver_->tap(dialog->cancelButton());
  advance(1.0);
  EXPECT_FALSE(shownDialog());
  EXPECT_EQ(ran, 0);
  EXPECT_FALSE(OMUserInfo::shareInfo()->user());
  EXPECT_TRUE(events_.contains("4_omela_nickname_blank_dismiss|"));
  EXPECT_TRUE(community_->service().calls().empty());

  OMUserInfo::checkUserInfoAndGenerateComplete([&] { ++ran; });
  advance(1.0);
  EXPECT_TRUE(shownDialog());
}

TEST_F(Nickname, AFailedCreationKeepsTheDialogOpenAndTheUserEmpty) {
  struct Case {
    const char* name;
    standin::Fault fault;
    QString toast;
  };
  // A refused request shows the service's own message, while a 200 carrying a failure code shows a
  // general one instead of the message it came with.
  const Case cases[] = {
      {"refused", standin::Fault::httpStatus("/api/v3/user/", 400, 30003, QStringLiteral("昵称不可用")),
       QStringLiteral("昵称不可用")},
      {"a 200 that says no", standin::Fault::retWithNullData("/api/v3/user/", 30009, QStringLiteral("稍后")),
       QStringLiteral("抽风中..")},
  };
  int ran = 0;
  auto dialog = openGate(ran);
  ASSERT_TRUE(dialog);
  type(dialog->prefixNameField(), QStringLiteral("青禾"));
  type(dialog->suffixNameField(), QStringLiteral("阿树"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Without this the first case's toast would still be in the history when the second is
    // checked.
    KRToast::clearHistory();
    community_->service().injectFault(c.fault);
    driver_->tap(dialog->doneButton());
    // Has to be checked straight after the tap, while the request is under way; the button coming
    // back on is then the sign that the reply was handled.
    EXPECT_FALSE(dialog->doneButton()->isEnabled());
    ASSERT_TRUE(runUntil([&] { return dialog->doneButton()->isEnabled(); }, 10));
    EXPECT_EQ(toastTexts().value(0), c.toast);
    EXPECT_EQ(shownDialog(), dialog);
    EXPECT_EQ(dialog->prefixNameField()->text(), "青禾");
    EXPECT_FALSE(OMUserInfo::shareInfo()->user());
    EXPECT_EQ(ran, 0);
  }
  // Corrected and sent again, it goes through.
  driver_->tap(dialog->doneButton());
  ASSERT_TRUE(runUntil([&] { return ran == 1; }, 10));
}
