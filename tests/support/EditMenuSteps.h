#pragma once

// The edit menu used by finger: a hold brings it up, a tap on a title runs the command. For tests of the
// program's text boxes, which must behave alike whatever screen holds them.

#include "tests/support/UIDriver.h"

#include "Platform/Foundation/Pasteboard.h"
#include "Platform/UI/Input/EditMenu.h"
#include "Platform/UI/Input/TextView.h"

#include <gtest/gtest.h>

#include <QString>
#include <QStringList>

namespace korrintest {

// Taps the shown command with this title.
inline void tapMenuCommand(UIDriver& driver, const QString& title) {
  auto& menu = ui::EditMenu::sharedMenuController();
  ASSERT_TRUE(menu.isMenuVisible()) << title.toStdString();
  const auto titles = menu.visibleTitles();
  const auto at = titles.indexOf(title);
  ASSERT_GE(at, 0) << title.toStdString() << " not in " << titles.join(QLatin1Char(',')).toStdString();
  driver.tapAt(menu.itemFrame(std::size_t(at)).center());
}

// Holds a finger just past the end of a one-line text: the caret goes there and the menu comes up.
inline void holdAtTextEnd(UIDriver& driver, ui::TextView& box) {
  box.setSelectedRange({box.text().size(), 0});
  const ui::Rect caret = box.convertRectToView(box.caretRect(), nullptr);
  driver.longPressAt({caret.maxX() + 2, caret.midY()});
}

// "A[/微笑]BC", with "BC" selected by 选择 and cut: the emoticon stays, "BC" replaces an older copy on the
// clipboard, and 粘贴 puts it back. `box` is the screen's own text view, on screen with room for the menu.
inline void expectCutAfterAnEmoticonAndPasteBack(UIDriver& driver, ui::TextView& box) {
  const QString code = QStringLiteral("[/微笑]");
  fnd::Pasteboard::generalPasteboard()->setString(QStringLiteral("早先拷贝的"));
  box.setText(QStringLiteral("A") + code + QStringLiteral("BC"));
  box.layoutIfNeeded();
  ASSERT_NO_FATAL_FAILURE(holdAtTextEnd(driver, box));
  ASSERT_TRUE(box.isFirstResponder());
  ASSERT_NO_FATAL_FAILURE(tapMenuCommand(driver, QStringLiteral("选择")));
  ASSERT_EQ(box.selectedRange(), (fnd::Range{6, 2}));
  ASSERT_NO_FATAL_FAILURE(tapMenuCommand(driver, QStringLiteral("剪切")));
  EXPECT_EQ(box.text(), QStringLiteral("A") + code);
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("BC"));
  EXPECT_FALSE(ui::EditMenu::sharedMenuController().isMenuVisible());

  ASSERT_NO_FATAL_FAILURE(holdAtTextEnd(driver, box));
  ASSERT_NO_FATAL_FAILURE(tapMenuCommand(driver, QStringLiteral("粘贴")));
  EXPECT_EQ(box.text(), QStringLiteral("A") + code + QStringLiteral("BC"));
}

}  // namespace korrintest
