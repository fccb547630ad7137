// Rendering and hit-testing costs of a typical list screen: 12 cards of text and pictures on a 375 × 667
// screen at scale 2.
#include "Platform/UI/Drawing/ImageContext.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>

#include <cstdlib>
#include <memory>
#include <vector>

using namespace ui;

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_uirenderbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

Image::Ptr picture(const Color& a, const Color& b, double points) {
  ImageContext ctx({points, points}, false, 2);
  ctx.context().setFillColor(a);
  ctx.context().fillRect({0, 0, points, points});
  ctx.context().setFillColor(b);
  ctx.context().fillEllipseInRect({points / 4, points / 4, points / 2, points / 2});
  return ctx.image();
}

class Card final : public View {
 public:
  explicit Card(int index) : View(Rect{}) {
    setBackgroundColor(Color::white());
    layer()->setCornerRadius(6);
    avatar_ = std::make_shared<ImageView>(picture(Color::orange(), Color::white(), 36));
    avatar_->layer()->setCornerRadius(18);
    avatar_->setClipsToBounds(true);
    name_ = std::make_shared<Label>();
    name_->setFont(Font::boldSystemFontOfSize(14));
    name_->setText(QStringLiteral("小明 & Alice #%1").arg(index));
    body_ = std::make_shared<Label>();
    body_->setFont(Font::systemFontOfSize(13));
    body_->setNumberOfLines(2);
    body_->setTextColor(Color::darkGray());
    body_->setText(
        QStringLiteral("今天一起去看了电影，晚上吃了火锅 🍲 Then we walked home along the river and talked "
                       "about the trip next month."));
    thumb_ = std::make_shared<ImageView>(picture(Color::cyan(), Color::blue(), 40));
    thumb_->setContentMode(ContentMode::ScaleAspectFill);
    thumb_->setClipsToBounds(true);
  }

  void attach() {
    addSubview(avatar_);
    addSubview(name_);
    addSubview(body_);
    addSubview(thumb_);
  }

  void layoutSubviews() override {
    const Rect b = bounds();
    avatar_->setFrame({8, 8, 36, 36});
    thumb_->setFrame({b.size.width - 48, 6, 40, 40});
    name_->setFrame({52, 4, b.size.width - 108, 18});
    body_->setFrame({52, 22, b.size.width - 108, 30});
  }

  std::vector<std::shared_ptr<Label>> labels() const { return {name_, body_}; }

 private:
  std::shared_ptr<ImageView> avatar_;
  std::shared_ptr<Label> name_;
  std::shared_ptr<Label> body_;
  std::shared_ptr<ImageView> thumb_;
};

struct Screenful {
  std::shared_ptr<Window> window;
  View::Ptr list;
  std::vector<std::shared_ptr<Card>> cards;

  Screenful() {
    app();
    Screen::mainScreen().reset();
    window = std::make_shared<Window>();
    list = std::make_shared<View>(window->bounds());
    list->setBackgroundColor(Color::colorWithWhite(0.94));
    window->setRootView(list);
    for (int i = 0; i < 12; ++i) {
      auto card = std::make_shared<Card>(i);
      card->setFrame({6, 6 + i * 55.0, 363, 50});
      card->setAutoresizingMask(AutoresizingFlexibleWidth);
      list->addSubview(card);
      card->attach();
      cards.push_back(card);
    }
    (void)window->renderImage();
  }
};

void BM_FullRepaint(benchmark::State& state) {
  Screenful s;
  for (auto _ : state) {
    QImage img = s.window->renderImage();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// Every label redraws its text as well: the cost after a list reload.
void BM_FullRepaintWithTextRedraw(benchmark::State& state) {
  Screenful s;
  for (auto _ : state) {
    for (const auto& card : s.cards) {
      for (const auto& label : card->labels()) {
        label->setNeedsDisplay();
      }
    }
    QImage img = s.window->renderImage();
    benchmark::DoNotOptimize(img.constBits());
  }
}
BENCHMARK(BM_FullRepaintWithTextRedraw)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

void BM_HitTestAndLayout(benchmark::State& state) {
  Screenful s;
  std::vector<Point> points;
  for (int i = 0; i < 12; ++i) {
    points.push_back({20, 10 + i * 55.0 + 20});
    points.push_back({340, 10 + i * 55.0 + 20});
  }
  for (auto _ : state) {
    for (const auto& card : s.cards) {
      card->setNeedsLayout();
    }
    s.window->layoutIfNeeded();
    for (const Point& p : points) {
      benchmark::DoNotOptimize(s.window->hitTest(p, nullptr));
    }
  }
}
BENCHMARK(BM_HitTestAndLayout)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
