#include "tests/Classes/notes/FeedFixture.h"
#include "tests/support/BadgeProbe.h"

#include "Classes/DB/rows/KRMessage.h"
#include "Classes/Model/KRRestMessage.h"
#include "Classes/chat/rows/KRChatViewCell.h"
#include "Classes/chat/rows/MessageModel.h"
#include "Classes/discover/KRMessageCenter.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/notes/KRNoteDetailRecordCells.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRTipsButton.h"
#include "Platform/UI/Views/Screen.h"

#include <QDir>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

// The chat's input bar, and a point inside a chat bubble clear of its text and arrow with the colours of the
// saver's and the partner's bubbles.
const QColor kBarColour(0xF7, 0xF7, 0xF7);
const ui::Point kBubbleProbe{14, 5};
const QColor kMineColour(0x5D, 0xD2, 0xFF);

// One offscreen render per screen, checked where the screen's parts must be.
class KRFeedScreenshotTest : public FeedScreens {
 protected:
  // The colour at a point of a view, in the last shot.
  [[nodiscard]] QColor at(const ui::View::Ptr& view, const ui::Point& p) const {
    const ui::Point w = view->convertPointToView(p, nullptr);
    const double s = shot_.width() / ui::Screen::mainScreen().bounds().size.width;
    return shot_.pixelColor(int(w.x * s), int(w.y * s));
  }
  void shoot(const QString& name) {
    settle(1);
    window_->layoutIfNeeded();
    shot_ = driver().screenshot(qEnvironmentVariableIsSet("KORRIN_SHOTS") ? qEnvironmentVariable("KORRIN_SHOTS") + "/" + name : QDir(sandboxRoot()).filePath(name));
    ASSERT_FALSE(shot_.isNull());
  }
  void openRow(int row) {
    const auto& table = feed_->tableView();
    table->scrollToRowAtIndexPath({row, 0}, ui::TableViewScrollPosition::Middle, false);
    settle(0.5);
    window_->layoutIfNeeded();
    const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
    driver().tapAt(table->convertPointToView({r.origin.x + 30, r.origin.y + r.size.height - 12}, nullptr));
    settle();
  }
  template <typename Cell>
  [[nodiscard]] std::shared_ptr<Cell> visible(const std::shared_ptr<ui::TableView>& table) const {
    for (const auto& cell : table->visibleCells()) {
      if (auto found = std::dynamic_pointer_cast<Cell>(cell)) return found;
    }
    return nullptr;
  }
  QImage shot_;
};

TEST_F(KRFeedScreenshotTest, FeedDetailAndChatRecordDrawTheirParts) {
  const qint64 when = 1500000000;
  const qint64 note = serviceNote(when, QStringLiteral("第一次一起看海"));
  serviceComment(note, when + 10, QStringLiteral("下次还去"));
  QJsonArray messages;
  for (int i = 0; i < 3; ++i) {
    messages.append(QJsonObject{{"msgid", QStringLiteral("r%1").arg(i)},
                                {"timestamp", (when - 100 + i * 20) * 1000},
                                {"from", QString::number(i == 1 ? couple_.femaleId : couple_.maleId)},
                                {"to", "x"},
                                {"body", QJsonObject{{"type", 1}, {"msg", QStringLiteral("消息 %1").arg(i)}}}});
  }
  serviceNote(when - 3600, QString(), 6, {{"messages", messages}});
  refresh();
  ASSERT_EQ(kinds(), "qnnq");

  // The feed: the cover's picture area above white note cards.
  shoot("feed.png");
  const auto card = visible<KRFeedNoteCell>(feed_->tableView());
  ASSERT_TRUE(card);
  EXPECT_EQ(at(card->backgroundView(), {4, card->backgroundView()->bounds().size.height - 4}), QColor(Qt::white));
  const auto cover = feed_->coverView();
  // No group photo yet: the default picture, blue at its foot, where a bare fill would be pink.
  const QColor foot = at(cover->imageView(), {4, cover->imageView()->bounds().size.height - 4});
  EXPECT_GT(foot.blue(), foot.red() + 40) << foot.name().toStdString();

  // A note's detail: the card, a comment, the reply bar at the bottom.
  openRow(1);
  auto detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController());
  ASSERT_TRUE(detail);
  ASSERT_TRUE(waitUntil([&] {
    return detail->dataSourceAndDelegate() && detail->dataSourceAndDelegate()->comments().size() == 1;
  }));
  shoot("detail.png");
  const auto detailCard = visible<KRDetailNoteCell>(detail->tableView());
  ASSERT_TRUE(detailCard);
  EXPECT_EQ(at(detailCard->backgroundView(), {4, 4}), QColor(Qt::white));
  const auto bar = detail->inputToolbar();
  EXPECT_EQ(at(bar, {2, 2}), kBarColour);
  EXPECT_NEAR(bar->convertPointToView({0, bar->bounds().size.height}, nullptr).y,
              ui::Screen::mainScreen().bounds().size.height, 1);

  // The chat record: its saver's messages in the sender's colour on the right, the partner's in white.
  detail->back();
  settle();
  openRow(2);
  detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(feedNav()->topViewController());
  ASSERT_TRUE(detail);
  shoot("record.png");
  int mine = 0;
  int theirs = 0;
  for (const auto& cell : detail->tableView()->visibleCells()) {
    const auto row = std::dynamic_pointer_cast<KRChatViewCell>(cell);
    if (!row) continue;
    const auto& bubble = row->bubbleView();
    ASSERT_TRUE(bubble);
    const QColor c = at(bubble, kBubbleProbe);
    if (row->messageModel()->isSender()) {
      ++mine;
      EXPECT_EQ(c, kMineColour);
    } else {
      ++theirs;
      EXPECT_EQ(c, QColor(Qt::white));
    }
  }
  EXPECT_EQ(mine, 2);
  EXPECT_EQ(theirs, 1);
  const auto footer = visible<KRNoteDetailRecordFooterCell>(detail->tableView());
  ASSERT_TRUE(footer);
  EXPECT_EQ(footer->tipsLabel()->text(), "记录了3条聊天对话");
}

}  // namespace

namespace {

class KRFeedBadgeShotTest : public KRFeedScreenshotTest {};

// The message button's badge stays whole on the screen for one, two and three digits: its red pill is drawn as
// wide as it is made, and clear of the screen's right edge.
TEST_F(KRFeedBadgeShotTest, TheMessageBadgeIsDrawnWholeInsideTheScreen) {
  const auto button = std::dynamic_pointer_cast<KRTipsButton>(feed_->messageItem()->customView());
  ASSERT_TRUE(button);
  const auto centre = KRMessageCenter::shareCenter();
  for (const int wanted : {2, 42, 123}) {
    SCOPED_TRACE(wanted);
    // Unread replies in the store make the count, as the message centre's fetch leaves them.
    for (int n = centre->menuMessageCount(0); n < wanted; ++n) {
      auto row = std::make_shared<KRMessage>();
      row->setMessage_type(KRMessageTypeReply);
      row->setMessage_id(900000 + n);
      row->setContent(QStringLiteral("回复"));
      row->setIs_read(0);
      row->setCreate_timestamp(1500000000 + n);
      ASSERT_TRUE(engine()->insertModel(row));
    }
    fnd::NotificationCenter::defaultCenter().post(NSNotification_KRNotification::notificationWithName(
        kKRRefreshFeedNotification, KRRefreshOperationReload, KRRefreshTypeMessages, {}));
    shoot(QStringLiteral("feed-badge-%1.png").arg(wanted));
    const auto& badge = button->tipsLabel();
    ASSERT_FALSE(badge->isHidden());
    ASSERT_EQ(badge->text(), QString::number(centre->menuMessageCount(0)));
    ASSERT_EQ(badge->text().size(), QString::number(wanted).size());

    // The red columns of the bar's right end.
    const double s = shot_.width() / ui::Screen::mainScreen().bounds().size.width;
    const auto [first, last] = korrintest::barBadgeColumns(shot_, s);
    ASSERT_GE(first, 0) << "no badge drawn";
    EXPECT_LT(last, shot_.width() - int(2 * s)) << "the badge runs to the screen's edge";
    EXPECT_NEAR((last - first + 1) / s, badge->frame().width(), 1.5);
  }
}

}  // namespace
