#include "Classes/notes/KRControlBar.h"
#include "Classes/notes/KREmotionScrollView.h"
#include "Classes/notes/KREmotionView.h"
#include "Classes/notes/KRMoodChoosingView.h"
#include "Classes/notes/KRMoodManager.h"
#include "Classes/notes/KRPictureView.h"
#include "Classes/notes/helpers/KREmotionManager.h"

#include "Platform/UI/Views/Screen.h"
#include "tests/support/UIDriver.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <cmath>

namespace {

class Target final : public KRControlBarTarget {
 public:
  QStringList calls;
  void timePressed() override { calls << QStringLiteral("time"); }
  void emotionPressed() override { calls << QStringLiteral("emotion"); }
  void voicePressed() override { calls << QStringLiteral("voice"); }
  void picturePressed() override { calls << QStringLiteral("picture"); }
  void cameraPressed() override { calls << QStringLiteral("camera"); }
};

class ComposerPartsTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    korrintest::UITestCase::SetUp();
    KREmotionManager::shareManager()->reset();
  }
  void TearDown() override {
    KREmotionManager::shareManager()->reset();
    korrintest::UITestCase::TearDown();
  }

  static void useScreenWidth(double width) { ui::Screen::mainScreen().configure({width, 568}, 2); }

  // A sticker package of `count` stickers with plain names in Documents/expression.
  static void writePackage(const QString& id, int count) {
    const QString dir = KREmotionManager::expressionDirectory() + u'/' + id;
    ASSERT_TRUE(QDir().mkpath(dir));
    QFile file(dir + QStringLiteral("/conf.json"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    QString items;
    for (int i = 0; i < count; ++i) {
      items += QStringLiteral("%1{\"name\":\"s%2.png\",\"desc\":\"贴%2\"}").arg(i ? QStringLiteral(",") : QString()).arg(i);
    }
    file.write(QStringLiteral(R"({"package":"%1","count":"%2","items":[%3]})").arg(id).arg(count).arg(items).toUtf8());
  }

  // Writes down what the keyboard tells its delegate.
  class Listener final : public KREmotionViewDelegate {
   public:
    explicit Listener(QStringList& heard) : heard_(heard) {}
    void emotionWithString(const QString& text) override { heard_ << text; }
    void emotionWithPackage(const QString& package, int index, const QVariantMap& userInfo) override {
      heard_ << QStringLiteral("%1#%2").arg(package).arg(index);
      EXPECT_TRUE(userInfo.isEmpty());
    }
    void emotionDidSend() override { heard_ << QStringLiteral("send"); }

   private:
    QStringList& heard_;
  };

  KREmotionView::Ptr showKeyboard(double width) {
    auto keyboard = KREmotionView::initWithFrame({0, 667 - 216, width, 216});
    keyboard->setDelegate(listener_);
    window()->addSubview(keyboard);
    window()->layoutIfNeeded();
    return keyboard;
  }
  // The key with the tag on the middle page view.
  static std::shared_ptr<KREmotionButton> key(const KREmotionView::Ptr& keyboard, int tag) {
    for (const auto& k : keyboard->pageViews()[1]->objects()) {
      if (k->superview() && k->tag() == tag) return k;
    }
    return nullptr;
  }
  static int keysShown(const KREmotionView::Ptr& keyboard) {
    int n = 0;
    for (const auto& k : keyboard->pageViews()[1]->objects()) n += k->superview() ? 1 : 0;
    return n;
  }

  QStringList heard_;
  std::shared_ptr<Listener> listener_ = std::make_shared<Listener>(heard_);
};

TEST_F(ComposerPartsTest, EmoticonBoardsHaveTheirColumnsAndPagesAtEachWidth) {
  struct Case {
    double width;
    int columns;
    int keysPerPage;  // emoticons plus the delete key
    int pages;
  };
  for (const Case c : {Case{320, 6, 18, 5}, Case{375, 7, 21, 5}, Case{414, 8, 24, 4}}) {
    auto keyboard = KREmotionView::initWithFrame({0, 0, c.width, 216});
    EXPECT_EQ(keyboard->colCount(), c.columns) << c.width;
    EXPECT_EQ(keyboard->numOfPages(), c.pages) << c.width;
    EXPECT_EQ(keysShown(keyboard), c.keysPerPage) << c.width;
    EXPECT_EQ(keyboard->pageControl()->numberOfPages(), c.pages) << c.width;
  }
}

TEST_F(ComposerPartsTest, KeysSendTheirTokenTheDeleteKeyAndStickersTheirPackageAndIndex) {
  auto keyboard = showKeyboard(375);
  const auto first = key(keyboard, 1);
  const auto del = key(keyboard, KREmotionInternalView::kDeleteTag);
  ASSERT_TRUE(first && del);
  driver().tap(first);
  driver().tap(del);
  const QString name = KREmotionManager::shareManager()->map_ch().value(QStringLiteral("1"));
  ASSERT_FALSE(name.isEmpty());
  EXPECT_EQ(heard_, (QStringList{QStringLiteral("[/%1]").arg(name), QStringLiteral("del")}));

  // The delete key sits in the last cell of every page, the last page included.
  for (int page = 0; page < keyboard->numOfPages(); ++page) {
    keyboard->pageViews()[1]->loadViewWithPage(page);
    const auto d = key(keyboard, KREmotionInternalView::kDeleteTag);
    ASSERT_TRUE(d) << page;
    EXPECT_EQ(d->frame(), ui::Rect(45 * 6, 90, 45, 45)) << page;
  }

  writePackage(QStringLiteral("bunny"), 17);
  heard_.clear();
  keyboard->setSelectedBoardIndex(1);
  EXPECT_EQ(keyboard->numOfPages(), 3);  // 4 columns by 2 rows
  keyboard->pageViews()[1]->loadViewWithPage(0);
  const auto sticker = key(keyboard, 2);
  ASSERT_TRUE(sticker);
  driver().tap(sticker);
  EXPECT_EQ(heard_, QStringList{QStringLiteral("bunny#2")});
}

// The delete key is drawn as one: a grey key pointing left with a light cross in it, not a plain box.
TEST_F(ComposerPartsTest, TheDeleteKeyShowsItsMark) {
  auto keyboard = showKeyboard(375);
  const auto del = key(keyboard, KREmotionInternalView::kDeleteTag);
  ASSERT_TRUE(del);
  const QImage shot = driver().screenshot();
  const double scale = shot.width() / window()->bounds().width();
  const ui::Rect picture = del->imageView()->convertRectToView(del->imageView()->bounds(), nullptr);
  ASSERT_GT(picture.width(), 0);
  const auto at = [&](double fx, double fy) {
    return QColor(shot.pixel(int((picture.minX() + fx * picture.width()) * scale),
                             int((picture.minY() + fy * picture.height()) * scale)));
  };
  const QColor body = at(0.42, 0.5);
  const QColor cross = at(0.63, 0.5);
  const QColor tipCorner = at(0.05, 0.15);
  EXPECT_LT(body.lightness(), 190);
  EXPECT_GT(cross.lightness(), 235);
  // The pointed end leaves the panel showing in the key's corner.
  EXPECT_GT(std::abs(tipCorner.lightness() - body.lightness()), 30);
}

TEST_F(ComposerPartsTest, StickerBoardsPageByTwoRowsAndAnEmptyPackageStillHasOnePage) {
  useScreenWidth(320);
  writePackage(QStringLiteral("bunny"), 16);
  writePackage(QStringLiteral("panda"), 17);
  writePackage(QStringLiteral("heart"), 0);
  auto keyboard = KREmotionView::initWithFrame({0, 0, 320, 216});
  for (const auto& [board, pages] : std::vector<std::pair<int, int>>{{1, 2}, {2, 3}, {3, 1}}) {
    keyboard->setSelectedBoardIndex(board);
    EXPECT_EQ(keyboard->colCount(), 4) << board;
    EXPECT_EQ(keyboard->numOfPages(), pages) << board;
    EXPECT_EQ(keyboard->currentPageIndex(), 0) << board;
  }
}

TEST_F(ComposerPartsTest, SwipingRunsRoundFromTheLastPageToTheFirstAndBack) {
  auto keyboard = showKeyboard(375);
  const auto swipe = [&](bool forward) {
    const ui::Point a{300, 667 - 150};
    const ui::Point b{60, 667 - 150};
    driver().swipe(forward ? a : b, forward ? b : a);
    advance(1.0);
  };
  swipe(false);
  EXPECT_EQ(keyboard->currentPageIndex(), 4);
  EXPECT_TRUE(key(keyboard, 4 * 20 + 1));  // the last page starts at emoticon 81
  swipe(true);
  EXPECT_EQ(keyboard->currentPageIndex(), 0);
  EXPECT_TRUE(key(keyboard, 1));
  swipe(true);
  EXPECT_EQ(keyboard->currentPageIndex(), 1);
  EXPECT_EQ(keyboard->pageControl()->currentPage(), 1);
  // Paging makes no new keys once a page of each kind has been seen.
  const auto pool = keyboard->pageViews()[1]->objects().size();
  swipe(true);
  swipe(true);
  EXPECT_EQ(keyboard->pageViews()[1]->objects().size(), pool);
}

TEST_F(ComposerPartsTest, ThePagerWrapsAtBothEndsAndShowsASinglePageThreeTimes) {
  auto pager = KREmotionScrollView::create({0, 0, 300, 216});
  std::vector<std::array<int, 3>> asked;
  pager->setFetchAllContentViewAtIndex([&](int previous, int current, int next) {
    asked.push_back({previous, current, next});
    return std::vector<ui::View::Ptr>{std::make_shared<ui::View>(), std::make_shared<ui::View>(),
                                      std::make_shared<ui::View>()};
  });
  pager->setTotalPagesCount([] { return 1; });
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked.back(), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(pager->contentViews().size(), 3u);
  EXPECT_EQ(pager->contentOffset(), ui::Point(300, 0));

  pager->setTotalPagesCount([] { return 5; });
  EXPECT_EQ(asked.back(), (std::array<int, 3>{4, 0, 1}));
  for (const auto& [index, valid] : {std::pair{-1, 4}, std::pair{5, 0}, std::pair{3, 3}, std::pair{0, 0}}) {
    EXPECT_EQ(pager->getValidNextPageIndexWithPageIndex(index), valid) << index;
  }
  // No pages: nothing is asked for.
  pager->setTotalPagesCount([] { return 0; });
  EXPECT_EQ(asked.size(), 2u);
}

TEST_F(ComposerPartsTest, MenuAndSendButtonShowOnlyAsTheFlagsSay) {
  auto keyboard = showKeyboard(375);
  struct Case {
    bool menu, send;
    bool menuShown, sendShown;
    double indicatorY;
  };
  for (const Case c : {Case{false, false, false, false, 216 - 35}, Case{true, false, false, false, 216 - 35},
                       Case{false, true, false, true, 216 - 35}, Case{true, true, true, true, 216 - 70}}) {
    keyboard->setShowEmotionMenu(c.menu);
    keyboard->setShowSendButton(c.send);
    keyboard->layoutIfNeeded();
    EXPECT_EQ(!keyboard->menuTableView()->isHidden(), c.menuShown);
    EXPECT_EQ(!keyboard->sendButton()->isHidden(), c.sendShown);
    EXPECT_EQ(keyboard->pageControl()->frame().origin.y, c.indicatorY);
  }
  driver().tap(keyboard->sendButton());
  EXPECT_EQ(heard_, QStringList{QStringLiteral("send")});
}

TEST_F(ComposerPartsTest, ControlBarButtonsSitAtTheirCentresAndCarryBadges) {
  for (const auto& [width, centres] : std::vector<std::pair<double, std::vector<double>>>{
           {320, {30, 95, 160, 225, 290}}, {375, {57.5, 122.5, 187.5, 252.5, 317.5}}}) {
    useScreenWidth(width);
    auto target = std::make_shared<Target>();
    auto bar = KRControlBar::initWithTarget(target);
    bar->setFrame({0, 400, width, KRControlBar::kHeight});
    window()->addSubview(bar);
    for (int i = 0; i < KRControlBar::kSlots; ++i) {
      EXPECT_EQ(bar->button(i)->center(), ui::Point(centres[std::size_t(i)], 61)) << width << " " << i;
      driver().tap(bar->button(i));
    }
    EXPECT_EQ(target->calls, (QStringList{QStringLiteral("time"), QStringLiteral("emotion"), QStringLiteral("voice"),
                                          QStringLiteral("picture"), QStringLiteral("camera")}));
    // Both mood button forms end 15 points from the right.
    EXPECT_EQ(bar->moodButton()->frame().maxX(), width - 15);
    bar->setMoodIcon(KRMoodManager::shareInstance()->moodWithIndex(1));
    EXPECT_EQ(bar->moodButton()->frame(), ui::Rect(width - 82, 7, 67, 24));
    bar->removeFromSuperview();
  }

  auto bar = KRControlBar::initWithTarget({});
  bar->setNumber(3, 3);
  EXPECT_EQ(bar->picButton()->tipsLabel()->text(), QStringLiteral("3"));
  EXPECT_FALSE(bar->picButton()->tipsLabel()->isHidden());
  bar->setNumber(0, 3);
  EXPECT_TRUE(bar->picButton()->tipsLabel()->isHidden());
  for (const int bad : {5, -1}) {
    bar->setSelected(true, bad);
    bar->setNumber(7, bad);
  }
  for (int i = 0; i < KRControlBar::kSlots; ++i) EXPECT_FALSE(bar->button(i)->isSelected());
  const QString longPlace = QStringLiteral("浙江省杭州市西湖区北山街道断桥残雪旁边的小码头");
  bar->setLocationText(longPlace);
  const double textWidth = bar->locationButton()->contentLabel()->frame().size.width;
  EXPECT_GT(textWidth, 200);
  EXPECT_EQ(bar->locationButton()->frame().size.width, textWidth + 35);
  EXPECT_EQ(bar->locationText(), longPlace);
}

TEST_F(ComposerPartsTest, PicturePanelPutsTheAddButtonInTheFirstFreeCell) {
  auto panel = KRPictureView::initWithFrame({0, 0, 320, 216});
  ASSERT_EQ(panel->pictureArray().size(), 9u);
  EXPECT_EQ(panel->getImageViewFrame(4), ui::Rect(20, 80, 60, 60));  // four to a row at 320
  EXPECT_EQ(panel->addPictureButton()->frame(), panel->getImageViewFrame(0));
  EXPECT_FALSE(panel->addPictureButton()->isHidden());
  EXPECT_EQ(KRPictureView::initWithFrame({0, 0, 375, 216})->getImageViewFrame(5), ui::Rect(20, 80, 60, 60));
  EXPECT_FALSE(KRMoodManager::shareInstance()->moodWithIndex(0));
  EXPECT_FALSE(KRMoodManager::shareInstance()->moodWithIndex(6));
}

TEST_F(ComposerPartsTest, MoodChooserReportsAFaceAndClosesOnATapOutside) {
  int chosen = 0;
  auto chooser = std::make_shared<KRMoodChoosingView>();
  chooser->showPosition({175, 400}, [&](int mood) { chosen = mood; });
  advance(0.5);
  // Between two faces: stays open.
  driver().tapAt({175 + 13 + 27 + 3, 400 + 20});
  advance(0.5);
  EXPECT_TRUE(chooser->superview());
  driver().tapAt({175 + 13 + 34 * 2 + 13, 400 + 19});
  EXPECT_EQ(chosen, 3);
  EXPECT_FALSE(chooser->superview());

  chosen = 0;
  auto again = std::make_shared<KRMoodChoosingView>();
  again->showPosition({175, 400}, [&](int mood) { chosen = mood; });
  advance(0.5);
  driver().tapAt({20, 100});
  advance(0.5);
  EXPECT_FALSE(again->superview());
  EXPECT_EQ(chosen, 0);
}

}  // namespace
