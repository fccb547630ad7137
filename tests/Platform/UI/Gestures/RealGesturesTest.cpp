#include "Platform/UI/Geometry/AffineTransform.h"
#include "Platform/UI/Runners/DesktopRunner.h"
#include "Platform/UI/Gestures/PinchGestureRecognizer.h"
#include "Platform/UI/Lists/ScrollView.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Input/TextField.h"
#include "Platform/UI/Input/TextView.h"

#include "tests/support/UIDriver.h"

#include <QStringList>

#include <cmath>

using namespace ui;

namespace {

class RealGesturesTest : public korrintest::UITestCase {};

class Zoomer : public ScrollViewDelegate {
 public:
  QStringList calls;
  View::Ptr zoom;
  View::Ptr viewForZoomingInScrollView(ScrollView&) override { return zoom; }
  void scrollViewWillBeginZooming(ScrollView&, const View::Ptr&) override { calls << "willBeginZooming"; }
  void scrollViewDidEndZooming(ScrollView&, const View::Ptr&, double scale) override {
    calls << QString("didEndZooming %1").arg(scale);
  }
};

TEST_F(RealGesturesTest, APinchZoomsTheViewForZoomingAroundTheFingers) {
  auto zoomer = std::make_shared<Zoomer>();
  auto scroll = std::make_shared<ScrollView>(Rect(0, 0, 320, 480));
  zoomer->zoom = std::make_shared<View>(Rect(0, 0, 320, 480));
  scroll->addSubview(zoomer->zoom);
  scroll->setContentSize({320, 480});
  window()->addSubview(scroll);
  // Without a scale range there is nothing to zoom, and no pinch recogniser to take two fingers.
  scroll->setDelegate(zoomer);
  EXPECT_EQ(scroll->pinchGestureRecognizer(), nullptr);
  scroll->setMaximumZoomScale(3);
  ASSERT_NE(scroll->pinchGestureRecognizer(), nullptr);

  // Fingers 100 points apart at (100, 200) end 200 apart: twice the scale, that content point stays under
  // them (within the wobble of the driver moving one finger before the other).
  driver().pinch({100, 200}, 100, 2);
  EXPECT_NEAR(scroll->zoomScale(), 2, 1e-6);
  EXPECT_EQ(scroll->contentSize(), Size(640, 960));
  EXPECT_NEAR(scroll->contentOffset().x, 100, 2);
  EXPECT_NEAR(scroll->contentOffset().y, 200, 2);
  EXPECT_EQ(zoomer->calls, QStringList({"willBeginZooming", "didEndZooming 2"}));

  // Past the maximum the scale follows the fingers, then springs back to it after they lift.
  zoomer->calls.clear();
  driver().pinch({160, 240}, 50, 4);
  EXPECT_GT(scroll->zoomScale(), 3);
  EXPECT_TRUE(driver().runUntil([&] { return !zoomer->calls.isEmpty() && zoomer->calls.last().startsWith("didEnd"); }));
  EXPECT_NEAR(scroll->zoomScale(), 3, 1e-6);
  EXPECT_EQ(zoomer->calls, QStringList({"willBeginZooming", "didEndZooming 3"}));

  // Once zooming is no longer possible the recogniser leaves.
  scroll->setMaximumZoomScale(1);
  EXPECT_EQ(scroll->pinchGestureRecognizer(), nullptr);
}

class Rows : public TableViewDataSource, public TableViewDelegate {
 public:
  QStringList calls;
  bool editable = true;
  bool commits = true;
  int rows = 20;
  int numberOfRowsInSection(TableView&, int) override { return rows; }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    auto cell = tv.dequeueReusableCellWithIdentifier("c");
    if (!cell) {
      cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, "c");
    }
    cell->textLabel()->setText(QString::number(p.row));
    return cell;
  }
  bool canEditRowAtIndexPath(TableView&, const IndexPath&) override { return editable; }
  bool handlesEditCommits() const override { return commits; }
  void commitEditingStyle(TableView& tv, TableViewCellEditingStyle, const IndexPath& p) override {
    calls << "delete " + p.toString();
    --rows;
    tv.deleteRowsAtIndexPaths({p}, TableViewRowAnimation::Fade);
  }
  void willBeginEditingRowAtIndexPath(TableView&, const IndexPath& p) override { calls << "willBegin " + p.toString(); }
  void didSelectRowAtIndexPath(TableView&, const IndexPath& p) override { calls << "select " + p.toString(); }
};

TEST_F(RealGesturesTest, ALeftSwipeOnARowOffersDeleteWhereEditingIsAllowedAndCommitted) {
  auto rows = std::make_shared<Rows>();
  auto table = std::make_shared<TableView>(window()->bounds());
  table->setDataSource(rows);
  table->setDelegate(rows);
  window()->addSubview(table);
  table->layoutIfNeeded();

  // Row 2 spans 88..132: a quick stroke to the left across it.
  driver().swipe({250, 110}, {100, 110});
  ASSERT_EQ(table->swipedIndexPath(), IndexPath(2, 0));
  EXPECT_EQ(rows->calls, QStringList({"willBegin 0-2"}));
  EXPECT_EQ(table->contentOffset(), Point(0, 0));
  auto cell = table->cellForRowAtIndexPath(IndexPath(2, 0));
  ASSERT_NE(cell, nullptr);

  // Its button deletes the row; the swipe selected nothing.
  const Rect button = cell->deleteConfirmationRect();
  ASSERT_FALSE(button.isEmpty());
  driver().tapAt(cell->convertPointToView({button.midX(), button.midY()}, nullptr));
  EXPECT_EQ(rows->calls, QStringList({"willBegin 0-2", "delete 0-2"}));
  EXPECT_FALSE(table->swipedIndexPath());

  // A right swipe, a slow drag and a table that allows no editing show nothing.
  driver().swipe({100, 110}, {250, 110});
  driver().pan({250, 110}, {100, 110}, 3.0, 30);
  EXPECT_FALSE(table->swipedIndexPath());
  rows->editable = false;
  driver().swipe({250, 110}, {100, 110});
  EXPECT_FALSE(table->swipedIndexPath());
  // Nor a row its data source would allow but whose delete nobody acts on: no button that does nothing.
  rows->editable = true;
  rows->commits = false;
  rows->calls.clear();
  driver().swipe({250, 110}, {100, 110});
  EXPECT_FALSE(table->swipedIndexPath());
  EXPECT_TRUE(rows->calls.isEmpty()) << rows->calls.join(", ").toStdString();
  ASSERT_NE(table->cellForRowAtIndexPath(IndexPath(2, 0)), nullptr);
  EXPECT_TRUE(table->cellForRowAtIndexPath(IndexPath(2, 0))->deleteConfirmationRect().isEmpty());
  rows->commits = true;

  // In a table turned into a horizontal list, the same stroke scrolls it instead.
  table->removeFromSuperview();
  auto strip = std::make_shared<TableView>(Rect(0, 0, 80, 320));
  strip->setDataSource(rows);
  strip->setDelegate(rows);
  strip->setTransform(AffineTransform::makeRotation(-M_PI / 2));
  strip->setCenter({160, 140});
  window()->addSubview(strip);
  strip->layoutIfNeeded();
  driver().swipe({250, 140}, {100, 140});
  EXPECT_FALSE(strip->swipedIndexPath());
  EXPECT_GT(strip->contentOffset().y, 100);
}

TEST_F(RealGesturesTest, DesktopKeysGoToTheFirstRespondersTextInput) {
  auto field = std::make_shared<TextField>(Rect(0, 0, 200, 30));
  auto notes = std::make_shared<TextView>(Rect(0, 40, 200, 100));
  window()->addSubview(field);
  window()->addSubview(notes);

  // Nobody has the focus: keys are left to the desktop window.
  EXPECT_FALSE(DesktopRunner::sendKey(window(), Qt::Key_A, "a"));
  EXPECT_FALSE(DesktopRunner::sendKey(nullptr, Qt::Key_A, "a"));

  ASSERT_TRUE(field->becomeFirstResponder());
  struct Key {
    int key;
    QString text;
    bool used;
  };
  const std::vector<Key> keys = {{Qt::Key_A, "a", true},          {Qt::Key_unknown, "你", true},
                                 {Qt::Key_Left, "", true},        {Qt::Key_B, "b", true},
                                 {Qt::Key_Backspace, "\b", true}, {Qt::Key_A, QString(QChar(1)), false},
                                 {Qt::Key_Shift, "", false}};
  for (const auto& k : keys) {
    EXPECT_EQ(DesktopRunner::sendKey(window(), k.key, k.text), k.used) << k.key;
  }
  EXPECT_EQ(field->text(), "a你");
  EXPECT_EQ(notes->text(), "");

  // The focus moves: so do the keys, Return included.
  ASSERT_TRUE(notes->becomeFirstResponder());
  EXPECT_TRUE(DesktopRunner::sendKey(window(), Qt::Key_X, "x"));
  EXPECT_TRUE(DesktopRunner::sendKey(window(), Qt::Key_Return, "\r"));
  EXPECT_TRUE(DesktopRunner::sendKey(window(), Qt::Key_Y, "y"));
  EXPECT_EQ(notes->text(), "x\ny");
  EXPECT_EQ(field->text(), "a你");
  notes->resignFirstResponder();
  EXPECT_FALSE(DesktopRunner::sendKey(window(), Qt::Key_Z, "z"));
  EXPECT_EQ(notes->text(), "x\ny");
}

TEST_F(RealGesturesTest, TheCaretBlinksOnTheClockAndStaysSolidWhileTyping) {
  auto field = std::make_shared<TextField>(Rect(20, 20, 200, 30));
  auto notes = std::make_shared<TextView>(Rect(20, 80, 200, 100));
  window()->addSubview(field);
  window()->addSubview(notes);
  const auto caretPixelIsBlue = [&](const View::Ptr& view, const Rect& caret) {
    const Point p = view->convertPointToView({caret.midX(), caret.midY()}, nullptr);
    const QImage shot = driver().screenshot();
    const double s = shot.width() / window()->bounds().width();
    const QColor c = shot.pixelColor(int(p.x * s), int(p.y * s));
    return c.blue() > 200 && c.red() < 60;
  };

  for (int which = 0; which < 2; ++which) {
    const bool isField = which == 0;
    View::Ptr view = isField ? View::Ptr(field) : View::Ptr(notes);
    TextInput& input = isField ? static_cast<TextInput&>(*field) : static_cast<TextInput&>(*notes);
    const auto visible = [&] { return isField ? field->isCaretVisible() : notes->isCaretVisible(); };
    const auto caret = [&] { return isField ? field->caretRect() : notes->caretRect(); };
    ASSERT_TRUE(isField ? field->becomeFirstResponder() : notes->becomeFirstResponder());

    // Shown, hidden, shown: half a second each, and what is drawn follows.
    EXPECT_TRUE(visible());
    EXPECT_TRUE(caretPixelIsBlue(view, caret()));
    advance(0.6);
    EXPECT_FALSE(visible()) << which;
    EXPECT_FALSE(caretPixelIsBlue(view, caret())) << which;
    advance(0.5);
    EXPECT_TRUE(visible()) << which;
    EXPECT_TRUE(caretPixelIsBlue(view, caret())) << which;

    // A key in the hidden half shows it at once, and it stays for a full half second from then.
    advance(0.5);
    ASSERT_FALSE(visible());
    input.insertText("a");
    EXPECT_TRUE(visible()) << which;
    EXPECT_TRUE(caretPixelIsBlue(view, caret())) << which;
    advance(0.4);
    EXPECT_TRUE(visible()) << which;
    input.moveCaret(-1);
    advance(0.4);
    EXPECT_TRUE(visible()) << which;

    // Not editing: no caret, and no timer left running.
    ASSERT_TRUE(isField ? field->resignFirstResponder() : notes->resignFirstResponder());
    EXPECT_FALSE(visible());
  }
}

}  // namespace
