// Card layout costs with the real fonts at width 375: laying out 1,000 realistic note cards, measuring the same
// text runs with the font alone (the floor any layout pays), and drawing one screen of laid-out cards.
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/layout/KRModelContentView.h"
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/Screen.h"

#include <benchmark/benchmark.h>

#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QImage>

#include <cstdlib>
#include <memory>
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

// A feed of notes: mostly text of one to eight sentences, some with a picture or a grid.
std::vector<std::shared_ptr<KRRestFeed>> feed(int count) {
  std::vector<std::shared_ptr<KRRestFeed>> out;
  std::srand(7);
  for (int i = 0; i < count; ++i) {
    auto note = std::make_shared<KRRestNote>();
    note->setIsLocal(false);
    note->setLast_update_timestamp(1699990000 - i * 3600);
    note->setComments_count(i % 4);
    if (i % 5 == 0) note->setLocation_name(QString::fromUtf8("上海·外滩"));
    QString text;
    const int parts = 1 + std::rand() % 8;
    for (int p = 0; p < parts; ++p) text += sentences()[std::rand() % sentences().size()];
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

// The text items of those cards, each run measured whole with the font alone: one shaping pass per run, nothing
// cached, on the same 72-dpi device the text metrics use.
void BM_MeasureSameRunsWithFontAlone(benchmark::State& state) {
  setUp();
  const auto manager = KRLayoutManager::shareManager();
  static const QImage device = ui::ImageContext::makeBitmap(1, 1, false);
  QHash<QString, std::shared_ptr<QFontMetricsF>> fonts;
  std::vector<std::pair<QString, std::shared_ptr<QFontMetricsF>>> runs;
  for (const auto& note : feed(1000)) {
    const auto info = manager->layoutWithNewFeedModel(note);
    for (const auto& item : info->items()) {
      if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item)) {
        auto& metrics = fonts[text->font().key()];
        if (!metrics) metrics = std::make_shared<QFontMetricsF>(text->font().qfont(), &device);
        runs.emplace_back(text->text(), metrics);
      }
    }
  }
  for (auto _ : state) {
    for (const auto& [text, metrics] : runs) benchmark::DoNotOptimize(metrics->horizontalAdvance(text));
  }
  state.counters["runs"] = double(runs.size());
}
BENCHMARK(BM_MeasureSameRunsWithFontAlone)->Unit(benchmark::kMillisecond)->MinTime(2);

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
