#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Input/TextView.h"
#include "Platform/UI/Runners/DesktopRunner.h"

#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <QClipboard>
#include <QColor>
#include <QGuiApplication>
#include <QImage>
#include <QStringList>

#include <functional>
#include <vector>

using namespace ui;

namespace {

class TextSelectionTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    metrics = std::make_unique<TextMetrics::Scope>(std::make_shared<FixedTextMetrics>());
    // 20-point text under the fixed metrics: every cluster 10 wide, lines 20 high from y 8, text from x 5 to
    // 195 (19 clusters a line). Glyphs are drawn clear so the probes see only what lies behind them.
    notes = std::make_shared<TextView>(Rect(20, 40, 200, 200));
    notes->setFont(Font::systemFontOfSize(20));
    notes->setTextColor(Color::clear());
    window()->addSubview(notes);
    fnd::Pasteboard::generalPasteboard()->resetForTests();
    EditMenu::sharedMenuController().reset();
  }
  void TearDown() override {
    EditMenu::sharedMenuController().reset();
    fnd::Pasteboard::generalPasteboard()->resetForTests();
    notes.reset();
    metrics.reset();
    UITestCase::TearDown();
  }

  // What the window shows at a point of the text view.
  enum class Look { Plain, Highlight, Caret };
  Look lookAt(const QImage& shot, const Point& inView) const {
    const Point p = notes->convertPointToView(inView, nullptr);
    const double s = shot.width() / window()->bounds().width();
    const QColor c = shot.pixelColor(int(p.x * s), int(p.y * s));
    if (c.red() > 245 && c.green() > 245 && c.blue() > 245) {
      return Look::Plain;
    }
    if (c.red() < 60 && c.blue() > 200) {
      return Look::Caret;
    }
    // The tint at a fifth over white.
    if (c.red() > 185 && c.red() < 225 && c.green() > 210 && c.green() < 245 && c.blue() > 245) {
      return Look::Highlight;
    }
    ADD_FAILURE() << "unexpected colour " << c.name().toStdString();
    return Look::Plain;
  }

  std::unique_ptr<TextMetrics::Scope> metrics;
  TextView::Ptr notes;
};

TEST_F(TextSelectionTest, ASelectedRangeIsHighlightedLineByLineBehindWholeClusters) {
  const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
  struct Probe {
    Point at;
    bool highlighted;
  };
  struct Case {
    QString name;
    QString text;
    fnd::Range range;
    std::vector<Probe> probes;
  };
  const std::vector<Case> cases = {
      {"one line", "abcdef", {1, 3}, {{{10, 18}, false}, {{16, 18}, true}, {{44, 18}, true}, {{46, 18}, false}}},
      // 25 letters wrap after 19: the first line is lit from the range's start to the right edge, the second
      // from the left edge to its end.
      {"wrapped",
       QString(25, 'x'),
       {15, 7},
       {{{150, 18}, false},
        {{160, 18}, true},
        {{193, 18}, true},
        {{6, 38}, true},
        {{34, 38}, true},
        {{36, 38}, false}}},
      {"over a line break",
       "ab\ncd",
       {1, 3},
       {{{10, 18}, false}, {{20, 18}, true}, {{190, 18}, true}, {{10, 38}, true}, {{16, 38}, false}}},
      // A range that starts inside a surrogate pair or a joined family grows to the whole cluster, and so does
      // its highlight: one cluster, 10 wide.
      {"emoji",
       "中😀文" + family + "字",
       {2, 1},
       {{{14, 18}, false}, {{16, 18}, true}, {{24, 18}, true}, {{26, 18}, false}}},
      {"joined emoji",
       "中😀文" + family + "字",
       {6, 2},
       {{{34, 18}, false}, {{36, 18}, true}, {{44, 18}, true}, {{46, 18}, false}}},
      {"cjk", "中文字体", {1, 2}, {{{14, 18}, false}, {{16, 18}, true}, {{34, 18}, true}, {{36, 18}, false}}},
  };
  ASSERT_TRUE(notes->becomeFirstResponder());
  for (const Case& c : cases) {
    notes->setText(c.text);
    notes->setSelectedRange(c.range);
    const QImage shot = driver().screenshot();
    for (const Probe& p : c.probes) {
      const Look look = lookAt(shot, p.at);
      EXPECT_EQ(look, p.highlighted ? Look::Highlight : Look::Plain)
          << c.name.toStdString() << " at " << p.at.x << "," << p.at.y;
    }
  }
  // The emoji ranges really were widened to their clusters.
  notes->setText("中😀文" + family + "字");
  notes->setSelectedRange({6, 2});
  EXPECT_EQ(notes->selectedRange(), (fnd::Range{4, 8}));
}

TEST_F(TextSelectionTest, TheCaretHidesWhileARangeIsSelectedAndTheHighlightOnlyWhileEditing) {
  notes->setText("abcdef");
  ASSERT_TRUE(notes->becomeFirstResponder());
  notes->setSelectedRange({6, 0});
  const Rect caret = notes->caretRect();
  const Point caretPoint{caret.midX(), caret.midY()};
  EXPECT_EQ(lookAt(driver().screenshot(), caretPoint), Look::Caret);

  // With a range the caret is gone, also in the blink's shown half.
  notes->setSelectedRange({2, 4});
  EXPECT_FALSE(notes->isCaretVisible());
  QImage shot = driver().screenshot();
  EXPECT_EQ(lookAt(shot, caretPoint), Look::Plain);
  EXPECT_EQ(lookAt(shot, {40, 18}), Look::Highlight);

  // Collapsing the range brings it back; no longer editing, the selection is not drawn at all.
  notes->setSelectedRange({6, 0});
  EXPECT_EQ(lookAt(driver().screenshot(), caretPoint), Look::Caret);
  notes->setSelectedRange({0, 6});
  ASSERT_TRUE(notes->resignFirstResponder());
  shot = driver().screenshot();
  EXPECT_EQ(lookAt(shot, {40, 18}), Look::Plain);
  EXPECT_EQ(lookAt(shot, caretPoint), Look::Plain);
}

TEST_F(TextSelectionTest, TheCaretEndsALineBeforeABreakAndStartsTheNextAfterAWrap) {
  struct Case {
    QString text;
    qsizetype caret;
    Point origin;
  };
  const std::vector<Case> cases = {
      {"ab\n\ncd", 2, {25, 8}},
      {"ab\n\ncd", 3, {5, 28}},
      {"ab\n\ncd", 4, {5, 48}},
      {"ab\n\ncd", 6, {25, 48}},
      {QString(25, 'x'), 19, {5, 28}},
      {QString(25, 'x'), 25, {65, 28}},
      {"ab\n", 3, {5, 28}},
      {"", 0, {5, 8}},
  };
  for (const Case& c : cases) {
    notes->setText(c.text);
    notes->setSelectedRange({c.caret, 0});
    EXPECT_EQ(notes->caretRect().origin, c.origin) << c.text.toStdString() << " @" << c.caret;
  }
}

// Records what reaches the text view's delegate, and can refuse changes.
class Changes : public TextViewDelegate {
 public:
  QStringList log;
  bool refuse = false;
  bool shouldChangeTextInRange(TextView&, const fnd::Range& r, const QString& text) override {
    log << QString("%1,%2 '%3'").arg(r.location).arg(r.length).arg(text);
    return !refuse;
  }
};

// Shows the menu over the text view's caret and answers with what it offers.
QStringList showMenu(const TextView::Ptr& view) {
  auto& menu = EditMenu::sharedMenuController();
  menu.setTargetRect(view->caretRect(), view);
  menu.setMenuVisible(true);
  return menu.visibleTitles();
}

TEST_F(TextSelectionTest, TheEditMenuOffersAndRunsWhatTheTextViewCanDoNow) {
  auto& menu = EditMenu::sharedMenuController();
  auto changes = std::make_shared<Changes>();
  notes->setDelegate(changes);
  notes->setText("hello world");
  QStringList custom;
  menu.setMenuItems({{"收藏", [&] { custom << "收藏"; }}});
  // Not the first responder: no menu.
  EXPECT_TRUE(showMenu(notes).isEmpty());
  ASSERT_TRUE(notes->becomeFirstResponder());

  // Caret at the end, empty pasteboard: select or select all, then the custom item as it stands.
  EXPECT_EQ(showMenu(notes), QStringList({"选择", "全选", "收藏"}));
  menu.performItemAtIndex(0);
  EXPECT_EQ(notes->selectedRange(), (fnd::Range{6, 5}));
  // The menu comes back at once with what the new selection allows.
  EXPECT_EQ(menu.visibleTitles(), QStringList({"剪切", "拷贝", "收藏"}));

  // A selection can be copied (and cut); pasting needs something on the pasteboard.
  EXPECT_EQ(showMenu(notes), QStringList({"剪切", "拷贝", "收藏"}));
  menu.performItemAtIndex(1);
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), "world");
  EXPECT_EQ(notes->text(), "hello world");
  EXPECT_EQ(showMenu(notes), QStringList({"剪切", "拷贝", "粘贴", "收藏"}));

  // Cut goes through the delegate; a refusal leaves both the text and the pasteboard alone.
  fnd::Pasteboard::generalPasteboard()->setString("x");
  changes->refuse = true;
  menu.performItemAtIndex(0);
  EXPECT_EQ(notes->text(), "hello world");
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), "x");
  changes->refuse = false;
  changes->log.clear();
  EXPECT_EQ(showMenu(notes)[0], "剪切");
  menu.performItemAtIndex(0);
  EXPECT_EQ(changes->log, QStringList({"6,5 ''"}));
  EXPECT_EQ(notes->text(), "hello ");
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), "world");

  // Paste puts it back at the caret; select all takes everything.
  EXPECT_EQ(showMenu(notes), QStringList({"选择", "全选", "粘贴", "收藏"}));
  menu.performItemAtIndex(2);
  EXPECT_EQ(notes->text(), "hello world");
  EXPECT_EQ(showMenu(notes)[1], "全选");
  menu.performItemAtIndex(1);
  EXPECT_EQ(notes->selectedRange(), (fnd::Range{0, 11}));
  EXPECT_EQ(menu.visibleTitles(), QStringList({"剪切", "拷贝", "粘贴", "收藏"}));
  // The custom item runs its own action.
  EXPECT_EQ(showMenu(notes).last(), "收藏");
  menu.performItemAtIndex(3);
  EXPECT_EQ(custom, QStringList({"收藏"}));

  // Select keeps to whole words and clusters in Chinese text with emoji.
  notes->setText("你好😀");
  notes->setSelectedRange({0, 0});
  ASSERT_EQ(showMenu(notes)[0], "选择");
  menu.performItemAtIndex(0);
  const fnd::Range picked = notes->selectedRange();
  EXPECT_EQ(picked.location, 0);
  EXPECT_GT(picked.length, 0);
  EXPECT_LE(picked.end(), 2);
  // After the emoji, the nearest word before it; with no word at all, the whole cluster before the caret.
  notes->setSelectedRange({4, 0});
  ASSERT_EQ(showMenu(notes)[0], "选择");
  menu.performItemAtIndex(0);
  EXPECT_EQ(notes->selectedRange(), (fnd::Range{1, 1}));
  notes->setText("😀😀");
  ASSERT_EQ(showMenu(notes)[0], "选择");
  menu.performItemAtIndex(0);
  EXPECT_EQ(notes->selectedRange(), (fnd::Range{2, 2}));
}

TEST_F(TextSelectionTest, TheAnswerFollowsSelectionEditabilityAndThePasteboard) {
  struct Case {
    QString text;
    fnd::Range selection;
    bool editable;
    QString pasteboard;
    QStringList offered;
  };
  const std::vector<Case> cases = {
      {"", {0, 0}, true, "", {}},
      {"", {0, 0}, true, "p", {"粘贴"}},
      {"ab", {1, 0}, true, "", {"选择", "全选"}},
      {"ab", {0, 1}, true, "p", {"剪切", "拷贝", "粘贴"}},
      {"ab", {0, 1}, false, "p", {"拷贝"}},
      {"ab", {1, 0}, false, "p", {"选择", "全选"}},
  };
  for (const Case& c : cases) {
    notes->setEditable(c.editable);
    notes->setText(c.text);
    notes->setSelectedRange(c.selection);
    fnd::Pasteboard::generalPasteboard()->setString(c.pasteboard);
    QStringList offered;
    for (const EditAction a :
         {EditAction::Select, EditAction::SelectAll, EditAction::Cut, EditAction::Copy, EditAction::Paste}) {
      if (notes->canPerformAction(a, &EditMenu::sharedMenuController())) {
        offered << EditMenu::titleForAction(a);
      }
    }
    EXPECT_EQ(offered, c.offered) << c.text.toStdString() << " editable " << c.editable;
  }
}

// A text view that can refuse the menu for a while, as the app's own text view does.
class QuietTextView : public TextView {
 public:
  using TextView::TextView;
  bool quiet = false;
  mutable std::vector<const EditMenu*> askedBy;
  bool canPerformAction(EditAction action, const EditMenu* sender) const override {
    askedBy.push_back(sender);
    return !quiet && TextView::canPerformAction(action, sender);
  }
};

TEST_F(TextSelectionTest, AResponderThatRefusesEverythingGetsOnlyTheCustomItems) {
  auto quiet = std::make_shared<QuietTextView>(Rect(20, 300, 200, 100));
  window()->addSubview(quiet);
  quiet->setText("abc");
  ASSERT_TRUE(quiet->becomeFirstResponder());
  auto& menu = EditMenu::sharedMenuController();
  quiet->quiet = true;
  EXPECT_TRUE(showMenu(quiet).isEmpty());
  EXPECT_FALSE(menu.isMenuVisible());
  ASSERT_FALSE(quiet->askedBy.empty());
  EXPECT_EQ(quiet->askedBy.front(), &menu);
  menu.setMenuItems({{"举报", [] {}}});
  EXPECT_EQ(showMenu(quiet), QStringList({"举报"}));
  quiet->quiet = false;
  EXPECT_EQ(showMenu(quiet), QStringList({"选择", "全选", "举报"}));
  // What was offered is asked again when it is tapped: refused by then, nothing happens.
  quiet->quiet = true;
  menu.performItemAtIndex(1);
  EXPECT_EQ(quiet->selectedRange(), (fnd::Range{3, 0}));
}

TEST_F(TextSelectionTest, ATapStartsEditingWithTheCaretAtTheNearestClusterBoundary) {
  // Through the window's touches: the view sits at (20, 40).
  const auto tapAt = [&](const Point& inView) { driver().tapAt(notes->convertPointToView(inView, nullptr)); };
  notes->setEditable(false);
  notes->setText("ab\ncdef");
  tapAt({27, 18});
  EXPECT_FALSE(notes->isFirstResponder());

  notes->setEditable(true);
  struct Case {
    QString text;
    Point at;
    qsizetype caret;
  };
  const std::vector<Case> cases = {
      {"ab\ncdef", {27, 18}, 2}, {"ab\ncdef", {40, 38}, 6}, {"ab\ncdef", {100, 150}, 7}, {"ab\n", {100, 150}, 3},
      {"😀a", {9, 18}, 0},        {"😀a", {11, 18}, 2},       {"中文", {190, 18}, 2},
  };
  for (const Case& c : cases) {
    notes->setText(c.text);
    advance(1);  // apart, so no tap counts as a double tap
    tapAt(c.at);
    EXPECT_TRUE(notes->isFirstResponder());
    EXPECT_EQ(notes->selectedRange(), (fnd::Range{c.caret, 0})) << c.text.toStdString() << " at " << c.at.x;
  }

  // A drag scrolls instead and leaves the caret alone.
  notes->setText(QString(200, 'x'));
  notes->setSelectedRange({0, 0});
  driver().pan(notes->convertPointToView({100, 150}, nullptr), notes->convertPointToView({100, 60}, nullptr));
  EXPECT_EQ(notes->selectedRange(), (fnd::Range{0, 0}));
  EXPECT_GT(notes->contentOffset().y, 0);
}

}  // namespace

namespace {

// The text boxes a person pastes into: a one-line field and a text view, each with its text and selection.
struct Box {
  const char* what;
  std::shared_ptr<View> view;
  std::function<QString()> text;
  std::function<fnd::Range()> selection;
  QStringList offeredWithText;  // after the paste, caret at the end
};

std::vector<Box> boxes(const std::shared_ptr<Window>& window) {
  // Both above the keyboard (from y 451).
  auto field = std::make_shared<TextField>(Rect(20, 250, 300, 40));
  auto view = std::make_shared<TextView>(Rect(20, 300, 300, 120));
  window->addSubview(field);
  window->addSubview(view);
  return {{"field", field, [field] { return field->text(); }, [field] { return field->selectedRange(); },
           {"全选", "粘贴"}},
          {"text view", view, [view] { return view->text(); }, [view] { return view->selectedRange(); },
           {"选择", "全选", "粘贴"}}};
}

// A finger held on an empty box offers paste, from the desktop's clipboard; a tap on a command runs it and
// closes the menu. With text there, select all, and then the selection can be copied back to the clipboard.
TEST_F(TextSelectionTest, AHeldFingerOffersPasteAndTheMenusCommandsTakeTaps) {
  ui::DesktopRunner runner(window());
  auto& menu = EditMenu::sharedMenuController();
  const auto tapCommand = [&](const QString& title) {
    const auto index = menu.visibleTitles().indexOf(title);
    ASSERT_GE(index, 0) << title.toStdString();
    driver().tapAt(menu.itemFrame(std::size_t(index)).center());
  };
  for (const Box& box : boxes(window())) {
    SCOPED_TRACE(box.what);
    // Copied in another program.
    QGuiApplication::clipboard()->setText(QStringLiteral("从别处拷贝"));
    const Point middle = box.view->convertRectToView(box.view->bounds(), nullptr).center();
    driver().longPressAt(middle);
    EXPECT_TRUE(box.view->isFirstResponder());
    EXPECT_EQ(menu.visibleTitles(), QStringList({"粘贴"}));
    tapCommand("粘贴");
    EXPECT_EQ(box.text(), QStringLiteral("从别处拷贝"));
    EXPECT_FALSE(menu.isMenuVisible());

    driver().longPressAt(middle);
    EXPECT_EQ(box.text(), QStringLiteral("从别处拷贝")) << "the held finger's lift is no tap";
    EXPECT_EQ(menu.visibleTitles(), box.offeredWithText);
    tapCommand("全选");
    EXPECT_EQ(box.selection(), (fnd::Range{0, 5}));
    // Back at once, without a second hold, with what the selection allows.
    EXPECT_EQ(menu.visibleTitles(), QStringList({"剪切", "拷贝", "粘贴"}));
    QGuiApplication::clipboard()->clear();
    tapCommand("拷贝");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("从别处拷贝"));
    box.view->resignFirstResponder();
  }
}

// The menu a held finger brought up leaves as soon as it has nothing left to act on: when its box loses the
// focus, when the box's text changes (a key, a change by code such as the clearing after a send), or when the
// text is sent with Return.
TEST_F(TextSelectionTest, AHeldFingersMenuLeavesWhenItsBoxLosesFocusChangesOrSends) {
  auto& menu = EditMenu::sharedMenuController();
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("贴"));
  struct Way {
    const char* what;
    std::function<void(const Box&)> act;
  };
  const auto key = [this](int code, const QString& text) { DesktopRunner::sendKey(window(), code, text); };
  const auto setText = [](const Box& b, const QString& text) {
    if (auto f = std::dynamic_pointer_cast<TextField>(b.view)) f->setText(text);
    if (auto v = std::dynamic_pointer_cast<TextView>(b.view)) v->setText(text);
  };
  const std::vector<Way> ways = {
      {"a key typed", [&](const Box&) { key(Qt::Key_A, QStringLiteral("a")); }},
      {"a backspace", [&](const Box&) { key(Qt::Key_Backspace, QString()); }},
      {"Return", [&](const Box&) { key(Qt::Key_Return, QStringLiteral("\r")); }},
      {"the text set by code", [&](const Box& b) { setText(b, QString()); }},
      {"the focus lost", [](const Box& b) { b.view->resignFirstResponder(); }},
  };
  for (const Box& box : boxes(window())) {
    for (const Way& way : ways) {
      SCOPED_TRACE(std::string(box.what) + ", " + way.what);
      const Point middle = box.view->convertRectToView(box.view->bounds(), nullptr).center();
      setText(box, QStringLiteral("ab"));
      advance(1);
      driver().longPressAt(middle);
      ASSERT_TRUE(menu.isMenuVisible());
      way.act(box);
      EXPECT_FALSE(menu.isMenuVisible());
      box.view->resignFirstResponder();
    }
  }
}

// In a window, Control with V, C, X and A work on the box being edited, through the desktop's clipboard; a
// secure field gives nothing away, and a plain key still types.
TEST_F(TextSelectionTest, ControlKeysPasteCopyCutAndSelectAllThroughTheDesktopClipboard) {
  ui::DesktopRunner runner(window());
  auto* clipboard = QGuiApplication::clipboard();
  const auto key = [&](int code, const QString& text, Qt::KeyboardModifiers modifiers) {
    return DesktopRunner::sendKey(window(), code, text, modifiers);
  };
  for (const Box& box : boxes(window())) {
    SCOPED_TRACE(box.what);
    ASSERT_TRUE(box.view->becomeFirstResponder());
    clipboard->setText(QStringLiteral("ab"));
    EXPECT_TRUE(key(Qt::Key_V, QStringLiteral("\x16"), Qt::ControlModifier));
    EXPECT_TRUE(key(Qt::Key_V, QStringLiteral("v"), Qt::NoModifier));
    EXPECT_EQ(box.text(), QStringLiteral("abv"));
    EXPECT_TRUE(key(Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier));
    EXPECT_EQ(box.selection(), (fnd::Range{0, 3}));
    clipboard->clear();
    EXPECT_TRUE(key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier));
    EXPECT_EQ(clipboard->text(), QStringLiteral("abv"));
    clipboard->clear();
    EXPECT_TRUE(key(Qt::Key_X, QStringLiteral("\x18"), Qt::ControlModifier));
    EXPECT_EQ(clipboard->text(), QStringLiteral("abv"));
    EXPECT_EQ(box.text(), QString());
    // Nothing to copy now: the key does nothing, and types no control character either.
    EXPECT_FALSE(key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier));
    EXPECT_EQ(box.text(), QString());
    box.view->resignFirstResponder();
  }
  auto secret = std::make_shared<TextField>(Rect(20, 430, 300, 20));
  secret->setSecureTextEntry(true);
  window()->addSubview(secret);
  ASSERT_TRUE(secret->becomeFirstResponder());
  secret->setText(QStringLiteral("1234"));
  EXPECT_TRUE(key(Qt::Key_A, QStringLiteral("\x01"), Qt::ControlModifier));
  clipboard->setText(QStringLiteral("kept"));
  EXPECT_FALSE(key(Qt::Key_C, QStringLiteral("\x03"), Qt::ControlModifier));
  EXPECT_FALSE(key(Qt::Key_X, QStringLiteral("\x18"), Qt::ControlModifier));
  EXPECT_EQ(clipboard->text(), QStringLiteral("kept"));
  EXPECT_EQ(secret->text(), QStringLiteral("1234"));
}

}  // namespace
