#pragma once

#include "Classes/layout/KRDrawItem.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Views/Screen.h"
#include "tests/support/TestCase.h"

#include <QStringList>

#include <memory>

namespace layouttest {

// Fixed metrics: every cluster is half the point size wide and lines are as high as the point size, so a
// 10-point font gives 5 points per character and 10-point lines.
class LayoutTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    korrintest::TestCase::SetUp();
    metrics_ = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
  }
  void TearDown() override {
    ui::Screen::mainScreen().reset();
    metrics_.reset();
    korrintest::TestCase::TearDown();
  }
  static void setScreenWidth(double width) { ui::Screen::mainScreen().configure({width, 667}, 2); }

 private:
  std::unique_ptr<ui::TextMetrics::Scope> metrics_;
};

template <typename List>
QStringList texts(const List& items) {
  QStringList out;
  for (const auto& item : items) {
    if (const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item)) out << text->text();
  }
  return out;
}

}  // namespace layouttest
