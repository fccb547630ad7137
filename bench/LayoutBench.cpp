// Card layout costs with the real fonts at width 375: laying out 1,000 realistic note cards; its floor, the
// same text runs measured by the same cached advances; its peer, Qt's text layout breaking the same texts into
// lines; the steps every card takes besides measuring, each alone; and drawing one screen of laid-out cards.
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRModelContentView.h"
#include "Classes/layout/KRTextParser.h"
#include "Classes/shell/services/Tools.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Screen.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTextLayout>

#include <cstdlib>
#include <memory>
#include <optional>
#include <vector>

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_layoutbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

const QStringList& sentences() {
  static const QStringList list{
      QString::fromUtf8("今天一起去看了电影，晚上吃了火锅[/开心]"),
      QStringLiteral("Then we walked home along the river and talked about the trip next month."),
      QString::fromUtf8("记得带伞，明天会下雨哦[/下雨] {url:http://example.com/weather,text:天气预报}"),
      QString::fromUtf8("{text:纪念日快乐,color:#ff6699} 我们在一起一千天啦[/爱心][/爱心]"),
      QStringLiteral("Coffee at 9? I'll bring the croissants [/ok]"),
      QString::fromUtf8("周末去海边拍照，顺便看日落。这次一定要早点出发，不然又要堵车了。"),
      QString::fromUtf8("晚安[/晚安]\n明天见"),
  };
  return list;
}

// The notes' texts: one to eight sentences each.
std::vector<QString> noteTexts(int count) {
  std::vector<QString> out;
  std::srand(7);
  for (int i = 0; i < count; ++i) {
    QString text;
    const int parts = 1 + std::rand() % 8;
    for (int p = 0; p < parts; ++p) text += sentences()[std::rand() % sentences().size()];
    out.push_back(text);
  }
  return out;
}

qint64 noteTime(int i) { return 1699990000 - qint64(i) * 3600; }

// A feed of notes: mostly text, some with a picture or a grid.
std::vector<std::shared_ptr<KRRestFeed>> feed(int count) {
  std::vector<std::shared_ptr<KRRestFeed>> out;
  const std::vector<QString> texts = noteTexts(count);
  for (int i = 0; i < count; ++i) {
    auto note = std::make_shared<KRRestNote>();
    note->setIsLocal(false);
    note->setLast_update_timestamp(noteTime(i));
    note->setComments_count(i % 4);
    if (i % 5 == 0) note->setLocation_name(QString::fromUtf8("上海·外滩"));
    const QString& text = texts[std::size_t(i)];
    if (i % 6 == 5) {
      note->setResource_type(5);
      std::vector<std::shared_ptr<KRRestResource>> pictures;
      for (int k = 0; k < 1 + i % 9; ++k) {
        auto image = std::make_shared<KRRestImage>();
        image->setHost(QStringLiteral("media.example"));
        image->setPath(QStringLiteral("p%1.jpg").arg(k));
        image->setDesc(text.left(40));
        pictures.push_back(image);
      }
      note->setResource(pictures);
    } else {
      note->setResource_type(1);
      auto resource = std::make_shared<KRRestText>();
      resource->setContent(text);
      note->setResource({resource});
    }
    out.push_back(KRRestFeed::initWithNote(*note));
  }
  return out;
}

void setUp() {
  app();
  ui::Screen::mainScreen().configure({375, 667}, 2);
}

void BM_LayoutThousandNoteCards(benchmark::State& state) {
  setUp();
  const auto notes = feed(1000);
  const auto manager = KRLayoutManager::shareManager();
  for (auto _ : state) {
    for (const auto& note : notes) benchmark::DoNotOptimize(manager->layoutWithNewFeedModel(note));
  }
}
BENCHMARK(BM_LayoutThousandNoteCards)->Unit(benchmark::kMillisecond)->MinTime(2);

// The text runs those cards show, each with its font.
struct Run {
  QString text;
  ui::Font font;
};

std::vector<Run> runsOf(const std::vector<std::shared_ptr<KRRestFeed>>& notes) {
  const auto manager = KRLayoutManager::shareManager();
  std::vector<Run> runs;
  for (const auto& note : notes) {
    const auto info = manager->layoutWithNewFeedModel(note);
    for (const auto& item : info->items()) {
      if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item))
        runs.push_back({text->text(), text->font()});
    }
  }
  return runs;
}

// The floor: the runs the layout ends with, measured by the provider the layout measures with (the same cached
// cluster advances), without breaking lines, parsing markup or making items.
void BM_MeasureSameRunsFloor(benchmark::State& state) {
  setUp();
  const std::vector<Run> runs = runsOf(feed(1000));
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  for (auto _ : state) {
    for (const Run& run : runs) benchmark::DoNotOptimize(metrics.width(run.text, run.font));
  }
  state.counters["runs"] = double(runs.size());
}
BENCHMARK(BM_MeasureSameRunsFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

// The peer: Qt's own text layout breaking the same texts into lines at the same widths. A card's body runs are
// one paragraph at the body's width; every other run is a paragraph at its own item's width.
void BM_QtTextLayoutSameTexts(benchmark::State& state) {
  setUp();
  const auto manager = KRLayoutManager::shareManager();
  static const QImage device = ui::ImageContext::makeBitmap(1, 1, false);
  struct Paragraph {
    QString text;
    QFont font;
    double width;
  };
  std::vector<Paragraph> paragraphs;
  const double bodyWidth = 375 - 38;
  for (const auto& note : feed(1000)) {
    QString body;
    std::optional<QFont> bodyFont;
    const auto info = manager->layoutWithNewFeedModel(note);
    for (const auto& item : info->items()) {
      const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
      if (!text) continue;
      if (text->font().pointSize() == 15) {
        body += text->text();
        bodyFont = text->font().qfont();
      } else {
        paragraphs.push_back({text->text(), text->font().qfont(), text->rect().size.width});
      }
    }
    if (bodyFont) paragraphs.push_back({body, *bodyFont, bodyWidth});
  }
  for (auto _ : state) {
    for (const Paragraph& p : paragraphs) {
      QTextLayout layout(p.text, p.font, &device);
      layout.beginLayout();
      double height = 0;
      for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(p.width);
        line.setPosition({0, height});
        height += line.height();
      }
      layout.endLayout();
      benchmark::DoNotOptimize(height);
    }
  }
  state.counters["paragraphs"] = double(paragraphs.size());
}
BENCHMARK(BM_QtTextLayoutSameTexts)->Unit(benchmark::kMillisecond)->MinTime(2);

// Steps a note card takes besides measuring, each alone: the time text, parsing the body, and making and freeing
// the card's text items (one object with its own string per run). Their sum with the floor bounds how close the
// layout can come to the floor while cards are made of these parts.
void BM_StepTimeTextsAlone(benchmark::State& state) {
  setUp();
  for (auto _ : state) {
    for (int i = 0; i < 1000; ++i) benchmark::DoNotOptimize(Tools::translateTimestampToExplicitTime(noteTime(i)));
  }
}
BENCHMARK(BM_StepTimeTextsAlone)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_StepParseAlone(benchmark::State& state) {
  setUp();
  const std::vector<QString> texts = noteTexts(1000);
  KRTextNodeList nodes;
  for (auto _ : state) {
    for (const QString& text : texts) {
      nodes.clear();
      benchmark::DoNotOptimize(KRTextParser::parseString(text, nodes));
    }
  }
}
BENCHMARK(BM_StepParseAlone)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_StepTextItemsAlone(benchmark::State& state) {
  setUp();
  const auto manager = KRLayoutManager::shareManager();
  std::vector<std::vector<std::shared_ptr<KRDrawItemText>>> cards;
  for (const auto& note : feed(1000)) {
    const auto info = manager->layoutWithNewFeedModel(note);
    auto& card = cards.emplace_back();
    for (const auto& item : info->items()) {
      if (auto text = std::dynamic_pointer_cast<KRDrawItemText>(item)) card.push_back(std::move(text));
    }
  }
  for (auto _ : state) {
    for (const auto& card : cards) {
      std::vector<std::shared_ptr<KRDrawItem>> made;
      made.reserve(card.size());
      for (const auto& t : card) {
        made.push_back(std::make_shared<KRDrawItemText>(QString(t->text().constData(), t->text().size()), t->rect(),
                                                        t->font(), t->color()));
      }
      benchmark::DoNotOptimize(made.data());
    }
  }
}
BENCHMARK(BM_StepTextItemsAlone)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_DrawOneScreenOfCards(benchmark::State& state) {
  setUp();
  const auto manager = KRLayoutManager::shareManager();
  std::vector<std::shared_ptr<KRModelContentView>> views;
  std::vector<std::shared_ptr<KRLayoutInfo>> infos;
  double y = 0;
  for (const auto& note : feed(40)) {
    if (y > 667) break;
    auto info = manager->layoutWithNewFeedModel(note);
    auto view = std::make_shared<KRModelContentView>();
    view->setFrame({10, y + 10, info->size().width, info->size().height});
    view->setInfo(info);
    y += info->size().height + 10;
    infos.push_back(std::move(info));
    views.push_back(std::move(view));
  }
  for (auto _ : state) {
    ui::ImageContext ctx({375, 667}, true, 2);
    for (const auto& view : views) {
      ctx.context().saveGState();
      ctx.context().translateCTM(view->frame().origin.x, view->frame().origin.y);
      view->drawRect(view->bounds());
      ctx.context().restoreGState();
    }
    benchmark::DoNotOptimize(ctx.bitmap().bits());
  }
  state.counters["cards"] = double(views.size());
}
BENCHMARK(BM_DrawOneScreenOfCards)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace
