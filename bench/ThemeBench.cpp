// A theme switch with a deep stack on screen: five skinned screens of 200 views each (labels, buttons and
// image views that take the skin's colours), all of them restyling, alternating between "cat" and "sheep".
// The five screens are installed as the skin's targets here, so every one of the 1,000 views restyles.
#include "app/AppEnvironment.h"

#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinViewController.h"

#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"
#include "Platform/UI/Views/Window.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QGuiApplication& app() {
  static int argc = 1;
  static char name[] = "korrin_bench_themebench";
  static char* argv[] = {name, nullptr};
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  static QGuiApplication instance(argc, argv);
  return instance;
}

class ThemedScreen final : public KRSkinViewController {
 public:
  static constexpr int kViews = 200;

  void viewDidLoad() override {
    KRSkinViewController::viewDidLoad();
    for (int i = 0; i < kViews; ++i) {
      const ui::Rect frame{double(i % 5) * 74, 70 + double(i / 5) * 14, 70, 12};
      switch (i % 3) {
        case 0: {
          auto label = std::make_shared<ui::Label>(frame);
          label->setText(QStringLiteral("第 %1 行").arg(i));
          view()->addSubview(label);
          labels_.push_back(label);
          break;
        }
        case 1: {
          auto button = std::make_shared<ui::Button>(frame);
          button->setTitle(QStringLiteral("按钮 %1").arg(i), ui::ControlStateNormal);
          view()->addSubview(button);
          buttons_.push_back(button);
          break;
        }
        default: {
          auto image = std::make_shared<ui::ImageView>(frame);
          view()->addSubview(image);
          images_.push_back(image);
          break;
        }
      }
    }
    applySkin();
  }

  void applySkin() override {
    KRSkinViewController::applySkin();
    const auto skin = KRSkinManager::shareInstance();
    const ui::Color text = skin->colorWithKey(QStringLiteral("kSkinMainTextColor")).value_or(ui::Color::black());
    const ui::Color accent = skin->colorWithKey(QStringLiteral("kSkinOmelaMainColor")).value_or(ui::Color::gray());
    const ui::Color selected =
        skin->colorWithKey(QStringLiteral("kSkinMeunBarTextSelectedColor")).value_or(ui::Color::white());
    const auto back = skin->colorWithKey(QStringLiteral("kSkinNavTitleViewColor"));
    for (const auto& label : labels_) label->setTextColor(text);
    for (const auto& button : buttons_) {
      button->setTitleColor(selected, ui::ControlStateNormal);
      button->setBackgroundColor(accent);
    }
    for (const auto& image : images_) image->setBackgroundColor(back);
  }

 private:
  std::vector<std::shared_ptr<ui::Label>> labels_;
  std::vector<std::shared_ptr<ui::Button>> buttons_;
  std::vector<std::shared_ptr<ui::ImageView>> images_;
};

// The program's environment, with this stack's screens as what a theme change restyles.
class StackEnvironment final : public AppEnvironment {
 public:
  std::vector<std::shared_ptr<KRSkinProtocol>> skinTargets() override { return targets; }
  std::vector<std::shared_ptr<KRSkinProtocol>> targets;
};

struct DeepStack {
  QTemporaryDir sandbox;
  std::shared_ptr<ui::Window> window;
  std::vector<std::shared_ptr<ThemedScreen>> screens;
  StackEnvironment environment;
  std::unique_ptr<AppEnvironment::Installed> installed;

  DeepStack() {
    app();
    fnd::Sandbox::setRoot(sandbox.path());
    fnd::Clock::useVirtual(1700000000.0);
    ui::Screen::mainScreen().reset();
    for (int i = 0; i < 5; ++i) screens.push_back(std::make_shared<ThemedScreen>());
    auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(screens.front());
    window = std::make_shared<ui::Window>();
    window->setRootViewController(nav);
    window->makeKeyAndVisible();
    for (std::size_t i = 1; i < screens.size(); ++i) nav->pushViewController(screens[i], false);
    for (const auto& screen : screens) (void)screen->view();
    window->layoutIfNeeded();
    (void)window->renderImage();
    environment.targets.assign(screens.begin(), screens.end());
    installed = std::make_unique<AppEnvironment::Installed>(environment);
  }
};

void BM_ThemeSwitch(benchmark::State& state) {
  DeepStack stack;
  bool cat = true;
  for (auto _ : state) {
    KRSkinManager::shareInstance()->applySkinWithName(cat ? QStringLiteral("cat") : QStringLiteral("sheep"));
    cat = !cat;
  }
}
BENCHMARK(BM_ThemeSwitch)->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(9)->ReportAggregatesOnly(true);

// The same reload and restyle without saving the choice: the share of the durable user-defaults write above.
void BM_RestyleWithoutSaving(benchmark::State& state) {
  DeepStack stack;
  const auto skin = KRSkinManager::shareInstance();
  bool cat = true;
  for (auto _ : state) {
    skin->setCurrentThemeName(cat ? QStringLiteral("cat") : QStringLiteral("sheep"));
    skin->applySkin();
    cat = !cat;
  }
}
BENCHMARK(BM_RestyleWithoutSaving)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

// The switch and the next frame on screen.
void BM_ThemeSwitchAndFrame(benchmark::State& state) {
  DeepStack stack;
  bool cat = true;
  for (auto _ : state) {
    KRSkinManager::shareInstance()->applySkinWithName(cat ? QStringLiteral("cat") : QStringLiteral("sheep"));
    cat = !cat;
    QImage frame = stack.window->renderImage();
    benchmark::DoNotOptimize(frame.constBits());
  }
}
BENCHMARK(BM_ThemeSwitchAndFrame)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(9)
    ->ReportAggregatesOnly(true);

}  // namespace
