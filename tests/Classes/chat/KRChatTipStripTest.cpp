// The hint strip of the chat's edit mode: the whole hint shows, none of it shortened or cut.
#include "tests/Classes/chat/ChatScreenFixture.h"

#include "Classes/shell/widgets/KRNavTipsView.h"

#include "Platform/UI/Views/TextFit.h"

namespace {

class KRChatTipStripTest : public chat_screen_test::ChatScreenFixture {};

TEST_F(KRChatTipStripTest, TheEditModeHintShowsWhole) {
  ASSERT_NE(openChat(), nullptr);
  // "生成点滴" on the bar.
  const auto bar = chat_->navigationController()->navigationBar();
  ASSERT_FALSE(bar->rightViews().empty());
  driver().tap(bar->rightViews().front());
  advance(0.5);
  ASSERT_TRUE(chat_->tableView()->isEditing());

  const auto strip = KRNavTipsView::shareInstance();
  ASSERT_EQ(strip->superview(), chat_->view());
  const auto& label = strip->titleLabel();
  EXPECT_EQ(label->text(), QStringLiteral("勾选聊天对话，然后点击【确定】，即可将所选定的聊天对话生成一条恋爱点滴"));
  // Under the bar, its label filling it, every line of the hint laid out in full.
  EXPECT_EQ(strip->frame().minY(), KRNavTipsView::kRestingY);
  EXPECT_GE(strip->frame().height(), KRNavTipsView::kHeight);
  EXPECT_EQ(label->frame(), strip->bounds());
  const auto layout = label->currentLayout();
  EXPECT_FALSE(layout.isTruncated());
  QString shown;
  for (std::size_t i = 0; i < layout.lines().size(); ++i) shown += layout.lineText(i);
  EXPECT_EQ(shown.toStdString(), label->text().toStdString());
  EXPECT_GE(layout.lines().size(), 2u) << "the hint is wider than the phone";
  const auto cuts = ui::TextFit::check(*strip);
  EXPECT_TRUE(cuts.empty()) << ui::TextFit::describe(cuts).toStdString();
  // The strip's arrow is hidden for a plain tip; its colour reaches the strip's bottom row of pixels.
  const QImage shot = driver().screenshot();
  const double scale = double(shot.width()) / window()->bounds().width();
  const QColor bottom = shot.pixelColor(int(10 * scale), int((strip->frame().maxY() - 1) * scale));
  const QColor below = shot.pixelColor(int(10 * scale), int((strip->frame().maxY() + 3) * scale));
  EXPECT_NE(bottom, below) << "the strip ends where its frame does";

  // Leaving the edit mode takes the strip away.
  driver().tap(bar->leftViews().front());
  advance(0.5);
  EXPECT_EQ(strip->superview(), nullptr);
}

}  // namespace
