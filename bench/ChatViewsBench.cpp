// Chat rows: the row heights of 10,000 mixed messages against measuring their texts with the font alone (goal:
// at most 1.5 times the floor), and one frame of a conversation screen full of bubbles at scale 2 (goal: under
// 4 ms), steady and right after a scroll.
#include "tools/chat-sample/ChatSample.h"

#include "bench/BenchEnvironment.h"

#include "Classes/chat/rows/KRChatTextBubbleView.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Text/TextMetrics.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_chatviewsbench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QApplication instance(argc, argv);
  static QTemporaryDir sandbox;
  fnd::Sandbox::setRoot(sandbox.path());
  chatsample::signInCouple();
  return instance;
}

// Mostly texts of every length (Chinese, English, emoticon tokens, links), then pictures, voice, stickers,
// invitations, videos and places.
std::vector<std::shared_ptr<MessageModel>> mixed(int count) {
  const QString pieces[] = {
      QString::fromUtf8("好的"),
      QString::fromUtf8("今天下班早点回来吃饭吧[/微笑]"),
      QStringLiteral("see you at http://korrin.example/plan tonight"),
      QString::fromUtf8("周末去湖边走走, 带上相机, 顺便把上次没看完的电影看完, 晚上一起做饭[/爱心][/爱心]"),
      QStringLiteral("ok"),
      QString::fromUtf8("我们下个月的旅行: 先坐高铁到杭州, 住两晚, 然后去乌镇, 最后从上海回来. 记得提前订票!"),
  };
  std::vector<std::shared_ptr<MessageModel>> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    const bool own = i % 3 == 0;
    switch (i % 20) {
      case 12:
      case 13: {
        auto m = chatsample::message(2, own);
        m->setSize({double(300 + i % 200), double(200 + i % 300)});
        out.push_back(m);
        break;
      }
      case 14:
      case 15: {
        auto m = chatsample::message(5, own);
        m->setTime(i % 70);
        out.push_back(m);
        break;
      }
      case 16:
        out.push_back(chatsample::message(1, own, 1));
        break;
      case 17:
        out.push_back(chatsample::invitation(1 + i % 5, own));
        break;
      case 18: {
        auto m = chatsample::message(3, own);
        m->setSize({480, 480});
        out.push_back(m);
        break;
      }
      case 19: {
        auto m = chatsample::message(4, own);
        m->setAddress(QString::fromUtf8("湖滨路 18 号"));
        out.push_back(m);
        break;
      }
      default:
        out.push_back(chatsample::text(pieces[i % 6] + QString::number(i), own));
        break;
    }
  }
  return out;
}

void setUp() {
  app();
  ui::Screen::mainScreen().configure({375, 667}, 2);
}

void BM_RowHeightsOfTenThousandMessages(benchmark::State& state) {
  setUp();
  const auto models = mixed(10000);
  for (auto _ : state) {
    double total = 0;
    for (const auto& m : models) total += KRChatViewCell::heightForRowAtIndexPath(*m);
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_RowHeightsOfTenThousandMessages)->Unit(benchmark::kMillisecond)->MinTime(2);

// The floor: each text message's text measured in the bubble's font on one line, nothing else.
void BM_MeasureTheirTextsFloor(benchmark::State& state) {
  setUp();
  const auto models = mixed(10000);
  const ui::TextMetrics& metrics = ui::TextMetrics::current();
  const ui::Font font = KRChatTextBubbleView::textLabelFont();
  for (auto _ : state) {
    double total = 0;
    for (const auto& m : models) {
      if (m->type() == 1 && m->customType() == 0) total += metrics.width(m->content(), font);
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_MeasureTheirTextsFloor)->Unit(benchmark::kMillisecond)->MinTime(2);

struct Screen {
  std::shared_ptr<ui::Window> window;
  std::shared_ptr<chatsample::ChatSampleScreen> screen;
  Screen() {
    setUp();
    window = std::make_shared<ui::Window>();
    screen = std::make_shared<chatsample::ChatSampleScreen>();
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    (void)window->renderImage();
  }
};

void BM_ConversationFrame(benchmark::State& state) {
  Screen s;
  for (auto _ : state) benchmark::DoNotOptimize(s.window->renderImage());
}
BENCHMARK(BM_ConversationFrame)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

// A frame after the list moved by a few points, as while scrolling.
void BM_ConversationFrameWhileScrolling(benchmark::State& state) {
  Screen s;
  const auto& list = s.screen->list();
  double offset = 0;
  for (auto _ : state) {
    offset = offset > 600 ? 0 : offset + 7;
    list->setContentOffset({0, offset});
    benchmark::DoNotOptimize(s.window->renderImage());
  }
}
BENCHMARK(BM_ConversationFrameWhileScrolling)->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly(true);

}  // namespace
