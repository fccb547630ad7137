#include "Platform/Foundation/Locale.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Views/Label.h"

#include "tests/support/UIDriver.h"

#include <QColor>
#include <QImage>

using namespace ui;

namespace {

// A row as a list screen makes one: its own two-line label in the content view, placed from the content view's
// width, on a white content view.
class NoteCell final : public TableViewCell {
 public:
  NoteCell() : TableViewCell(TableViewCellStyle::Value1, QStringLiteral("note")) {}
  void build() {
    contentView()->setBackgroundColor(Color::white());
    label = std::make_shared<Label>();
    label->setFont(Font::systemFontOfSize(15));
    label->setNumberOfLines(2);
    label->setBackgroundColor(Color::clear());
    contentView()->addSubview(label);
  }
  void layoutSubviews() override {
    TableViewCell::layoutSubviews();
    label->setFrame({20, 5, contentView()->bounds().width() - 40, 40});
  }
  std::shared_ptr<Label> label;
};

class Notes final : public TableViewDataSource, public TableViewDelegate {
 public:
  int numberOfRowsInSection(TableView&, int) override { return 3; }
  TableViewCell::Ptr cellForRowAtIndexPath(TableView& tv, const IndexPath& p) override {
    auto cell = std::dynamic_pointer_cast<NoteCell>(tv.dequeueReusableCellWithIdentifier(QStringLiteral("note")));
    if (!cell) {
      cell = std::make_shared<NoteCell>();
      cell->build();
    }
    cell->label->setText(QStringLiteral("一条草稿 %1").arg(p.row));
    return cell;
  }
  std::optional<double> heightForRowAtIndexPath(TableView&, const IndexPath&) override { return 60.0; }
  bool handlesEditCommits() const override { return true; }
};

class TableEditingTest : public korrintest::UITestCase {};

int darkPixels(const QImage& image, const QRect& area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (QColor(image.pixel(x, y)).lightness() < 100) ++n;
    }
  }
  return n;
}

// In editing every row shows its round red mark in the gap at its left; a tap on the mark brings in the delete
// button, titled in the phone's language, and the row's text stays in view beside it.
TEST_F(TableEditingTest, EditingShowsTheDeleteMarkAndAButtonInThePhonesLanguageBesideTheRowsText) {
  struct Case {
    const char* locale;
    const char* title;
  };
  for (const Case& c : {Case{"zh_CN", "删除"}, Case{"en_US", "Delete"}}) {
    SCOPED_TRACE(c.locale);
    fnd::Locale::setCurrent(fnd::Locale(QString::fromLatin1(c.locale)));
    auto notes = std::make_shared<Notes>();
    auto table = std::make_shared<TableView>(Rect(0, 0, 320, 400));
    table->setDataSource(notes);
    table->setDelegate(notes);
    window()->addSubview(table);
    table->reloadData();
    table->setEditing(true, true);
    table->layoutIfNeeded();
    const double rowY = table->rectForRowAtIndexPath({1, 0}).midY();

    QImage shot = driver().screenshot();
    const double s = shot.width() / window()->bounds().width();
    // The mark's red, above its white bar.
    const QPoint onMark(int(TableViewCell::EditingIndent / 2 * s), int((rowY - 7) * s));
    const QColor mark(shot.pixel(onMark));
    EXPECT_GT(mark.red(), 200);
    EXPECT_LT(mark.green(), 100);

    driver().tapAt({TableViewCell::EditingIndent / 2, rowY});
    auto cell = std::dynamic_pointer_cast<NoteCell>(table->cellForRowAtIndexPath({1, 0}));
    ASSERT_TRUE(cell);
    ASSERT_TRUE(cell->showingDeleteConfirmation());
    const auto button = driver().findView([&](const View& v) {
      const auto* label = dynamic_cast<const Label*>(&v);
      return label && label->superview().get() == cell.get() && label->text() == QString::fromUtf8(c.title);
    });
    EXPECT_TRUE(button);

    // The row's text is drawn between the gap and the button.
    shot = driver().screenshot();
    const Rect text = cell->label->convertRectToView(cell->label->bounds(), nullptr);
    EXPECT_GE(text.minX(), TableViewCell::EditingIndent);
    EXPECT_LE(text.maxX(), 320 - TableViewCell::DeleteConfirmationWidth);
    EXPECT_GT(darkPixels(shot, QRect(int(text.minX() * s), int(text.minY() * s), int(80 * s), int(text.height() * s))),
              20);
    // The mark stays in the gap while the button shows.
    EXPECT_EQ(QColor(shot.pixel(onMark)), mark);

    table->setEditing(false, false);
    table->removeFromSuperview();
  }
}

}  // namespace
