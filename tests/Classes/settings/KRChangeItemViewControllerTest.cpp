#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/settings/KRChangeItemViewController.h"
#include "Classes/shell/widgets/KRTextView.h"

#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Views/Label.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

class Recorder final : public KRChangeItemViewControllerDelegate {
 public:
  void changeItemViewController(KRChangeItemViewController&, const QVariantMap& info) override { results << info; }
  QList<QVariantMap> results;
};

class OneFieldEditorTest : public SettingsPages {
 protected:
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    openTab();
  }
  std::shared_ptr<KRChangeItemViewController> open(const QString& old, int limit) {
    auto editor = std::make_shared<KRChangeItemViewController>(QStringLiteral("myNickName"), old,
                                                               QStringLiteral("我的昵称"), QStringLiteral("昵称"), limit);
    editor->setDelegate(recorder_);
    return pushed(editor);
  }
  [[nodiscard]] static QString counter(const KRChangeItemViewController& e) { return e.wordsCountLabel()->text(); }
  [[nodiscard]] static bool red(const KRChangeItemViewController& e) {
    return e.wordsCountLabel()->textColor() == ui::Color::red();
  }
  void done() {
    ASSERT_TRUE(keys().pressReturn());
    settle(0.5);
  }

  std::shared_ptr<Recorder> recorder_ = std::make_shared<Recorder>();
};

TEST_F(OneFieldEditorTest, BuildsTheFieldWithItsCounterAndOpensTheKeyboard) {
  const auto editor = open(QString(), 30);
  EXPECT_EQ(editor->title(), QStringLiteral("我的昵称"));
  const auto& field = editor->textView();
  ASSERT_NE(field, nullptr);
  EXPECT_EQ(field->frame(), ui::Rect(0, 64, 375, (667.0 - 64 - 282) / 2));
  EXPECT_EQ(field->placeholder(), QStringLiteral("昵称"));
  EXPECT_TRUE(field->isFirstResponder());
  EXPECT_EQ(field->returnKeyType(), ui::ReturnKeyType::Done);
  EXPECT_EQ(counter(*editor), QStringLiteral("30"));
  EXPECT_FALSE(red(*editor));
  EXPECT_EQ(editor->wordsCountLabel()->center(), ui::Point(375 - 20, field->frame().height() - 20));
  // Nothing typed, or white space alone (spaces, an ideographic space): "Done" neither finishes nor
  // complains.
  for (const QString& typed : {QString(), QStringLiteral("   "), QStringLiteral(" \u3000 ")}) {
    field->setText(QString());
    if (!typed.isEmpty()) ASSERT_TRUE(keys().type(typed));
    done();
    EXPECT_TRUE(recorder_->results.isEmpty()) << typed.size();
    EXPECT_EQ(nav_->topViewController(), editor);
    EXPECT_FALSE(KRToast::current().has_value());
  }
  field->setText(QString());

  const Shot shot = shoot(QStringLiteral("editor.png"));
  ASSERT_FALSE(shot.image.isNull());
  EXPECT_TRUE(near(shot.at(field, 40, field->frame().height() - 6), QColor(Qt::white)));
  EXPECT_TRUE(near(shot.at(editor->view(), 10, 64 + field->frame().height() + 10), QColor(240, 240, 245), 6));
}

// Lengths are UTF-16 units: a Chinese character counts one, a character outside the basic plane two.
TEST_F(OneFieldEditorTest, TheLimitTableInUtf16Units) {
  struct Case {
    QString old;
    QString typed;
    QString expectText;
    int counter;
    bool finishes;
  };
  const QString astral = QString::fromUcs4(U"\U0001F600");
  const std::vector<Case> cases{
      {QStringLiteral("未填写"), QString(), QStringLiteral("未填写"), 3, true},
      {QStringLiteral("未填写"), QStringLiteral("小"), QStringLiteral("未填写小"), 2, true},
      {QStringLiteral("六个字的名字"), QString(), QStringLiteral("六个字的名字"), 0, true},
      {QStringLiteral("六个字的名字"), QStringLiteral("a"), QStringLiteral("六个字的名字a"), -1, false},
      // Five units past the limit may be typed, the sixth is refused.
      {QStringLiteral("六个字的名字"), QStringLiteral("abcdef"), QStringLiteral("六个字的名字abcde"), -5, false},
      {QStringLiteral("六个字的名"), astral, QStringLiteral("六个字的名") + astral, -1, false},
      {QStringLiteral("一二三四五六七八"), QString(), QStringLiteral("一二三四五六七八"), -2, false},
  };
  for (const auto& c : cases) {
    recorder_->results.clear();
    KRToast::clearHistory();
    const auto editor = open(c.old, 6);
    if (!c.typed.isEmpty()) ASSERT_TRUE(keys().type(c.typed));
    const std::string name = (c.old + QStringLiteral("+") + c.typed).toStdString();
    EXPECT_EQ(editor->textView()->text(), c.expectText) << name;
    EXPECT_EQ(counter(*editor), QString::number(c.counter)) << name;
    EXPECT_EQ(red(*editor), c.counter < 1) << name;
    done();
    if (c.finishes) {
      ASSERT_EQ(recorder_->results.size(), 1) << name;
      const QVariantMap& info = recorder_->results.front();
      EXPECT_EQ(info.value(QStringLiteral("senderIdentifer")).toString(), QStringLiteral("myNickName")) << name;
      EXPECT_EQ(info.value(QStringLiteral("oldString")).toString(), c.old) << name;
      EXPECT_EQ(info.value(QStringLiteral("returnString")).toString(), c.expectText) << name;
      EXPECT_EQ(nav_->topViewController(), settings_) << name;
    } else {
      EXPECT_TRUE(recorder_->results.isEmpty()) << name;
      EXPECT_TRUE(toastShown(QStringLiteral("超过字数限制!"))) << name;
      EXPECT_EQ(nav_->topViewController(), editor) << name;
      nav_->popToRootViewControllerAnimated(false);
      settle();
    }
  }
}

TEST_F(OneFieldEditorTest, APasteThatWouldPassTheOverrunIsRefusedWhole) {
  const auto editor = open(QStringLiteral("一二三"), 6);
  // Three and nine would make twelve, one past the overrun: nothing of it goes in.
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("四五六七八九十百千"));
  editor->textView()->paste(nullptr);
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("一二三"));
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("四五六七八九十百"));
  editor->textView()->paste(nullptr);
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("一二三四五六七八九十百"));
  EXPECT_EQ(counter(*editor), QStringLiteral("-5"));
  EXPECT_TRUE(red(*editor));
  // Cut back to the limit, it finishes.
  ASSERT_TRUE(keys().backspace(5));
  EXPECT_EQ(counter(*editor), QStringLiteral("0"));
  done();
  ASSERT_EQ(recorder_->results.size(), 1);
  EXPECT_EQ(recorder_->results.front().value(QStringLiteral("returnString")).toString(), QStringLiteral("一二三四五六"));
}

TEST_F(OneFieldEditorTest, WithoutADelegateTheEditorStaysWithTheKeyboardClosed) {
  auto editor = std::make_shared<KRChangeItemViewController>(QStringLiteral("declarationText"), QString(),
                                                             QStringLiteral("恋爱宣言"), QString(), 30);
  pushed(editor);
  EXPECT_FALSE(editor->info().contains(QStringLiteral("oldString")));
  ASSERT_TRUE(keys().type(QStringLiteral("我们")));
  done();
  EXPECT_EQ(nav_->topViewController(), editor);
  EXPECT_FALSE(editor->textView()->isFirstResponder());
  EXPECT_EQ(editor->info().value(QStringLiteral("returnString")).toString(), QStringLiteral("我们"));
}

}  // namespace
