// korrin-card-sample: one card of every family, laid out and drawn with the real fonts at the phone widths 320,
// 375 and 414 side by side, each card under its family's name, written to the PNG given as the first argument
// (korrin-card-sample.png by default).

#include "tools/card-sample/CardSamples.h"

#include "Platform/UI/Drawing/DrawingContext.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/StringDrawing.h"
#include "Platform/UI/Views/Screen.h"

#include <QGuiApplication>
#include <QImage>
#include <QTextStream>

#include <algorithm>
#include <cstdlib>

namespace {

constexpr double kWidths[] = {320, 375, 414};
constexpr double kGap = 20;
constexpr double kLabelHeight = 18;
// Used for both the screen and the image context, so cards are laid out and drawn at the same
// scale.
constexpr double kScale = 2;

struct Column {
  double width = 0;
  std::vector<cardsample::Card> cards;
  // Has to add up the same steps as the drawing loop in main, or the tallest column would be cut.
  // Cards 100 and 60 high give 20 + (18 + 100 + 20) + (18 + 60 + 20) = 256.
  [[nodiscard]] double height() const {
    double h = kGap;
    for (const auto& card : cards) h += kLabelHeight + card.info->size().height + kGap;
    return h;
  }
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt picks its platform here, so the variable is set first; the 0 keeps a value already in the
  // environment.
  QGuiApplication app(argc, argv);
  std::vector<Column> columns;
  cardsample::setUpAccounts();
  for (const double width : kWidths) {
    // Goes before cards(), which lays out at the screen's current width.
    ui::Screen::mainScreen().configure({width, 667}, kScale);
    columns.push_back({width, cardsample::cards()});
  }
  // One gap on the left and one after each column: 320 + 375 + 414 + 4 × 20 = 1189 points, 2378
  // pixels at scale 2.
  double total = kGap;
  double tallest = 0;
  for (const auto& column : columns) {
    total += column.width + kGap;
    tallest = std::max(tallest, column.height());
  }
  ui::ImageContext::begin({total, tallest}, true, kScale);
  ui::DrawingContext& ctx = *ui::DrawingContext::current();
  ctx.setFillColor(ui::Color(0.93, 0.93, 0.93, 1));
  ctx.fillRect({0, 0, total, tallest});
  const ui::Font label = ui::Font::systemFontOfSize(11);
  double x = kGap;
  for (const auto& column : columns) {
    double y = kGap;
    for (const auto& card : column.cards) {
      ui::StringDrawing::drawAtPoint(QStringLiteral("%1 · %2").arg(card.family).arg(column.width), {x, y}, label,
                                     ui::Color(0.4, 0.4, 0.4, 1));
      y += kLabelHeight;
      const ui::Size size = card.info->size();
      ctx.setFillColor(ui::Color::white());
      ctx.fillRect({x, y, size.width, size.height});
      // Items draw from the card's own origin. Without the restore, each shift would add to the
      // next card's.
      ctx.saveGState();
      ctx.translateCTM(x, y);
      for (const auto& item : card.info->items()) item->draw();
      ctx.restoreGState();
      y += size.height + kGap;
    }
    x += column.width + kGap;
  }
  // Taken before end(), which closes the context the picture is read from.
  const QImage image = ui::ImageContext::imageFromCurrent()->cgImage();
  ui::ImageContext::end();
  cardsample::clearAccounts();
  const QString path = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("korrin-card-sample.png");
  const bool saved = image.save(path);
  QTextStream(stdout) << (saved ? "wrote " : "could not write ") << path << "\n";
  return saved ? 0 : 1;
}
