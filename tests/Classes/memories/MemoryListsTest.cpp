#include "tests/Classes/memories/MemoryFixture.h"

#include "tests/Classes/Http/Upload/CloudStoreFixture.h"

#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/layout/KRMediaThumbView.h"
#include "Classes/memories/KRAlbumViewController.h"
#include "Classes/memories/KRAllMemoryViewController.h"
#include "Classes/memories/KRFavorityDetailViewController.h"
#include "Classes/memories/KRMemoryFavoriteCell.h"
#include "Classes/memories/KRMemoryFavoriteEmptyCell.h"
#include "Classes/memories/KRMemorySearchViewController.h"
#include "Classes/notes/KRNoteCell.h"
#include "Classes/notes/KRNoteDetailViewController.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"

#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/SegmentedControl.h"
#include "Platform/UI/Lists/CollectionViewCell.h"
#include "Platform/UI/Views/Screen.h"

#include <QBuffer>
#include <QImage>
#include <QJsonArray>

#include <algorithm>

namespace {

class MemoryListsTest : public MemoryFixture {
 protected:
  void TearDown() override {
    window()->setRootViewController(nullptr);
    // The pictures the album asked for (on a host that never answers) end with their time-out here, not after
    // the test.
    advance(16);
    runUntil([] { return false; }, 0.3);
    MemoryFixture::TearDown();
  }
  std::shared_ptr<ui::NavigationController> mount(const ui::ViewController::Ptr& screen) {
    auto nav = KRNavManager::shareInstance()->createNavControllerWithRootController(screen);
    window()->setRootViewController(nav);
    advance(1);
    window()->layoutIfNeeded();
    return nav;
  }
  // The colour of the screenshot under a point of a view.
  QColor pixel(const QImage& shot, const ui::View::Ptr& view, const ui::Point& point) const {
    const ui::Point p = view->convertPointToView(point, nullptr);
    const double scale = shot.width() / window()->bounds().width();
    return shot.pixelColor(static_cast<int>(p.x * scale), static_cast<int>(p.y * scale));
  }
  static bool near(const QColor& seen, const ui::Color& wanted) {
    const QColor w = wanted.toQColor();
    return std::abs(seen.red() - w.red()) < 12 && std::abs(seen.green() - w.green()) < 12 &&
           std::abs(seen.blue() - w.blue()) < 12;
  }
  static ui::Color skinColor(const char* key) {
    return KRSkinManager::shareInstance()->colorWithKey(QString::fromLatin1(key)).value_or(ui::Color::clear());
  }
};

// ---- the album's day headers

struct AlbumHeader {
  QString day;
  ui::View::Ptr view;
};

std::vector<AlbumHeader> albumHeaders(KRAlbumViewController& album) {
  std::vector<AlbumHeader> out;
  for (const auto& v : album.collectionView()->subviews()) {
    if (!std::dynamic_pointer_cast<ui::CollectionReusableView>(v) || std::dynamic_pointer_cast<ui::CollectionViewCell>(v) ||
        v->isHidden() || v->subviews().empty()) {
      continue;
    }
    const auto day = std::dynamic_pointer_cast<ui::Label>(v->subviews().front());
    out.push_back({day ? day->text() : QString(), v});
  }
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.view->frame().minY() < b.view->frame().minY(); });
  return out;
}

TEST_F(MemoryListsTest, TheAlbumsDayHeaderTakesTheGenderColourOnlyWhilePinnedAtTheTop) {
  for (int d = 0; d < 8; ++d) store(pictures(d + 1, dayStart(20000 + d) + 3600, 9));
  auto album = std::make_shared<KRAlbumViewController>();
  mount(album);
  ASSERT_TRUE(runUntil([&] { return album->album().groups.size() == 8u; }));
  window()->layoutIfNeeded();
  const auto bounds = ui::Screen::mainScreen().bounds();
  const double side = KRAlbumViewController::itemSide(bounds.width(), std::max(bounds.width(), bounds.height()));
  const ui::Color pinnedColour = skinColor("kGenderColor");

  // Each visible header's rule and dot (on its ring, beside the timeline) against where it sits.
  const auto checkHeaders = [&](const char* when) -> std::vector<AlbumHeader> {
    SCOPED_TRACE(when);
    window()->layoutIfNeeded();
    const QImage shot = driver().screenshot();
    const auto headers = albumHeaders(*album);
    int pinned = 0;
    for (const auto& h : headers) {
      // A header only partly on the screen has its rule and dot below its bottom edge.
      if (h.view->convertPointToView({0, 52}, nullptr).y >= window()->bounds().height()) continue;
      const bool atTop = h.view->superview()->convertPointToView(h.view->center(), album->view().get()).y < 95;
      pinned += atTop ? 1 : 0;
      const QColor rule = pixel(shot, h.view, {37, 48.5});
      const QColor dot = pixel(shot, h.view, {side - 15 + 2.5, 48.5});
      EXPECT_TRUE(near(rule, atTop ? pinnedColour : ui::Color::black())) << h.day.toStdString() << " " << rule.name().toStdString();
      EXPECT_TRUE(near(dot, atTop ? pinnedColour : ui::Color::fromHex(0xCCCCCC))) << h.day.toStdString() << " " << dot.name().toStdString();
    }
    EXPECT_EQ(pinned, 1);
    return headers;
  };
  const auto first = checkHeaders("opened");
  ASSERT_GE(first.size(), 2u);

  // The next day's header takes the top, and the first gives its colour back.
  driver().pan({250, 600}, {250, 250}, 1.0, 20);
  advance(3);
  const auto moved = checkHeaders("one day down");
  ASSERT_FALSE(moved.empty());
  EXPECT_NE(moved.front().day, first.front().day);

  // Far down the headers are reused; a reused one shows its new place.
  driver().pan({250, 600}, {250, 100}, 1.0, 20);
  driver().pan({250, 600}, {250, 100}, 1.0, 20);
  advance(3);
  checkHeaders("reused");
  driver().pan({250, 150}, {250, 650}, 1.0, 20);
  advance(3);
  checkHeaders("back up");
}

// The album opens on its newest day right under the bar, goes back up there after a scroll, and every photo of a
// day's grid, whichever its column, opens the viewer at its own index.
TEST_F(MemoryListsTest, TheAlbumOpensAtTheNewestDayUnderTheBarAndEveryColumnOpensTheViewer) {
  for (int d = 0; d < 8; ++d) store(pictures(d + 1, dayStart(20000 + d) + 3600, 9));
  // Every thumbnail is on disk, so each photo has its picture when tapped.
  QImage picture(150, 150, QImage::Format_RGB32);
  picture.fill(QColor(30, 120, 200));
  for (int d = 0; d < 8; ++d) {
    for (int i = 0; i < 9; ++i) {
      const auto url = KRCloudStoreUtils::imageURLWithPath(QStringLiteral("p%1_%2.jpg").arg(d + 1).arg(i),
                                                          QStringLiteral("img.test"), 0);
      net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(picture), std::nullopt, url.toString(), true);
    }
  }
  fnd::UserDefaults::standardUserDefaults()->setBool(true, KRFullImageViewer::kGuideShownKey);
  auto album = std::make_shared<KRAlbumViewController>();
  const auto nav = mount(album);
  ASSERT_TRUE(runUntil([&] { return album->album().groups.size() == 8u; }));
  advance(1);
  window()->layoutIfNeeded();
  const auto& grid = album->collectionView();
  const double barBottom = nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), nullptr).maxY();
  const auto topOfNewest = [&] {
    const auto cell = grid->cellForItemAtIndexPath({0, 0});  // (row, section)
    return cell ? cell->convertRectToView(cell->bounds(), nullptr).minY() : -1000.0;
  };
  const auto headerOfNewest = [&] {
    const auto headers = albumHeaders(*album);
    return headers.empty() ? QString() : headers.front().day;
  };
  const QString newestDay =
      QStringLiteral("%1").arg(NSDate_Extension::getDay(NSDate_Extension::dateFromNumber(20007)), 2, 10, QLatin1Char('0'));
  EXPECT_GE(topOfNewest(), barBottom) << "the newest row is under the bar";
  EXPECT_EQ(headerOfNewest(), newestDay);

  driver().pan({250, 600}, {250, 150}, 0.6, 20);
  advance(3);
  EXPECT_LT(topOfNewest(), barBottom);
  driver().pan({250, 150}, {250, 650}, 0.6, 20);
  driver().pan({250, 150}, {250, 650}, 0.6, 20);
  advance(3);
  window()->layoutIfNeeded();
  EXPECT_GE(topOfNewest(), barBottom) << "scrolled back to the top";

  const auto viewerOnScreen = [&]() -> std::shared_ptr<KRFullImageViewer> {
    for (const auto& child : window()->rootViewController()->childViewControllers()) {
      if (auto viewer = std::dynamic_pointer_cast<KRFullImageViewer>(child)) return viewer;
    }
    return nullptr;
  };
  // The first three photos of the newest day: the left, middle and right column of its first row.
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const auto cell = grid->cellForItemAtIndexPath({row, 0});
    ASSERT_TRUE(cell);
    driver().tap(cell);
    advance(1);
    const auto viewer = viewerOnScreen();
    ASSERT_TRUE(viewer);
    EXPECT_EQ(viewer->initialIndex(), row);
    // Closed as a person closes it: dragged away.
    driver().pan({187, 300}, {187, 600}, 0.3, 10);
    ASSERT_TRUE(waitUntil([&] { return !viewerOnScreen() && !viewer->view()->window(); }));
  }

  // Closed by its note button, the viewer leaves nothing over the window: back from the note, the next photo of
  // the left column opens as well.
  const auto windowViews = window()->subviews().size();
  driver().tap(grid->cellForItemAtIndexPath({3, 0}));
  advance(1);
  auto viewer = viewerOnScreen();
  ASSERT_TRUE(viewer);
  driver().tap(viewer->controlView()->noteButton());
  ASSERT_TRUE(waitUntil([&] { return std::dynamic_pointer_cast<KRNoteDetailViewController>(nav->topViewController()) != nullptr; }));
  advance(1);
  EXPECT_EQ(window()->subviews().size(), windowViews);
  (void)nav->popViewControllerAnimated(true);
  advance(1);
  ASSERT_EQ(nav->topViewController(), album);
  window()->layoutIfNeeded();
  driver().tap(grid->cellForItemAtIndexPath({6, 0}));
  advance(1);
  viewer = viewerOnScreen();
  ASSERT_TRUE(viewer);
  EXPECT_EQ(viewer->initialIndex(), 6);
}

// A fifth column only on the largest phones: a tablet with the same long side keeps four.
TEST_F(MemoryListsTest, TheAlbumTakesAFifthColumnOnlyOnTheLargestPhones) {
  struct Case {
    const char* model;
    double width, height;
    int columns;
  };
  const std::vector<Case> cases{{"iPhone7,2", 375, 667, 4}, {"iPhone7,1", 414, 736, 5}, {"iPhone8,2", 414, 736, 5},
                                {"iPad4,1", 414, 736, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    fnd::Device::setModelIdentifier(QString::fromLatin1(c.model));
    ui::Screen::mainScreen().configure({c.width, c.height}, 2);
    auto album = std::make_shared<KRAlbumViewController>();
    mount(album);
    const auto layout = std::dynamic_pointer_cast<ui::CollectionViewFlowLayout>(album->collectionView()->collectionViewLayout());
    ASSERT_TRUE(layout);
    EXPECT_DOUBLE_EQ(layout->itemSize().width, c.width / c.columns - 4);
    EXPECT_DOUBLE_EQ(layout->sectionInset().left, c.width / c.columns - 8);
  }
  ui::Screen::mainScreen().reset();
}

// ---- the search results

TEST_F(MemoryListsTest, SearchResultsAreNoteCardsWithTheAvatarPicturesVoiceAndVideo) {
  // The photos are red pictures on the cloud store's download host.
  auto& cloud = media_test::cloudStore();
  cloud.clear();
  QImage red(40, 40, QImage::Format_RGB32);
  red.fill(Qt::red);
  QByteArray png;
  QBuffer buffer(&png);
  buffer.open(QIODevice::WriteOnly);
  red.save(&buffer, "PNG");
  QJsonArray images;
  for (int i = 0; i < 3; ++i) {
    const QString key = QStringLiteral("p1_%1.jpg").arg(i);
    cloud.putObject(standin::CloudStore::kNoteBucket, key, png, QStringLiteral("image/png"));
    images.append(QJsonObject{{"host", cloud.downloadHost(standin::CloudStore::kNoteBucket)}, {"path", key}});
  }
  net::ImageCache::sharedImageCache()->clearMemory();
  net::ImageCache::sharedImageCache()->clearDisk();
  const qint64 t = dayStart(20000);
  store(std::make_shared<KRRestNote>(QJsonValue(QJsonObject{
      {"id", 1}, {"event_happen_datetime", t + 300}, {"resource_type", 5}, {"status", 10},
      {"resource", QJsonObject{{"images", images}, {"description", "海边的照片"}}}})));
  store(std::make_shared<KRRestNote>(QJsonValue(QJsonObject{
      {"id", 2}, {"event_happen_datetime", t + 200}, {"resource_type", 3}, {"status", 10},
      {"resource", QJsonObject{{"host", "v.test"}, {"path", "a2.amr"}, {"length", 3}, {"description", "海边的声音"}}}})));
  store(std::make_shared<KRRestNote>(QJsonValue(QJsonObject{
      {"id", 3}, {"event_happen_datetime", t + 100}, {"resource_type", 4}, {"status", 10},
      {"resource", QJsonObject{{"host", "v.test"}, {"path", "v3.mp4"}, {"width", 320}, {"height", 240}, {"length", 5},
                               {"description", "海边的视频"}}}})));
  auto search = std::make_shared<KRMemorySearchViewController>();
  mount(search);
  search->searchBar()->setText(QStringLiteral("海边"));
  search->textDidChange(*search->searchBar(), QStringLiteral("海边"));
  advance(0.5);
  window()->layoutIfNeeded();
  auto& table = *search->tableView();
  ASSERT_EQ(table.numberOfRowsInSection(0), 3);
  std::vector<std::shared_ptr<KRSearchNoteCell>> cards;
  for (int row = 0; row < 3; ++row) {
    cards.push_back(std::dynamic_pointer_cast<KRSearchNoteCell>(table.cellForRowAtIndexPath({row, 0})));
    ASSERT_NE(cards.back(), nullptr) << row;
    EXPECT_FALSE(cards.back()->headImageView()->isHidden());
    EXPECT_NE(cards.back()->headImageView()->image(), nullptr);
  }
  const auto& photos = cards[0]->noteContentView()->imageViewArray();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(photos[std::size_t(i)]->isHidden()) << i;
  EXPECT_TRUE(photos[3]->isHidden());
  ASSERT_TRUE(cards[1]->noteContentView()->hasAudioView());
  EXPECT_FALSE(cards[1]->noteContentView()->audioView()->isHidden());
  EXPECT_FALSE(cards[2]->noteContentView()->videoView()->isHidden());

  // The picture itself shows over its whole slot, not only its background, once it has come.
  const auto& photo = photos[0];
  ASSERT_TRUE(runUntil([&] { return photo->tapEnabled(); }, 10));
  advance(0.5);
  const QImage shot = driver().screenshot();
  const auto size = photo->bounds().size;
  EXPECT_TRUE(near(pixel(shot, photo, {size.width / 2, size.height / 2}), ui::Color::red()));
  EXPECT_TRUE(near(pixel(shot, photo, {size.width - 3, size.height - 3}), ui::Color::red()));
}

// ---- the anniversary list

std::shared_ptr<KRAnniversaryViewController> openAnniversaries(korrintest::UIDriver& driver,
                                                               KRAllMemoryViewController& memories) {
  const auto title = std::dynamic_pointer_cast<KRSkinNavigationTitleView>(memories.navigationItem()->titleView());
  if (!title) return nullptr;
  const auto& segments = title->segmentControl();
  driver.tapAt(segments->convertPointToView({segments->bounds().width() * 0.75, segments->bounds().height() / 2}, nullptr));
  return memories.selectedIndex() == 1 ? memories.anniversaryViewController() : nullptr;
}

TEST_F(MemoryListsTest, AnniversaryCardsSitUnderTheStyledDayCountAndOpenTheirDay) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  store(favorite(1, dateText(today - 5), 20, "第一次旅行"));
  store(favorite(2, dateText(today - 365), 53, "在一起"));
  auto memories = std::make_shared<KRAllMemoryViewController>();
  const auto nav = mount(memories);
  const auto list = openAnniversaries(driver(), *memories);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(runUntil([&] { return list->favoriteDataSource()->favoriteModels().size() == 2u; }));
  window()->layoutIfNeeded();
  auto& table = *list->tableView();

  // Today's yearly one first, then the past one; each a card of 51 points.
  const auto card = [&](int row) {
    return std::dynamic_pointer_cast<KRMemoryFavoriteCell>(table.cellForRowAtIndexPath({row, 0}));
  };
  ASSERT_NE(card(0), nullptr);
  ASSERT_NE(card(1), nullptr);
  EXPECT_EQ(card(0)->descLabel()->text() + card(0)->tipsLabel()->text() + card(0)->countLabel()->text(),
            QStringLiteral("在一起就是今"));
  EXPECT_EQ(card(1)->descLabel()->text() + card(1)->tipsLabel()->text() + card(1)->countLabel()->text(),
            QStringLiteral("第一次旅行已经5"));
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({1, 0}).height(), 51);

  // The day count: bold words, large digits, the last word in the label's own font.
  const auto& header = list->headerView();
  const int start = NSDate_Extension::dateNumberFromDateString(QStringLiteral("2015-03-01"));
  const QString text = KRMemoryFavoriteHeaderView::dayCountText(today, start);
  const auto& styled = header->dateLabel()->attributedText();
  ASSERT_TRUE(styled);
  ASSERT_EQ(styled->string(), text);
  const int digits = static_cast<int>(text.indexOf(QString::number(today - start + 1)));
  ASSERT_GT(digits, 0);
  EXPECT_TRUE(styled->attributesAtIndex(0).font->isBold());
  EXPECT_DOUBLE_EQ(styled->attributesAtIndex(0).font->pointSize(), 20);
  EXPECT_DOUBLE_EQ(styled->attributesAtIndex(digits).font->pointSize(), 30);
  EXPECT_FALSE(styled->attributesAtIndex(styled->length() - 1).font.has_value());
  EXPECT_EQ(header->fellInLoveDateLabel()->text(), QStringLiteral("相恋于2015-03-01"));

  // Each card is a wide bar with small round corners: 20 points in from either end its top and bottom rows are
  // the card's own tint, as in its middle (a picture stretched whole would curve away there).
  {
    const QImage shot = driver().screenshot();
    for (int row = 0; row < 2; ++row) {
      const auto& picture = card(row)->bgImageView();
      const ui::Rect r = picture->bounds();
      for (const double y : {1.0, r.height() - 1}) {
        const QColor middle = pixel(shot, picture, {r.width() / 2, y});
        EXPECT_EQ(pixel(shot, picture, {20, y}), middle) << row << " " << y;
        EXPECT_EQ(pixel(shot, picture, {r.width() - 20, y}), middle) << row << " " << y;
      }
    }
  }

  // A card opens its day.
  driver().tap(card(0));
  advance(1);
  ASSERT_NE(std::dynamic_pointer_cast<KRFavorityDetailViewController>(nav->topViewController()), nullptr);
  driver().tap(nav->navigationBar()->backButtonView());
  advance(1);
  ASSERT_EQ(nav->topViewController(), memories);
}

// Day counts of four and five digits show whole, the description giving way.
TEST_F(MemoryListsTest, AnniversaryDayCountsOfFourAndFiveDigitsShowWhole) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  store(favorite(1, dateText(today + 3650), 20, "十年之后一起去看极光"));
  store(favorite(2, dateText(today - 10957), 20, "她出生的那一天"));
  store(favorite(3, dateText(today + 12), 20, "小长假"));
  auto memories = std::make_shared<KRAllMemoryViewController>();
  const auto nav = mount(memories);
  const auto list = openAnniversaries(driver(), *memories);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(runUntil([&] { return list->favoriteDataSource()->favoriteModels().size() == 3u; }));
  window()->layoutIfNeeded();

  struct Row {
    int row;
    QString tip;
    QString count;
  };
  for (const Row& want : {Row{0, "还有", "12"}, Row{1, "还有", "3650"}, Row{2, "已经", "10957"}}) {
    const auto card = std::dynamic_pointer_cast<KRMemoryFavoriteCell>(list->tableView()->cellForRowAtIndexPath({want.row, 0}));
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->tipsLabel()->text() + card->countLabel()->text(), want.tip + want.count);
    const auto& count = card->countLabel();
    EXPECT_LE(count->sizeThatFits({1000, 46}).width, count->frame().width()) << want.count.toStdString();
    EXPECT_LE(card->tipsLabel()->frame().maxX(), count->frame().minX());
    EXPECT_LE(card->descLabel()->frame().maxX(), card->tipsLabel()->frame().minX());
    // "天" stays where it was, right of the number.
    EXPECT_DOUBLE_EQ(count->frame().maxX(), card->dayTextLabel()->frame().minX() - 2);
  }
}

// A description too long for its place ends, cut short, clear of the word after it: on the screen a strip of the
// card is left bare between its last ink and the first of "还有" or "已经".
TEST_F(MemoryListsTest, ALongDescriptionEndsClearOfTheWordAfterIt) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  store(favorite(1, dateText(today + 12), 20, "我们第一次一起去海边看日出的那天"));
  store(favorite(2, dateText(today - 40), 20, "第一次一起去看海边的日出啊真美"));
  auto memories = std::make_shared<KRAllMemoryViewController>();
  mount(memories);
  const auto list = openAnniversaries(driver(), *memories);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(runUntil([&] { return list->favoriteDataSource()->favoriteModels().size() == 2u; }));
  window()->layoutIfNeeded();
  const QImage shot = driver().screenshot();
  const double scale = shot.width() / window()->bounds().width();
  for (int row = 0; row < 2; ++row) {
    const auto card =
        std::dynamic_pointer_cast<KRMemoryFavoriteCell>(list->tableView()->cellForRowAtIndexPath({row, 0}));
    ASSERT_NE(card, nullptr);
    SCOPED_TRACE(card->tipsLabel()->text().toStdString());
    ASSERT_GE(card->descLabel()->text().size(), 15);
    // The columns of the card's middle line that carry ink, in the screenshot's pixels.
    const ui::Rect desc = card->descLabel()->convertRectToView(card->descLabel()->bounds(), nullptr);
    const ui::Rect tips = card->tipsLabel()->convertRectToView(card->tipsLabel()->bounds(), nullptr);
    const int top = static_cast<int>((desc.midY() - 8) * scale);
    const int bottom = static_cast<int>((desc.midY() + 8) * scale);
    const QColor bare = shot.pixelColor(static_cast<int>((desc.minX() - 4) * scale), (top + bottom) / 2);
    const auto inked = [&](int x) {
      for (int y = top; y <= bottom; ++y) {
        const QColor c = shot.pixelColor(x, y);
        if (std::abs(c.red() - bare.red()) + std::abs(c.green() - bare.green()) + std::abs(c.blue() - bare.blue()) >
            60) {
          return true;
        }
      }
      return false;
    };
    int word = static_cast<int>(tips.minX() * scale);
    while (word < static_cast<int>(tips.maxX() * scale) && !inked(word)) ++word;
    int last = word - 1;
    while (last > static_cast<int>(desc.minX() * scale) && !inked(last)) --last;
    ASSERT_GT(last, static_cast<int>(desc.midX() * scale)) << "the description shows no ink near its end";
    // The card leaves 8 points between the two boxes; the ink keeps to its box.
    EXPECT_GE((word - last - 1) / scale, 7.75) << "ink ends at " << last << ", the word starts at " << word;
  }
}

// A couple that has not set its first day reads day 1 on the anniversary list, as on the cover, never the days
// since 1970; so does a stored date that does not read. The date line says it is not set, as the profile does.
TEST_F(MemoryListsTest, AnUnsetStartDayCountsAsDayOneOnTheAnniversaryList) {
  const QJsonValue starts[] = {QJsonValue(QJsonValue::Undefined), QJsonValue(QString()), QJsonValue(QStringLiteral("soon"))};
  for (const auto& start : starts) {
    SCOPED_TRACE(start.toString().toStdString());
    QJsonObject lover{{"id", 1}};
    if (!start.isUndefined()) lover.insert(QStringLiteral("fell_in_love_date"), start);
    KRUserInfo::shareInfo()->setLover(std::make_shared<KRRestLover>(QJsonValue(lover)));
    auto memories = std::make_shared<KRAllMemoryViewController>();
    mount(memories);
    const auto list = openAnniversaries(driver(), *memories);
    ASSERT_NE(list, nullptr);
    advance(1);
    const auto& styled = list->headerView()->dateLabel()->attributedText();
    ASSERT_TRUE(styled);
    EXPECT_EQ(styled->string(), QStringLiteral("我们相恋第1天"));
    EXPECT_EQ(styled->string(), QStringLiteral("我们相恋第%1天").arg(KRUserInfo::shareInfo()->loveDay()));
    EXPECT_EQ(list->headerView()->fellInLoveDateLabel()->text(),
              start.toString().isEmpty() ? QStringLiteral("相恋于未填写") : QStringLiteral("相恋于soon"));
    window()->setRootViewController(nullptr);
    advance(1);
  }
}

// The header with the start date and the day count shows whole under the navigation bar when the list first
// shows, after each screen it opens comes back, and after the other segment was shown in between.
TEST_F(MemoryListsTest, TheAnniversaryHeaderShowsWholeBelowTheBarAfterPushesAndSwitches) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  store(favorite(1, dateText(today - 365), 53, "在一起"));
  auto memories = std::make_shared<KRAllMemoryViewController>();
  const auto nav = mount(memories);
  const auto list = openAnniversaries(driver(), *memories);
  ASSERT_NE(list, nullptr);
  ASSERT_TRUE(runUntil([&] { return list->favoriteDataSource()->favoriteModels().size() == 1u; }));
  const auto& header = list->headerView();
  const ui::Color ink = skinColor("kSkinMainTextColor");
  const auto expectHeaderWhole = [&](const char* when) {
    SCOPED_TRACE(when);
    advance(1);
    window()->layoutIfNeeded();
    const double barBottom = nav->navigationBar()->convertRectToView(nav->navigationBar()->bounds(), nullptr).maxY();
    const ui::Rect shown = header->convertRectToView(header->bounds(), nullptr);
    EXPECT_NEAR(shown.minY(), barBottom, 0.5) << "the header starts right under the bar";
    // The header's top edge is on the page, not on the bar, and both its lines are drawn.
    const QImage shot = driver().screenshot();
    const QColor bar = pixel(shot, nav->navigationBar(), {5, 5});
    const QColor headerTop = pixel(shot, header, {5, 2});
    EXPECT_GT(std::abs(bar.red() - headerTop.red()) + std::abs(bar.green() - headerTop.green()) +
                  std::abs(bar.blue() - headerTop.blue()),
              60)
        << bar.name().toStdString() << " " << headerTop.name().toStdString();
    for (const auto& label : {header->fellInLoveDateLabel(), header->dateLabel()}) {
      const ui::Rect r = label->convertRectToView(label->bounds(), nullptr);
      EXPECT_GE(r.minY(), barBottom);
      int inked = 0;
      for (double y = 1; y < r.height() - 1; y += 1) {
        for (double x = 0; x < r.width(); x += 1) inked += near(pixel(shot, label, {x, y}), ink) ? 1 : 0;
      }
      EXPECT_GT(inked, 20) << label->text().toStdString();
    }
  };
  expectHeaderWhole("first shown");

  // A card's day and back.
  driver().tap(list->tableView()->cellForRowAtIndexPath({0, 0}));
  advance(1);
  ASSERT_NE(std::dynamic_pointer_cast<KRFavorityDetailViewController>(nav->topViewController()), nullptr);
  driver().tap(nav->navigationBar()->backButtonView());
  expectHeaderWhole("back from the day");

  // The add button's editor and back, twice.
  for (int i = 0; i < 2; ++i) {
    ASSERT_FALSE(nav->navigationBar()->rightViews().empty());
    driver().tap(nav->navigationBar()->rightViews().front());
    advance(1);
    ASSERT_NE(nav->topViewController(), memories);
    driver().tap(nav->navigationBar()->backButtonView());
    expectHeaderWhole("back from the editor");
  }

  // The other segment and back.
  const auto title = std::dynamic_pointer_cast<KRSkinNavigationTitleView>(memories->navigationItem()->titleView());
  ASSERT_NE(title, nullptr);
  const auto& segments = title->segmentControl();
  driver().tapAt(segments->convertPointToView({segments->bounds().width() * 0.25, segments->bounds().height() / 2}, nullptr));
  advance(1);
  ASSERT_EQ(memories->selectedIndex(), 0);
  ASSERT_EQ(openAnniversaries(driver(), *memories), list);
  expectHeaderWhole("back from the other segment");
}

TEST_F(MemoryListsTest, TappingASearchResultOpensTheNoteOnItsOwnCard) {
  store(note(7, dayStart(20000) + 60, QStringLiteral("海边散步")));
  store(note(8, dayStart(20000) + 30, QStringLiteral("山上看海边")));
  auto search = std::make_shared<KRMemorySearchViewController>();
  const auto nav = mount(search);
  search->searchBar()->setText(QStringLiteral("海边"));
  search->textDidChange(*search->searchBar(), QStringLiteral("海边"));
  advance(0.5);
  window()->layoutIfNeeded();
  ASSERT_EQ(search->resultArray().size(), 2u);
  const auto second = search->tableView()->cellForRowAtIndexPath({1, 0});
  ASSERT_NE(second, nullptr);
  driver().tap(second);
  advance(1);
  const auto detail = std::dynamic_pointer_cast<KRNoteDetailViewController>(nav->topViewController());
  ASSERT_NE(detail, nullptr);
  // The detail shows the very card of the result, and the note it belongs to.
  EXPECT_EQ(detail->feedLayoutInfo(), search->resultArray()[1]);
  EXPECT_EQ(detail->note_id().toInteger(), 8);
  window()->layoutIfNeeded();
  const auto card = std::dynamic_pointer_cast<KRNoteCell>(detail->tableView()->cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(card, nullptr);
  EXPECT_EQ(card->info(), search->resultArray()[1]);
}

TEST_F(MemoryListsTest, WithoutAnniversariesTheListShowsOneRowThatTakesNoTap) {
  auto memories = std::make_shared<KRAllMemoryViewController>();
  const auto nav = mount(memories);
  const auto list = openAnniversaries(driver(), *memories);
  ASSERT_NE(list, nullptr);
  advance(1);
  window()->layoutIfNeeded();
  auto& table = *list->tableView();
  ASSERT_EQ(table.numberOfRowsInSection(0), 1);
  const auto empty = std::dynamic_pointer_cast<KRMemoryFavoriteEmptyCell>(table.cellForRowAtIndexPath({0, 0}));
  ASSERT_NE(empty, nullptr);
  EXPECT_DOUBLE_EQ(table.rectForRowAtIndexPath({0, 0}).height(), 248);
  driver().tap(empty);
  advance(1);
  EXPECT_EQ(nav->topViewController(), memories);
}

TEST_F(MemoryListsTest, AnniversariesChangedInPlaceReplaceTheirOldSelvesAndKeepTheOrder) {
  const int today = NSDate_Extension::dateToDateNumber(fnd::Date(korrintest::kFixedNow));
  KRMemoryFavoriteDataSource source;
  source.setFavoriteModels({favorite(1, dateText(today - 3), 20, "past"), favorite(2, dateText(today + 4), 20, "soon")});
  source.createFavorite({favorite(1, dateText(today + 1), 20, "moved to tomorrow"), favorite(3, dateText(today), 20, "today")});
  QStringList order;
  for (const auto& f : source.favoriteModels()) order << f->desc().toString();
  EXPECT_EQ(order, (QStringList{"today", "moved to tomorrow", "soon"}));
  source.deleteFavorite({QVariant(2), QVariant(QStringLiteral("3"))});
  ASSERT_EQ(source.favoriteModels().size(), 1u);
  EXPECT_EQ(source.favoriteModels().front()->desc().toString(), QStringLiteral("moved to tomorrow"));
  EXPECT_TRUE(KRMemoryFavoriteDataSource::arrayContain({QVariant(5), QVariant(7)}, QVariant(7)));
  EXPECT_FALSE(KRMemoryFavoriteDataSource::arrayContain({QVariant(5)}, QVariant(7)));
}

}  // namespace
