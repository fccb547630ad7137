// The tree and bud screens against the community stand-in and the cloud store: loading, restoring, paging and
// sorting; replies with pictures; praise, favourites and deletion seen on both screens.
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/community/OMCommunityScreens.h"
#include "Classes/community/services/OMContentSortManager.h"
#include "Classes/community/trees/OMBudViewController.h"
#include "Classes/community/trees/OMTreeViewController.h"
#include "Classes/layout/KRDrawItemButton.h"
#include "Classes/layout/KRDrawItemIcon.h"
#include "Classes/layout/KRDrawItemImage.h"
#include "Classes/layout/KRDrawItemInteractionRect.h"
#include "Classes/media/KRImagePickerViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRDropDown.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"
#include "Libraries/KRInfiniteScrolling/UIScrollView+KRInfiniteScrolling.h"
#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetsLibrary.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"
#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/Classes/community/CommunityListFixture.h"

#include <QImage>
#include <QJsonDocument>
#include <QUrlQuery>

namespace {

class TreeScreen : public CommunityLists {
 protected:
  void SetUp() override {
    // The store is reached by reference and not built here, so objects, injected faults and
    // recorded calls could carry over from an earlier test. They are cleared because uploads()
    // counts whatever calls are recorded.
    store_ = &media_test::cloudStore();
    CommunityLists::SetUp();
    store_->clear();
    store_->uploadService().clearFaults();
    store_->uploadService().clearCalls();
    KRToast::clearHistory();
    me_ = seedCommunityUser();
    // The app's signed-in user must carry the same id as the seeded row, since authorship checks
    // compare the two sides: a bud inserted for me_ counts as the user's own on the screen.
    OMUserInfo::shareInfo()->setUser(std::make_shared<OMRestUser>(QJsonObject{
        {"id", me_}, {"gender", 1}, {"pre", QStringLiteral("青禾")}, {"suf", QStringLiteral("阿树")}}));
    // Both ids are shifted by 100000 from the signed-in couple's, so this user shares neither a
    // user id nor a couple id with me_ and is a stranger wherever the couple matters.
    other_ = community_->seedUser(couple_.maleId + 100000, couple_.loversId + 100000, 2, QStringLiteral("远山"),
                                  QStringLiteral("小溪"));
    root_ = std::make_shared<KRSecondTableViewController>();
    nav_ = ui::NavigationController::withRootViewController(root_);
    window_->setRootViewController(nav_);
    advance(0.1);
  }
  void TearDown() override {
    // The condition is never true, so this runs for the full 0.3 seconds and lets replies still
    // under way arrive while the navigation stack they may touch is alive.
    runUntil([] { return false; }, 0.3);
    nav_.reset();
    root_.reset();
    // The sort choice lives in a shared instance and not in the screen, so a test that left it at
    // 2 would make the next one open newest first. Zero is oldest first, all authors.
    OMContentSortManager::shareInstance()->setTreeSortType(0);
    CommunityLists::TearDown();
  }

  // Inserts the tree directly, so no request is recorded and no screen hears of it. Its time of
  // 1000 lies before the 2000 at which buds() starts by default. Returns the new row's id.
  qint64 tree(qint64 owner, const QString& title = QStringLiteral("一棵测试用的树")) {
    return community_->database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, create_timestamp, last_reply_timestamp) "
        "VALUES(?, ?, ?, '树的内容', 1000, 1000)",
        {groveId_, owner, title});
  }
  // Buds at seconds 2000 + i, every other one by the tree's owner when `owner` is set.
  std::vector<qint64> buds(qint64 treeId, int count, qint64 author, qint64 second = 0, qint64 base = 2000) {
    // A non-zero second author takes the odd indexes: with a count of 4, ids[0] and ids[2] belong
    // to the first author and ids[1] and ids[3] to the second. Zero means there is no second
    // author. Levels start at 1 and times rise by one, so the returned ids are in oldest-first
    // order.
    std::vector<qint64> ids;
    for (int i = 0; i < count; ++i) {
      ids.push_back(community_->database().insert(
          "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, ?, ?, ?, ?)",
          {treeId, second && i % 2 ? second : author, QStringLiteral("芽%1").arg(i + 1), i + 1, base + i}));
    }
    return ids;
  }
  // Writes the praise on the service's side alone. The bud can then count as hot in the service's
  // reply, while the app's own set of praised buds is untouched.
  void praiseBy(qint64 user, qint64 bud) {
    community_->database().insert("INSERT INTO praises(user_id, comment_id) VALUES(?, ?)", {user, bud});
  }

  // Opens the tree as a list would, with a source name and an index that later show up in the tree
  // request as click and cindex. It returns once the push has had its time, not once data has
  // come, so callers settle on what they need. The result is null if another kind of screen is on
  // top.
  std::shared_ptr<OMTreeViewController> open(qint64 treeId) {
    EXPECT_TRUE(OMCommunityScreens::tree(nav_, {treeId, QStringLiteral("recommend"), 3}));
    advance(0.5);
    auto screen = std::dynamic_pointer_cast<OMTreeViewController>(nav_->topViewController());
    EXPECT_TRUE(screen);
    return screen;
  }
  // Real time for the services, virtual time for the screen's own delays.
  bool settle(const std::function<bool()>& condition) {
    // Each round gives the services up to 0.1 real seconds and then moves the screen's clock by
    // 0.1, because a reply and the delay that follows it run on different clocks. With 150 rounds
    // a condition that never holds ends after about 15 seconds of each.
    for (int i = 0; i < 150 && !condition(); ++i) {
      runUntil(condition, 0.1);
      advance(0.1);
    }
    // This extra time passes even when the condition held on entry, and the condition is then read
    // again. A state that was true for a moment only, such as a screen idle between two requests,
    // therefore gives false.
    advance(0.6);
    return condition();
  }
  // Pops one screen without animation. The controller itself lives on as long as a test holds its
  // pointer, so tests of a restore from memory also reset that pointer.
  void back() {
    nav_->popViewControllerAnimated(false);
    advance(0.5);
  }
  // Reads the ids in row order. A hot bud appears twice, once in the hot group and once in its
  // normal place, and buds sent from this screen are missing because they are kept in
  // budHadSendModels.
  static std::vector<qint64> shownIds(const OMTreeViewController& screen) {
    std::vector<qint64> ids;
    for (const auto& card : screen.budModels()) {
      ids.push_back(fnd::integerValueOf(std::dynamic_pointer_cast<OMRestBud>(card->model())->id()));
    }
    return ids;
  }
  [[nodiscard]] std::vector<standin::Service::RecordedCall> budPages() const {
    std::vector<standin::Service::RecordedCall> out;
    for (const auto& c : community_->service().calls()) {
      // A reply is posted to this same path, so the method has to be checked as well. The path is
      // compared whole, which leaves out requests for a longer path below it.
      if (c.method == QLatin1String("GET") && c.path == QLatin1String("/api/v3/comment/")) out.push_back(c);
    }
    return out;
  }
  // An absent key and an empty value both give an empty string, so the tests read an empty result
  // as "not asked for".
  static QString param(const standin::Service::RecordedCall& call, const QString& key) {
    return QUrlQuery(QString::fromUtf8(call.rawQuery)).queryItemValue(key, QUrl::FullyDecoded);
  }
  // Counts requests for the tree in lastTree_, so a test has to set that field before it relies on
  // this number.
  int treeFetches() { return int(callsTo(QStringLiteral("/api/v3/post/%1/").arg(lastTree_)).size()); }
  // Asks for the next page without dragging. The request count is taken first, since waiting for
  // an idle screen alone could succeed before the request had started. The result of the wait is
  // dropped: a call that sends nothing uses up its rounds and fails no check here.
  void loadMore(const std::shared_ptr<OMTreeViewController>& screen) {
    const size_t before = budPages().size();
    screen->insertAtBottom();
    settle([&] { return budPages().size() > before && !screen->isBusying(); });
  }
  // The window point of a card item of a row.
  ui::Point pointOf(const std::shared_ptr<OMTreeViewController>& screen, int row, const KRDrawItem::Ptr& item) {
    // Row 0 is the tree's card and bud n sits in row n + 1. The row is scrolled to the top first
    // so that its cell is on screen and can take the touch.
    const auto table = screen->tableView();
    table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableViewScrollPosition::Top, false);
    advance(0.1);
    const auto cell = std::dynamic_pointer_cast<KRModelCell>(table->cellForRowAtIndexPath({row, 0}));
    EXPECT_TRUE(cell);
    // The item's rect is in the coordinates of the cell's content view, so its centre is converted
    // from there to the window, where the touch driver works. The point holds only until the table
    // scrolls again.
    const ui::Rect r = item->rect();
    return cell->modelContentView()->convertPointToView(
        {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, nullptr);
  }
  // The touch area over a bud's own text.
  static KRDrawItem::Ptr textArea(const std::shared_ptr<KRLayoutInfo>& card) {
    // A card can hold several touch areas, and index 0 picks the one over the text. Null means the
    // card has none, which callers check where they can.
    for (const auto& item : card->items()) {
      const auto area = std::dynamic_pointer_cast<KRDrawItemInteractionRect>(item);
      if (area && area->index() == 0) return item;
    }
    return nullptr;
  }
  // Finds a drawn button by its tag, as these are items of a card and not views. The tests use 103
  // for praise on a bud's card and 100 for the favourite on the tree's card.
  static std::shared_ptr<KRDrawItemButton> buttonOf(const std::shared_ptr<KRLayoutInfo>& card, int tag) {
    for (const auto& item : card->items()) {
      const auto button = std::dynamic_pointer_cast<KRDrawItemButton>(item);
      if (button && button->tag() == tag) return button;
    }
    return nullptr;
  }
  // Saves a plain 800 by 600 picture to the photo library and reads it back as an asset, the form
  // the picker hands over. A different colour for each call keeps the pictures of one reply
  // different in content.
  std::shared_ptr<ui::Asset> photo(QColor color) {
    QImage bitmap(800, 600, QImage::Format_RGB32);
    bitmap.fill(color);
    std::shared_ptr<ui::Asset> saved;
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
      // When saving gave no URL there is nothing to look up; the result stays null and the wait
      // below runs its full 5 seconds.
      if (!url) return;
      library->assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
    });
    runUntil([&] { return saved != nullptr; }, 5);
    advance(1);
    return saved;
  }
  // Counts attempts and not successes: an upload that was answered with an error is included. The
  // tests see one POST for each picture, so nine pictures give 9.
  int uploads() const {
    int n = 0;
    for (const auto& c : store_->uploadService().calls()) n += c.method == QLatin1String("POST") ? 1 : 0;
    return n;
  }
  // Sets the text without touching the field, so the keyboard plays no part. Tests that need the
  // keyboard or the return key tap the inner text view and insert text there.
  void type(const std::shared_ptr<OMTreeViewController>& screen, const QString& text) {
    screen->inputToolbar()->textView()->setText(text);
  }
  // The bar's buttons from the right: 0 is the sort menu's, 1 the share menu's.
  ui::View::Ptr barButton(std::size_t fromRight) {
    auto views = nav_->navigationBar()->rightViews();
    // Sorts by the window position of the left edge, from right to left, so the index depends on
    // what the user sees and not on the order in which the bar keeps its views.
    std::sort(views.begin(), views.end(), [](const ui::View::Ptr& a, const ui::View::Ptr& b) {
      return a->convertPointToView({}, nullptr).x > b->convertPointToView({}, nullptr).x;
    });
    return fromRight < views.size() ? views[fromRight] : nullptr;
  }
  // The drop-down a touch on a bar button opened, once faded in.
  std::shared_ptr<KRDropDown> openMenu(std::size_t fromRight) {
    const auto button = barButton(fromRight);
    if (!button) return nullptr;
    driver_->tap(button);
    advance(KRDropDown::kFadeSeconds);
    // The menu is not a direct child of the window but sits one level deeper, inside a view that
    // covers it, so two levels are searched. Null means the touch opened no menu.
    for (const auto& veil : window_->subviews()) {
      for (const auto& view : veil->subviews()) {
        if (auto menu = std::dynamic_pointer_cast<KRDropDown>(view)) return menu;
      }
    }
    return nullptr;
  }
  // Touches the middle of the row through the window, so the choice takes the same way as a
  // finger's and the menu's own handling runs.
  void tapRow(const std::shared_ptr<KRDropDown>& menu, int row) {
    const ui::Rect r = menu->tableView()->rectForRowAtIndexPath({row, 0});
    driver_->tapAt(menu->tableView()->convertPointToView(r.center(), nullptr));
  }

  // Not owned: the store is only borrowed from the function that hands it out.
  standin::CloudStore* store_ = nullptr;
  qint64 me_ = 0;
  qint64 other_ = 0;
  // Set by each test and not by tree(), since some tests plant further trees while the first one
  // stays the subject.
  qint64 lastTree_ = 0;
  std::shared_ptr<KRSecondTableViewController> root_;
  std::shared_ptr<ui::NavigationController> nav_;
};

// Checks the first visit: one tree request that carries where the user came from, then a first
// page that asks for the hot group and the sub-buds. The hot group's marks depend on its size, so
// sizes 0 to 3 are run.
TEST_F(TreeScreen, OpeningFetchesTheTreeThenTheFirstPageWithItsHotGroupMarked) {
  // Hot buds (by praise) of 0 to 3: the marks go Top, Middle..., Bottom.
  const struct {
    int hot;
    QStringList marks;
  } cases[] = {{0, {}},
               {1, {kOMRestBudHotMark_Top}},
               {2, {kOMRestBudHotMark_Top, kOMRestBudHotMark_Bottom}},
               {3, {kOMRestBudHotMark_Top, kOMRestBudHotMark_Middle, kOMRestBudHotMark_Bottom}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.hot);
    // A fresh tree for each case, because a tree seen before comes from memory and would send no
    // tree request.
    lastTree_ = tree(other_);
    const auto ids = buds(lastTree_, 4, other_);
    for (int i = 0; i < c.hot; ++i) praiseBy(other_, ids[std::size_t(i)]);
    const auto screen = open(lastTree_);
    // Hot buds are shown in addition to their normal rows. With 2 praised buds out of 4 the list
    // holds 6 models, and with the tree's card the table has 7 rows.
    ASSERT_TRUE(settle([&] { return screen->budModels().size() == std::size_t(4 + c.hot); }));
    ASSERT_TRUE(screen->treeLayoutInfo());
    EXPECT_EQ(screen->tree()->title().toString(), QStringLiteral("一棵测试用的树"));
    QStringList marks;
    // The hot group leads the list, so its marks are read from the first rows: one hot bud gives
    // Top alone, two give Top and Bottom, and only a third brings in Middle.
    for (int i = 0; i < c.hot; ++i) {
      marks.append(std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[std::size_t(i)]->model())->hot_mark().toString());
    }
    EXPECT_EQ(marks, c.marks);
    const auto tree = callsTo(QStringLiteral("/api/v3/post/%1/").arg(lastTree_));
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(param(tree[0], QStringLiteral("click")), QStringLiteral("recommend"));
    EXPECT_EQ(param(tree[0], QStringLiteral("cindex")), QStringLiteral("3"));
    const auto page = budPages().back();
    EXPECT_EQ(param(page, QStringLiteral("with_top")), QStringLiteral("1"));
    EXPECT_EQ(param(page, QStringLiteral("with_sub")), QStringLiteral("1"));
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 1 + 4 + c.hot);
    back();
  }
}

// Pages through 23 buds under the four sort types. Bit 0 of the type keeps the owner's buds only
// and bit 1 turns the order round, so 3 is the owner's buds, newest first.
TEST_F(TreeScreen, PagesFollowTheLastBudsCursorUnderEachSortAndEndOnAnEmptyPage) {
  lastTree_ = tree(other_);
  const auto ids = buds(lastTree_, 23, other_, me_);
  std::vector<qint64> ownerOnly;
  // The owner wrote the even indexes, 0 to 22, which makes 12 of the 23 buds.
  for (std::size_t i = 0; i < ids.size(); i += 2) ownerOnly.push_back(ids[i]);
  const struct {
    int sort;
    QString cursorTime;
    QString cursorId;
    // Going forward, the next page starts at the last bud's time or later with a greater id; going
    // back, both comparisons turn. The time bound includes equality because buds may share a
    // second, and the id then tells them apart.
    bool ownerParam;
    std::vector<qint64> expected;
  } cases[] = {
      {0, QStringLiteral("create_timestamp_gte"), QStringLiteral("id_gt"), false, ids},
      {2, QStringLiteral("create_timestamp_lte"), QStringLiteral("id_lt"), false, {ids.rbegin(), ids.rend()}},
      {1, QStringLiteral("create_timestamp_gte"), QStringLiteral("id_gt"), true, ownerOnly},
      {3, QStringLiteral("create_timestamp_lte"), QStringLiteral("id_lt"), true, {ownerOnly.rbegin(), ownerOnly.rend()}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sort);
    const auto screen = open(lastTree_);
    ASSERT_TRUE(settle([&] { return !screen->budModels().empty(); }));
    screen->setSortType(c.sort);
    ASSERT_TRUE(settle([&] { return !screen->isBusying(); }));
    // Five calls are more than needed. At 10 buds a page, 23 buds take the first page and two
    // more, and the third call meets the empty page; the owner's 12 reach it on the second.
    // Further calls must not add rows twice.
    for (int guard = 0; guard < 5; ++guard) loadMore(screen);
    EXPECT_EQ(shownIds(*screen), c.expected);
    const auto pages = budPages();
    // The last request follows the last bud shown and brings nothing. The one before it is also a
    // follow-up page, so it must carry a cursor but must not ask for the hot group again, or the
    // hot rows would come back in the middle of the list.
    const auto& next = pages[pages.size() - 2];
    const auto last = std::dynamic_pointer_cast<OMRestBud>(screen->budModels().back()->model());
    EXPECT_EQ(param(pages.back(), c.cursorId).toLongLong(), fnd::integerValueOf(last->id()));
    EXPECT_FALSE(param(next, c.cursorTime).isEmpty());
    EXPECT_EQ(!param(next, QStringLiteral("owner_user_id")).isEmpty(), c.ownerParam);
    EXPECT_EQ(param(next, QStringLiteral("with_top")), QString());
    const auto more = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*screen->tableView());
    ASSERT_TRUE(more);
    EXPECT_FALSE(more->enabled()) << "an empty page ends the list";
    screen->setSortType(0);
    // The screen is already at type 0 in this case, so setting 0 again is no change that could be
    // relied on to reload. A pull asks for the refresh instead.
    if (c.sort == 0) ui::PullToRefreshView::pullToRefreshViewOf(*screen->tableView())->startRefreshing(false);
    ASSERT_TRUE(settle([&] { return !screen->isBusying(); }));
    EXPECT_TRUE(more->enabled()) << "a refresh opens the list again";
    back();
  }
}

TEST_F(TreeScreen, TheSortMenuShowsEachRowsStateAndEveryChoiceReloadsTheFirstPageInItsOrder) {
  lastTree_ = tree(other_);
  const auto ids = buds(lastTree_, 4, other_, me_);
  // My bud is the hot one: it leads the list, but not the owner's buds.
  praiseBy(other_, ids[1]);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 5; }));
  // Each row turns its own bit on or off; both can be on at once.
  const struct {
    int row;
    bool newest;
    bool owner;
    // Traced from type 0: row 0 turns on newest first, row 1 adds owner only, row 0 turns the
    // order back and row 1 shows everyone again. The rows act as two switches and not as a choice
    // of one, so each expected list depends on the steps before it.
    std::vector<qint64> shown;
  } steps[] = {{0, true, false, {ids[1], ids[3], ids[2], ids[1], ids[0]}},
               {1, true, true, {ids[2], ids[0]}},
               {0, false, true, {ids[0], ids[2]}},
               {1, false, false, {ids[1], ids[0], ids[1], ids[2], ids[3]}}};
  // These hold the state before the step. The menu is opened before the choice is made, so its
  // marks must match the previous step's result.
  bool newest = false;
  bool owner = false;
  for (const auto& step : steps) {
    SCOPED_TRACE(testing::Message() << "row " << step.row << " newest " << step.newest << " owner " << step.owner);
    const auto menu = openMenu(0);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->data().size(), 2);
    EXPECT_EQ(menu->data()[0].value(kKRDropDownTitleText).toString(), QStringLiteral("倒序查看"));
    EXPECT_EQ(menu->data()[1].value(kKRDropDownTitleText).toString(), QStringLiteral("只看主人"));
    EXPECT_TRUE(menu->data()[0].contains(kKRDropDownSepLine));
    EXPECT_EQ(menu->data()[0].value(kKRDropDownSelected).toBool(), newest);
    EXPECT_EQ(menu->data()[1].value(kKRDropDownSelected).toBool(), owner);
    // Taken before the touch, so that the wait ends on a page asked for by this choice and not on
    // one from an earlier step.
    const std::size_t before = budPages().size();
    tapRow(menu, step.row);
    ASSERT_TRUE(settle([&] { return budPages().size() > before && !screen->isBusying(); }));
    const auto page = budPages().back();
    EXPECT_EQ(param(page, QStringLiteral("order_by")),
              step.newest ? QStringLiteral("-create_timestamp") : QStringLiteral("create_timestamp"));
    EXPECT_EQ(param(page, QStringLiteral("owner_user_id")), step.owner ? QString::number(other_) : QString());
    EXPECT_EQ(param(page, QStringLiteral("with_top")), QStringLiteral("1"));
    EXPECT_EQ(shownIds(*screen), step.shown);
    // The event names the row that was touched, whether the touch turned it on or off.
    EXPECT_TRUE(events_.contains(step.row == 0 ? QStringLiteral("4_omela_tree_sort|倒序")
                                               : QStringLiteral("4_omela_tree_sort|只看主人")));
    newest = step.newest;
    owner = step.owner;
  }
}

TEST_F(TreeScreen, TheShareMenuOffersFourPlatformsAndSharesTheTreesTitleAndPageToTheChosenOne) {
  auto& social = clients::SocialClient::shared();
  // The social client is shared by the whole process, so requests and installed apps are reset
  // before the test and again at its end.
  social.resetForTests();
  social.setInstalled(clients::SocialApp::WeChat, true);
  social.setInstalled(clients::SocialApp::QQ, true);
  lastTree_ = tree(other_, QStringLiteral("想分享的一棵树"));
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->treeLayoutInfo() != nullptr; }));
  const struct {
    QString title;
    QString platform;
    // The timeline entry is the one that expects no title; the tree's own title goes into the text
    // for all four platforms.
    QString linkTitle;
  } rows[] = {{QStringLiteral("微信好友"), QStringLiteral("wxsession"), QStringLiteral("云笺集-青禾社区")},
              {QStringLiteral("朋友圈"), QStringLiteral("wxtimeline"), QString()},
              {QStringLiteral("QQ好友"), QStringLiteral("qq"), QStringLiteral("云笺集-青禾社区")},
              {QStringLiteral("QQ空间"), QStringLiteral("qzone"), QStringLiteral("云笺集-青禾社区")}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const auto menu = openMenu(1);
    ASSERT_TRUE(menu);
    ASSERT_EQ(menu->data().size(), 4);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(menu->data()[k].value(kKRDropDownTitleText).toString(), rows[k].title);
      EXPECT_EQ(menu->data()[k].value(QStringLiteral("platform")).toString(), rows[k].platform);
      EXPECT_TRUE(menu->data()[k].contains(kKRDropDownImageIcon));
      // Lines are drawn between the rows, so the first three rows have one and the last does not.
      EXPECT_EQ(menu->data()[k].contains(kKRDropDownSepLine), k < 3);
    }
    // Requests pile up over the four rounds, so the wait compares with the count before the touch
    // and then reads the newest one.
    const std::size_t before = social.requests().size();
    tapRow(menu, i);
    ASSERT_TRUE(settle([&] { return social.requests().size() > before; }));
    const auto& shared = social.requests().back();
    EXPECT_EQ(shared.operation, clients::SocialOperation::Share);
    EXPECT_EQ(shared.platform, rows[i].platform);
    EXPECT_EQ(shared.text, QStringLiteral("想分享的一棵树"));
    EXPECT_EQ(shared.title, rows[i].linkTitle);
    EXPECT_TRUE(shared.url.startsWith(QStringLiteral("http://")));
    // The address ends in the tree's id as a query value, which ties the shared link to this tree
    // and not just to the site.
    EXPECT_TRUE(shared.url.endsWith(QStringLiteral("/?post=%1").arg(lastTree_))) << shared.url.toStdString();
    EXPECT_TRUE(shared.hasImage) << "the application's icon when the tree has no picture";
    EXPECT_TRUE(shared.presented);
  }
  // The event is keyed by the grove and not by the platform, so four shares on four platforms add
  // up under one name.
  EXPECT_EQ(events_.count(QStringLiteral("4_omela_tree_share|林%1").arg(groveId_)), 4);
  social.resetForTests();
}

TEST_F(TreeScreen, TheCamerasPhotoJoinsThePickedOnesAndTheReplyUploadsThemAll) {
  lastTree_ = tree(other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->treeLayoutInfo() != nullptr; }));
  screen->assetsPickerControllerDidFinishPickingAssets(*KRAssetsPickerController::create(std::nullopt),
                                                        {photo(Qt::blue)});
  advance(0.5);  // the keyboard the pick opens has come up under the bar
  // Only calls from here on are to be counted, so that the two uploads checked later belong to the
  // reply.
  store_->uploadService().clearCalls();
  const auto& bar = screen->inputToolbar();
  const auto shoot = [&] {
    // The plus panel may still be showing from an earlier use, and its button is touched only when
    // it is not. The steps of 0.3 and 0.5 seconds let the panel and then the camera screen come up
    // before the next touch.
    if (bar->mode() != UIInputToolbarModePlus) driver_->tap(bar->plusButton());
    advance(0.3);
    driver_->tap(bar->plusViewItemWithKey(UIInputToolBarMoreCameraKey));
    advance(0.5);
  };
  shoot();
  const auto camera = std::dynamic_pointer_cast<KRImagePickerViewController>(screen->presentedViewController());
  ASSERT_TRUE(camera);
  EXPECT_EQ(camera->sourceType(), KRImagePickerSourceType::Camera);
  ASSERT_TRUE(camera->shutterButton());
  driver_->tap(camera->shutterButton());
  // Waits for both the picture and the end of the camera screen, as the reply cannot be sent from
  // below a presented screen.
  ASSERT_TRUE(settle([&] { return screen->assets().size() == 2 && !screen->presentedViewController(); }));
  const auto pictures = screen->budToSend()->resource();
  ASSERT_EQ(pictures.size(), 2u);
  // The second picture is the camera's frame (480 by 360), written beside the picked one.
  const QImage taken(pictures[1]->localPath().toString());
  EXPECT_EQ(taken.size(), QSize(480, 360));
  // Two different files are needed: with one shared path the camera's frame would replace the
  // picked picture before the upload and the reply would carry the same picture twice.
  EXPECT_NE(pictures[0]->localPath(), pictures[1]->localPath());

  type(screen, QStringLiteral("刚拍的"));
  screen->inputButtonPressed();
  ASSERT_TRUE(settle([&] { return !screen->budHadSendModels().empty(); }));
  EXPECT_EQ(uploads(), 2);
  const auto row = community_->database().queryOne("SELECT * FROM buds WHERE post_id = ? ORDER BY id DESC LIMIT 1",
                                                   {lastTree_});
  ASSERT_TRUE(row);
  // Type 2 stands for several pictures; a reply with one picture is stored as 1 and one without
  // any as 0.
  EXPECT_EQ(row->value("resource_type").toInteger(), 2);

  // Without a camera the panel's key only says so.
  KRImagePickerViewController::setCameraAvailable(false);
  shoot();
  EXPECT_FALSE(screen->presentedViewController());
  // The alerts are read first and the camera is switched back on before any check that can end the
  // test. The switch is static, so leaving it off would reach into later tests.
  const auto alerts = ui::AlertView::visibleAlerts();
  KRImagePickerViewController::setCameraAvailable(true);
  ASSERT_EQ(alerts.size(), 1u);
  EXPECT_EQ(alerts.front()->message(), QStringLiteral("设备不支持相机！"));
}

// The first visit fills the memory with 15 buds and leaves at an offset of 300. The second must
// show them without waiting, ask only for what follows the last one, and keep the offset.
TEST_F(TreeScreen, ARevisitRestoresTreeBudsAndPlaceAndAsksOnlyForLaterBuds) {
  lastTree_ = tree(other_);
  const auto ids = buds(lastTree_, 15, other_);
  auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 10; }));
  // The first page holds 10 of the 15 buds, so one more page completes the list.
  loadMore(screen);
  ASSERT_EQ(screen->budModels().size(), 15u);
  screen->tableView()->setContentOffset({0, 300});
  back();
  // Dropping the last pointer makes sure the second visit builds a new screen and takes its
  // content from the cache, not from the old controller.
  screen.reset();
  // Two buds at times 5000 and 5001, after the cached ones at 2000 to 2014, so they belong at the
  // end of the list.
  buds(lastTree_, 2, other_, 0, 5000);
  const size_t pagesBefore = budPages().size();
  screen = open(lastTree_);
  // Checked before any settling, so the rows counted here can come from the cache alone; the two
  // new buds are allowed but not required yet.
  EXPECT_EQ(screen->budModels().size() >= 15u, true) << "the cached buds show at once";
  ASSERT_TRUE(settle([&] { return budPages().size() > pagesBefore && !screen->isBusying(); }));
  EXPECT_EQ(treeFetches(), 1) << "the tree itself is never fetched again";
  const auto page = budPages().back();
  EXPECT_EQ(param(page, QStringLiteral("id_gt")).toLongLong(), ids.back());
  EXPECT_EQ(screen->budModels().size(), 17u);
  // The two late buds are added below the rows in view, so they must not move the offset: 17 rows
  // are listed and the place is still 300.
  EXPECT_DOUBLE_EQ(screen->tableView()->contentOffset().y, 300) << "where it was left";
}

// The planter's badge marks the buds and sub-buds of the planter's couple. A user without a partner (couple id 0,
// as the stand-in's two gardeners) is nobody's partner: on his tree only his own lines carry it, and on a couple's
// tree he is a stranger like any other.
TEST_F(TreeScreen, ThePlantersBadgeMarksThePlantersCoupleAndAUserWithoutAPartnerOnlyHimself) {
  constexpr qint64 kLittleGardener = 1;  // 青禾・小园丁
  constexpr qint64 kOldGardener = 2;     // 青禾・老园丁
  // The partner is seeded under the signed-in user's own couple id, which is what makes the badge
  // appear on lines the planter did not write.
  const qint64 partner =
      community_->seedUser(couple_.femaleId, couple_.loversId, 2, QStringLiteral("青禾"), QStringLiteral("阿花"));
  const struct {
    const char* name;
    qint64 planter;
    qint64 author;
    bool badge;
  } cases[] = {
      {"another gardener on a gardener's tree", kOldGardener, kLittleGardener, false},
      {"the gardener on his own tree", kOldGardener, kOldGardener, true},
      {"the planter's partner", me_, partner, true},
      {"the planter", me_, me_, true},
      {"a stranger of another couple", me_, other_, false},
      {"a gardener on a couple's tree", me_, kLittleGardener, false},
  };
  const auto boy = ui::Image::named(QStringLiteral("community_post_host_boy"));
  // The signed-in user and the partner are of different genders and so can get different badge
  // pictures. Either one counts as a badge.
  const auto girl = ui::Image::named(QStringLiteral("community_post_host_girl"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    lastTree_ = tree(c.planter);
    const qint64 budId = buds(lastTree_, 1, c.author).front();
    // The sub-bud has the same author as the bud, so a card shows the badge at both names or at
    // neither, and the expected count is 2 or 0.
    community_->database().insert(
        "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(?, ?, '回一句', 3000)",
        {budId, c.author});
    auto screen = open(lastTree_);
    ASSERT_TRUE(settle([&] { return screen->budModels().size() == 1 && !screen->isBusying(); }));
    int badges = 0;
    for (const auto& item : screen->budModels()[0]->items()) {
      const auto icon = std::dynamic_pointer_cast<KRDrawItemIcon>(item);
      if (icon && (icon->originImage() == boy || icon->originImage() == girl)) ++badges;
    }
    EXPECT_EQ(badges, c.badge ? 2 : 0) << "after the bud's name and the sub-bud's";
    back();
  }
}

// He plants a tree, sends more buds than a page from its screen and leaves far down; those buds never came from a
// bud request, so memory holds none of them. Reopened, the tree shows rows at once (never an empty screen below its
// place), reads on until the rows reach the place he left, and three more buds follow the last one shown: no bud is
// missing between them.
TEST_F(TreeScreen, ATreeReopenedBelowItsCachedBudsReadsOnToItsPlaceAndSentBudsFollowWithoutAGap) {
  lastTree_ = tree(me_, QStringLiteral("新种的树"));
  auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return !budPages().empty() && !screen->isBusying(); }));
  // Sends through the field and the return key, as a user would. The screen is captured by
  // reference, so after the reopening further down the same lambda sends from the new screen. It
  // waits for exactly one more sent bud, which keeps the sends in order.
  const auto send = [&](const QString& text) {
    const size_t before = screen->budHadSendModels().size();
    const auto field = screen->inputToolbar()->textView()->internalTextView();
    driver_->tap(field);
    field->insertText(text);
    field->insertText(QStringLiteral("\n"));
    return settle([&] { return !screen->isSending() && screen->budHadSendModels().size() == before + 1; });
  };
  for (int i = 1; i <= 14; ++i) ASSERT_TRUE(send(QStringLiteral("%1号芽").arg(i)));
  const auto table = screen->tableView();
  // Closing the keyboard first lets the table grow back to its full height, so the offset noted
  // next is one that a reopened screen, with no keyboard, can also have.
  screen->inputToolbar()->textView()->internalTextView()->resignFirstResponder();
  advance(1);
  const double left = table->contentOffset().y;
  ASSERT_GT(left, 600) << "left far down, at the newest bud";
  back();
  screen.reset();

  screen = open(lastTree_);
  const auto tableNow = screen->tableView();
  // Rows on screen and no empty space under the last one that a drag would take away.
  const auto rowsOnScreen = [&] {
    screen->view()->layoutIfNeeded();
    const ui::EdgeInsets inset = tableNow->contentInset();
    // This is the greatest offset at which the content still fills the table. With 1000 points of
    // content, no bottom inset and a table 400 high it is 600. For content shorter than the table
    // it can fall below the top position, so the larger of the two is the limit.
    const double end = tableNow->contentSize().height + inset.bottom - tableNow->bounds().height();
    return !tableNow->indexPathsForVisibleRows().empty() &&
           tableNow->contentOffset().y <= std::max(end, -inset.top) + 0.5;
  };
  EXPECT_TRUE(rowsOnScreen()) << "the restored rows show at once, not the empty space past them";
  // The place can only be reached once enough rows are back, so reading on has to bring all 14
  // buds before the offset is compared.
  ASSERT_TRUE(settle([&] { return screen->budModels().size() >= 14 && !screen->isBusying(); }));
  EXPECT_TRUE(rowsOnScreen());
  EXPECT_DOUBLE_EQ(tableNow->contentOffset().y, left) << "where he left it";

  for (int i = 15; i <= 17; ++i) ASSERT_TRUE(send(QStringLiteral("%1号芽").arg(i)));
  // The restored buds are in one list and the three sent since the reopening in another. Joined in
  // that order they are what the user sees, and they must equal the stored order exactly, so a
  // gap, a repeat or a swap fails.
  std::vector<qint64> shown = shownIds(*screen);
  for (const auto& card : screen->budHadSendModels()) {
    shown.push_back(fnd::integerValueOf(std::dynamic_pointer_cast<OMRestBud>(card->model())->id()));
  }
  std::vector<qint64> all;
  for (const auto& row : community_->database().query(
           "SELECT id FROM buds WHERE post_id = ? ORDER BY create_timestamp, id", {lastTree_})) {
    all.push_back(row.value("id").toInteger());
  }
  ASSERT_EQ(all.size(), 17u);
  EXPECT_EQ(shown, all);
}

TEST_F(TreeScreen, ARefusedOrEmptyTreeReplyLeavesTheScreenEmptyAndRefusesEditing) {
  lastTree_ = tree(other_);
  // The reply carries a refusal code and null data, so there is neither a tree nor anything the
  // screen could take for an empty one.
  community_->service().injectFault(standin::Fault::retWithNullData(QStringLiteral("/api/v3/post/"), 30004, "没有"));
  const auto screen = open(lastTree_);
  settle([&] { return treeFetches() == 1; });
  EXPECT_FALSE(screen->treeLayoutInfo());
  EXPECT_TRUE(screen->budModels().empty());
  // This call also raises the toast checked in the next step, so the two must stay in this order.
  EXPECT_FALSE(screen->inputToolbarShouldBeginEditing(*screen->inputToolbar()));
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("加载中,请稍后"));
}

// A tree its owner pulled up: its screen says the tree is gone (not the central handling's "抽风中..") and stays
// empty, refusing a reply; a copy from memory says it when its buds are asked for; a reply typed into an open
// tree meanwhile says it and keeps its text; a bud screen under it says it and goes back.
TEST_F(TreeScreen, APulledUpTreeIsToldOnItsScreenOnARepliesAndOnItsBudsScreen) {
  // Looks at the newest toast only. The history is therefore cleared before each later part, or
  // the message from an earlier part would satisfy the wait at once.
  const auto toldGone = [] {
    return !KRToast::history().isEmpty() && KRToast::history().back().text == QStringLiteral("该树已被拔除");
  };
  lastTree_ = tree(other_);
  const qint64 budId = buds(lastTree_, 1, me_).front();
  // The tree is marked deleted in the database and the row stays, so the service can still tell a
  // pulled-up tree from one that never existed.
  community_->database().change("UPDATE trees SET deleted = 1 WHERE id = ?", {lastTree_});
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([] { return !KRToast::history().isEmpty(); }));
  EXPECT_EQ(KRToast::history().back().kind, KRToast::Kind::Error);
  EXPECT_TRUE(toldGone());
  EXPECT_FALSE(screen->treeLayoutInfo());
  EXPECT_FALSE(screen->inputToolbarShouldBeginEditing(*screen->inputToolbar()));
  EXPECT_EQ(nav_->topViewController(), screen);
  back();

  // A tree visited before shows from memory; the buds it asks for after are gone with it, and that is told too.
  const qint64 visited = tree(other_, QStringLiteral("一棵看过的树"));
  auto again = open(visited);
  ASSERT_TRUE(settle([&] { return again->treeLayoutInfo() && !again->isBusying() && budPages().size() >= 1; }));
  back();
  again.reset();
  // The change happens while no screen is open, so the copy in memory knows nothing of it. The
  // tree is shown from that copy, and the request for buds is the first to learn that it is gone.
  community_->database().change("UPDATE trees SET deleted = 1 WHERE id = ?", {visited});
  KRToast::clearHistory();
  again = open(visited);
  EXPECT_TRUE(again->treeLayoutInfo()) << "the memory's copy shows at once";
  ASSERT_TRUE(settle([] { return !KRToast::history().isEmpty(); }));
  EXPECT_TRUE(toldGone());
  back();
  again.reset();

  // Open and loaded, then pulled up by its owner: her reply, typed and sent with the return key, is told.
  const qint64 open_ = tree(other_, QStringLiteral("一棵开着的树"));
  // Pages from the two earlier trees are already recorded, so the wait needs a new one to know
  // that this tree has loaded.
  const size_t pagesBefore = budPages().size();
  const auto replying = open(open_);
  ASSERT_TRUE(settle([&] { return budPages().size() > pagesBefore && !replying->isBusying(); }));
  community_->database().change("UPDATE trees SET deleted = 1 WHERE id = ?", {open_});
  KRToast::clearHistory();
  const auto field = replying->inputToolbar()->textView()->internalTextView();
  driver_->tap(field);
  field->insertText(QStringLiteral("还在吗"));
  field->insertText(QStringLiteral("\n"));
  ASSERT_TRUE(settle([&] { return !replying->isSending() && !KRToast::history().isEmpty(); }));
  EXPECT_TRUE(toldGone());
  EXPECT_EQ(KRToast::history().back().kind, KRToast::Kind::Error);
  // A refused reply must not cost the user the text: the field keeps it, no sent bud is added and
  // the screen stays open.
  EXPECT_EQ(replying->inputToolbar()->textView()->text(), QStringLiteral("还在吗"));
  EXPECT_TRUE(replying->budHadSendModels().empty());
  EXPECT_EQ(nav_->topViewController(), replying);
  back();

  KRToast::clearHistory();
  auto budScreen = std::make_shared<OMBudViewController>();
  budScreen->setBud_id(budId);
  nav_->pushViewController(budScreen, false);
  ASSERT_TRUE(settle(toldGone));
  // The bud screen leaves by itself about a second after the message, so that it can be read. The
  // 1.5 seconds cover that delay and the way back to the root.
  advance(1.5);
  EXPECT_EQ(nav_->topViewController(), root_);
}

// A tree its owner pulls up while her screen still shows it: her praise is refused, the toast says so in the
// service's words, nothing is counted or stored, and the button, its number and the praise set go back.
TEST_F(TreeScreen, APraiseOnAPulledUpTreeIsRefusedAndUndone) {
  lastTree_ = tree(other_);
  const auto ids = buds(lastTree_, 2, other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 2; }));
  // The tree is deleted only after the buds have loaded; otherwise the screen would stay empty and
  // there would be no button to touch.
  community_->database().change("UPDATE trees SET deleted = 1 WHERE id = ?", {lastTree_});
  KRToast::clearHistory();

  const auto first = screen->budModels()[0];
  const auto praise = buttonOf(first, 103);
  ASSERT_TRUE(praise);
  driver_->tapAt(pointOf(screen, 1, praise));
  ASSERT_TRUE(settle([] { return !KRToast::history().isEmpty(); }));
  EXPECT_EQ(KRToast::history().back().kind, KRToast::Kind::Error);
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("该树已被拔除"));
  // The touch may show the praise before the service answers, so the refusal has to undo it
  // everywhere: the button's state, its number, which is empty at zero, the app's set of praised
  // buds, and no row in the database.
  EXPECT_FALSE(praise->isSelected());
  EXPECT_TRUE(praise->title().isEmpty());
  EXPECT_FALSE(OMCacheManager::shareManager()->isPraisedWithBudID(ids[0]));
  EXPECT_FALSE(community_->database().queryOne("SELECT 1 FROM praises WHERE comment_id = ?", {ids[0]}).has_value());
}

// Six sub-buds written on a bud's screen: its row under the tree counts every one of them, as the partner's phone
// does from the service, and the tree restored from memory still has them.
TEST_F(TreeScreen, SubBudsWrittenOnABudScreenAreCountedOnItsRowAndKeptThroughARestore) {
  lastTree_ = tree(other_);
  const qint64 budId = buds(lastTree_, 1, other_).front();
  auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 1 && !screen->isBusying(); }));
  driver_->tapAt(pointOf(screen, 1, textArea(screen->budModels()[0])));
  advance(0.6);
  auto budScreen = std::dynamic_pointer_cast<OMBudViewController>(nav_->topViewController());
  ASSERT_TRUE(budScreen);
  // The bud screen refreshes itself on opening. Waiting for that to end keeps its reply from
  // replacing the list while the six sub-buds are being sent.
  ASSERT_TRUE(settle([&] {
    const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*budScreen->tableView());
    return pull && !pull->isRefreshing();
  }));
  for (int i = 1; i <= 6; ++i) {
    const auto field = budScreen->inputToolbar()->textView()->internalTextView();
    driver_->tap(field);
    field->insertText(QStringLiteral("回复%1").arg(i));
    field->insertText(QStringLiteral("\n"));
    // Waits for an exact count after each send, so the next text is not typed while the previous
    // one is still on its way and the order stays 1 to 6.
    ASSERT_TRUE(settle([&] { return int(budScreen->subBudHadSendModels().size()) == i; }));
  }
  ASSERT_EQ(community_->database().queryOne("SELECT count(*) AS n FROM subbuds WHERE comment_id = ?", {budId})
                ->value("n").toInteger(), 6);
  back();
  budScreen.reset();
  // Looks the model up anew on each use, because a sub-bud lays the row out again and the list may
  // then hold another card than before.
  const auto shown = [](const std::shared_ptr<OMTreeViewController>& s) {
    return std::dynamic_pointer_cast<OMRestBud>(s->budModels()[0]->model());
  };
  EXPECT_EQ(fnd::integerValueOf(shown(screen)->sub_comment_count()), 6) << "点击查看剩余3条, as from the service";
  // The row carries the full count of 6 but need not hold all six sub-buds; three are enough to
  // draw, and the rest is offered as a number.
  EXPECT_GE(shown(screen)->sub_comments().size(), 3u);

  back();
  screen.reset();
  screen = open(lastTree_);
  ASSERT_FALSE(screen->budModels().empty()) << "restored from memory";
  const auto restored = shown(screen);
  EXPECT_EQ(fnd::integerValueOf(restored->sub_comment_count()), 6);
  ASSERT_GE(restored->sub_comments().size(), 3u);
  EXPECT_EQ(restored->sub_comments()[0]->content().toString(), QStringLiteral("回复1"));
  // The author must survive the trip through the cache too, since a restored sub-bud without a
  // user could not be drawn with a name.
  ASSERT_TRUE(restored->sub_comments()[0]->user());
  EXPECT_EQ(fnd::integerValueOf(restored->sub_comments()[0]->user()->id()), me_);
}

TEST_F(TreeScreen, RepliesUploadEveryPictureAndAppendTheSentBud) {
  const struct {
    int pictures;
    // The stored type follows the number of pictures: 0 for none, 1 for a single one and 2 for
    // several, here the nine a reply is tested with.
    qint64 kind;
  } cases[] = {{0, 0}, {1, 1}, {9, 2}};
  const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray, Qt::black,
                           Qt::darkRed};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pictures);
    lastTree_ = tree(other_);
    buds(lastTree_, 2, other_);
    const auto screen = open(lastTree_);
    ASSERT_TRUE(settle([&] { return screen->budModels().size() == 2; }));
    store_->uploadService().clearCalls();
    KRAssetList picked;
    for (int i = 0; i < c.pictures; ++i) picked.push_back(photo(colors[i]));
    // The picker's callback runs for the empty list as well, so the case without pictures goes
    // through the same steps as the others.
    screen->assetsPickerControllerDidFinishPickingAssets(*KRAssetsPickerController::create(std::nullopt), picked);
    type(screen, QStringLiteral("@另一半 一起来看"));
    // The mark comes from the text itself: typing the mention of the partner sets it on the bud
    // before anything is sent.
    EXPECT_EQ(screen->budToSend()->at_lover(), 1);
    screen->inputButtonPressed();
    ASSERT_TRUE(settle([&] { return !screen->budHadSendModels().empty(); }));
    EXPECT_EQ(uploads(), c.pictures);
    const auto row = community_->database().queryOne(
        "SELECT * FROM buds WHERE post_id = ? ORDER BY id DESC LIMIT 1", {lastTree_});
    ASSERT_TRUE(row);
    EXPECT_EQ(row->value("resource_type").toInteger(), c.kind);
    EXPECT_EQ(row->value("at_lover").toInteger(), 1);
    EXPECT_EQ(row->value("content").toString(), QStringLiteral("@另一半 一起来看"));
    const auto sent = std::dynamic_pointer_cast<OMRestBud>(screen->budHadSendModels().back()->model());
    EXPECT_EQ(sent->imageCount(), c.pictures);
    // Two seeded buds and the one just sent make 3. The number has to change in the model and in
    // the dictionary kept beside it, or the two would disagree about the same tree.
    EXPECT_EQ(fnd::integerValueOf(screen->tree()->comments_count()), 3);
    EXPECT_EQ(screen->treeDict().value("comments_count").toInteger(), 3);
    EXPECT_TRUE(screen->inputToolbar()->textView()->text().isEmpty());
    EXPECT_TRUE(screen->assets().empty());
    EXPECT_EQ(KRToast::history().back().text, QStringLiteral("发送成功"));
    // The card's thumbnails and the pictures themselves are cached: none is downloaded again.
    OMListSupport::waitForCacheWrites();
    const auto cache = net::ImageCache::sharedImageCache();
    for (const auto& picture : sent->resource()) {
      const auto thumbURL = KRCloudStoreUtils::imageURLWithPath(picture->path(), picture->host(),
                                                                OMTreeViewController::thumbnailSizeForCount(c.pictures));
      ASSERT_TRUE(thumbURL);
      const auto thumb = cache->imageFromMemoryCacheForKey(net::ImageCache::cacheKeyForURL(*thumbURL));
      ASSERT_TRUE(thumb);
      // A single picture keeps its shape and is limited to a width of 400, so the 800 by 600
      // source is shrunk. Several pictures are shown as a grid and get squares of exactly 160.
      if (c.pictures == 1) {
        EXPECT_LE(thumb->size().width, 400);
      } else {
        EXPECT_EQ(thumb->size(), ui::Size(160, 160));
      }
      EXPECT_TRUE(cache->diskImageExistsWithKey(net::ImageCache::cacheKeyForURL(*picture->getURL())));
    }
    back();
  }
}

TEST_F(TreeScreen, AFailedUploadKeepsTheTextAndATryAgainUploadsOnlyWhatFailed) {
  lastTree_ = tree(other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->treeLayoutInfo() != nullptr; }));
  auto fault = standin::Fault::httpStatus({}, 500, 500);
  // Only one upload fails, while the other two of the three succeed. That leaves the mixed state
  // the retry has to deal with.
  fault.count = 1;
  store_->uploadService().injectFault(fault);
  screen->assetsPickerControllerDidFinishPickingAssets(*KRAssetsPickerController::create(std::nullopt),
                                                        {photo(Qt::red), photo(Qt::blue), photo(Qt::green)});
  type(screen, QStringLiteral("三张"));
  screen->inputButtonPressed();
  ASSERT_TRUE(settle([&] { return uploads() == 3 && !screen->isSending(); }));
  // Gives a late commit or a late sent bud half a second to show up, so that the checks for
  // "nothing happened" are not made too early.
  runUntil([] { return false; }, 0.5);
  EXPECT_TRUE(screen->budHadSendModels().empty());
  const auto shown = KRToast::current();
  EXPECT_FALSE(shown && shown->kind == KRToast::Kind::Progress) << "no progress display is left blocking";
  EXPECT_EQ(screen->inputToolbar()->textView()->text(), QStringLiteral("三张"));
  EXPECT_EQ(screen->assets().size(), 3u);
  // Pages and replies share this path. If all calls on it are page requests, no reply was posted
  // after the failed upload.
  EXPECT_EQ(callsTo(QStringLiteral("/api/v3/comment/")).size(), budPages().size()) << "nothing was committed";

  // The pictures go up, the bud is refused: the central handling's toast says so.
  auto refused = standin::Fault::httpStatus(QStringLiteral("/api/v3/comment/"), 500, 500);
  // The fault is limited to POST, since a page request to the same path could otherwise use it up
  // before the reply arrives.
  refused.method = QStringLiteral("POST");
  community_->service().injectFault(refused);
  screen->inputButtonPressed();
  ASSERT_TRUE(settle([&] { return community_->service().pendingFaults() == 0 && !screen->isSending(); }));
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("阿笺有点忙,请稍后再试"));
  EXPECT_EQ(screen->inputToolbar()->textView()->text(), QStringLiteral("三张"));
  EXPECT_TRUE(screen->budHadSendModels().empty());
  // The refusal has already been told in the central wording, so the screen must not add its own
  // failure message on top.
  for (const auto& toast : KRToast::history()) EXPECT_NE(toast.text, QStringLiteral("发送失败"));

  screen->inputButtonPressed();
  ASSERT_TRUE(settle([&] { return !screen->budHadSendModels().empty(); }));
  // Three attempts in the first try and one in the second make 4. The third press adds none,
  // because all pictures are up by then and only the bud has to be sent again.
  EXPECT_EQ(uploads(), 4) << "only the failed picture went again";
  const auto sent = std::dynamic_pointer_cast<OMRestBud>(screen->budHadSendModels().back()->model());
  EXPECT_EQ(sent->imageCount(), 3);
}

TEST_F(TreeScreen, PraiseFavouriteAndDeletionShowOnTheTreeAndTheBudScreen) {
  lastTree_ = tree(other_);
  const auto ids = buds(lastTree_, 3, other_);
  // Dated 3000, after the three buds at 2000 to 2002, so my bud is the fourth model, index 3.
  const qint64 mine = community_->database().insert(
      "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, ?, '我的芽', 4, 3000)",
      {lastTree_, me_});
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 4; }));

  // Praise by touch on the first bud's button.
  const auto first = screen->budModels()[0];
  const auto praise = buttonOf(first, 103);
  ASSERT_TRUE(praise);
  driver_->tapAt(pointOf(screen, 1, praise));
  settle([&] { return community_->database().queryOne("SELECT 1 FROM praises WHERE comment_id = ?", {ids[0]}).has_value(); });
  EXPECT_TRUE(praise->isSelected());
  EXPECT_EQ(praise->title(), QStringLiteral("1"));
  // One touch has to reach the button, its number, the bud's model and the app's set of praised
  // buds, besides the service's row.
  EXPECT_EQ(fnd::integerValueOf(std::dynamic_pointer_cast<OMRestBud>(first->model())->praise_count()), 1);
  EXPECT_TRUE(OMCacheManager::shareManager()->isPraisedWithBudID(ids[0]));

  // Favourite by touch on the tree card.
  const auto collect = buttonOf(screen->treeLayoutInfo(), 100);
  ASSERT_TRUE(collect);
  driver_->tapAt(pointOf(screen, 0, collect));
  ASSERT_TRUE(settle([&] { return screen->tree()->isCollected(); }));
  EXPECT_TRUE(community_->database().queryOne("SELECT 1 FROM collections WHERE post_id = ?", {lastTree_}).has_value());
  // The success toast goes away by itself.
  advance(3);
  EXPECT_TRUE(screen->tree()->isCollected());
  // The favourite is kept in the raw dictionary as well as in the model, and both must agree.
  EXPECT_TRUE(screen->treeDict().value("in_collection").toBool());

  // The first bud's screen sends a sub-bud; the tree screen's row shows it.
  const auto text = textArea(first);
  ASSERT_TRUE(text);
  driver_->tapAt(pointOf(screen, 1, text));
  advance(0.6);
  auto budScreen = std::dynamic_pointer_cast<OMBudViewController>(nav_->topViewController());
  ASSERT_TRUE(budScreen);
  ASSERT_TRUE(settle([&] { return budScreen->budInfo() != nullptr; }));
  budScreen->inputToolbar()->textView()->setText(QStringLiteral("回一句"));
  budScreen->inputButtonPressed();
  ASSERT_TRUE(settle([&] { return !budScreen->subBudHadSendModels().empty(); }));
  // The card is read again from the screen instead of through the earlier pointer, since the new
  // sub-bud makes the row be laid out anew.
  const auto relaid = std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[0]->model());
  ASSERT_EQ(relaid->sub_comments().size(), 1u);
  EXPECT_EQ(fnd::integerValueOf(relaid->sub_comment_count()), 1);
  back();

  // My own bud, deleted on its bud screen, leaves the tree screen and its memory.
  auto own = std::make_shared<OMBudViewController>();
  // Handing over the bud from the tree screen's list is what a touch on the row would do, but
  // without depending on where the row is scrolled.
  own->setBud(std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[3]->model()));
  nav_->pushViewController(own, false);
  advance(0.5);
  own->deleteBud();
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 3; }));
  EXPECT_EQ(nav_->topViewController(), screen);
  EXPECT_EQ(community_->database().queryOne("SELECT deleted FROM buds WHERE id = ?", {mine})->value("deleted").toInteger(), 1);
  // The cache is checked by itself: a bud missing from the rows but left in the cache would return
  // with the next visit.
  const auto cached = OMCacheManager::shareManager()->getBudCacheWithTreeID(lastTree_);
  ASSERT_TRUE(cached);
  for (const auto& bud : cached->value("buds").toArray()) EXPECT_NE(bud.toObject().value("id").toInteger(), mine);
}

TEST_F(TreeScreen, DeletingAfterTheListWasReplacedRemovesTheRightBud) {
  lastTree_ = tree(other_);
  buds(lastTree_, 2, other_);
  const qint64 mine = community_->database().insert(
      "INSERT INTO buds(post_id, user_id, content, level, create_timestamp) VALUES(?, ?, '我的芽', 3, 3000)",
      {lastTree_, me_});
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 3; }));
  // The menu is opened on row 3 (my bud); a newest-first refresh reorders the list before "删除" is chosen.
  const auto row = screen->budModels()[2];
  // The sheet is opened for the bud at index 2. After the refresh below that index belongs to
  // another bud, the oldest one, so a deletion by remembered position would remove the wrong row.
  driver_->longPressAt(pointOf(screen, 3, textArea(row)), 1.2);
  ASSERT_FALSE(ui::ActionSheet::visibleSheets().empty());
  screen->setSortType(2);
  ASSERT_TRUE(settle([&] { return !screen->isBusying() && shownIds(*screen).front() == mine; }));
  // Button 1 of the sheet is the deletion; it is pressed only after the reordered list is in
  // place.
  ASSERT_TRUE(driver_->pressAlertButton(1));
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 2; }));
  for (const qint64 id : shownIds(*screen)) EXPECT_NE(id, mine);
  EXPECT_EQ(community_->database().queryOne("SELECT count(*) AS n FROM buds WHERE post_id = ? AND deleted = 0",
                                            {lastTree_})->value("n").toInteger(), 2);
}

TEST_F(TreeScreen, ABudScreenLeavesAGoneBudOnlyWhenStillOnTopAndDeletesSubBudsById) {
  lastTree_ = tree(other_);
  const qint64 budId = buds(lastTree_, 1, me_).front();
  community_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v3/comment/"), 404, 20013, "没了"));
  auto gone = std::make_shared<OMBudViewController>();
  gone->setBud_id(budId);
  nav_->pushViewController(gone, false);
  ASSERT_TRUE(settle([] { return !KRToast::history().isEmpty() && KRToast::history().back().text == QStringLiteral("该芽已被拔除"); }));
  // Something else opened before the second passed stays open.
  auto other = std::make_shared<KRSecondTableViewController>();
  nav_->pushViewController(other, false);
  advance(1.5);
  EXPECT_EQ(nav_->topViewController(), other);
  // Root, the bud screen and the one opened on top make three: the delayed leaving has popped
  // neither itself from the middle nor the newer screen.
  EXPECT_EQ(nav_->viewControllers().size(), 3u);
  nav_->popToRootViewControllerAnimated(false);
  advance(0.5);

  // Two sub-buds of mine; the second is deleted while the page lists them in another order.
  const qint64 first = community_->database().insert(
      "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(?, ?, '一', 3000)", {budId, me_});
  const qint64 second = community_->database().insert(
      "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(?, ?, '二', 3001)", {budId, me_});
  // The bud is handed over with its two sub-buds in it, because the deletion must also reach this
  // model, which other screens may share.
  auto bud = OMRestBud::initWithDictionary(QJsonObject{
      {"id", budId}, {"to_post_id", lastTree_}, {"content", "芽"}, {"sub_comment_count", 2},
      {"sub_comments", QJsonArray{QJsonObject{{"id", first}, {"content", "一"}}, QJsonObject{{"id", second}, {"content", "二"}}}}});
  auto screen = std::make_shared<OMBudViewController>();
  screen->setBud(bud);
  nav_->pushViewController(screen, false);
  ASSERT_TRUE(settle([&] { return screen->subBudModels().size() == 2; }));
  // The row given is 0, where the first sub-bud stands, but the id is that of the second. The id
  // has to win: the first one stays and the count goes from 2 to 1.
  screen->deleteSubBud(second, 0);
  ASSERT_TRUE(settle([&] { return screen->subBudModels().size() == 1; }));
  ASSERT_EQ(bud->sub_comments().size(), 1u);
  EXPECT_EQ(fnd::integerValueOf(bud->sub_comments().front()->id()), first);
  EXPECT_EQ(fnd::integerValueOf(bud->sub_comment_count()), 1);
  EXPECT_EQ(fnd::integerValueOf(std::dynamic_pointer_cast<OMRestSubBud>(screen->subBudModels().front()->model())->id()),
            first);
}

// A next page asked below the one sub-bud shown answers after a pull that brought the first ten of twelve: it
// followed the old row's cursor, so it is dropped, and paging on from the ten brings the last two, each once.
TEST_F(TreeScreen, ABudsPageAskedBeforeAPullIsDroppedWhenItAnswersAfterIt) {
  lastTree_ = tree(other_);
  const qint64 budId = buds(lastTree_, 1, other_).front();
  const auto subBud = [&](int i) {
    return community_->database().insert(
        "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(?, ?, ?, ?)",
        {budId, other_, QStringLiteral("小芽%1").arg(i), 3000 + i});
  };
  // One sub-bud exists when the screen opens; the other eleven are added only after that first
  // load, so the screen's cursor is at the oldest one.
  std::vector<qint64> expected{subBud(0)};
  auto screen = std::make_shared<OMBudViewController>();
  screen->setBud(OMRestBud::initWithDictionary(QJsonObject{
      {"id", budId}, {"to_post_id", lastTree_}, {"content", QStringLiteral("芽")}, {"sub_comment_count", 1}}));
  nav_->pushViewController(screen, false);
  // Looked up on each use, as the pull view may not exist yet while the screen is still opening.
  const auto pull = [&] { return ui::PullToRefreshView::pullToRefreshViewOf(*screen->tableView()); };
  ASSERT_TRUE(settle([&] { return screen->subBudModels().size() == 1 && pull() && !pull()->isRefreshing(); }));
  for (int i = 1; i <= 11; ++i) expected.push_back(subBud(i));
  const auto shownIds = [&] {
    std::vector<qint64> ids;
    for (const auto& card : screen->subBudModels()) {
      ids.push_back(fnd::integerValueOf(std::dynamic_pointer_cast<OMRestSubBud>(card->model())->id()));
    }
    return ids;
  };

  // Delays the next sub-bud request by a second, which is to be the follow-up page and not the
  // pull.
  community_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v3/subcomment/"), 1.0));
  const auto more = UIScrollView_KRInfiniteScrolling::bottomInfiniteScrollingView(*screen->tableView());
  ASSERT_TRUE(more);
  // Stepping through both states starts the load as a drag to the end would, without needing rows
  // enough to scroll.
  more->setState(KRInfiniteScrollingStateTriggered);
  more->setState(KRInfiniteScrollingStateLoading);
  // The fault is used up once the page request has reached the service. Pulling only after that
  // makes sure the pull's own request is answered without delay and overtakes it.
  ASSERT_TRUE(waitUntil([&] { return community_->service().pendingFaults() == 0; }));
  pull()->startRefreshing(false);
  ASSERT_TRUE(waitUntil([&] { return screen->subBudModels().size() >= 10 && !pull()->isRefreshing(); }));
  // The late page's answer, the clock held so that it does not time out.
  runUntil([] { return false; }, 1.5);
  // Had the late page been added, sub-buds 2 to 11 would stand below the ten just loaded, most of
  // them twice.
  EXPECT_EQ(shownIds(), std::vector<qint64>(expected.begin(), expected.begin() + 10));
  EXPECT_EQ(more->state(), KRInfiniteScrollingStateStopped);
  EXPECT_TRUE(more->enabled());

  more->setState(KRInfiniteScrollingStateTriggered);
  more->setState(KRInfiniteScrollingStateLoading);
  // The loader must be usable after the dropped answer: stopped but still enabled, it now follows
  // the tenth row and brings the last two.
  ASSERT_TRUE(waitUntil([&] { return more->state() == KRInfiniteScrollingStateStopped; }));
  EXPECT_EQ(shownIds(), expected);
}

TEST_F(TreeScreen, TheBudScreenKeepsTheAnsweredRowOrElseTheLastAboveTheKeyboard) {
  lastTree_ = tree(other_);
  const qint64 budId = buds(lastTree_, 1, other_).front();
  for (int i = 0; i < 10; ++i) {
    community_->database().insert(
        "INSERT INTO subbuds(comment_id, user_id, content, create_timestamp) VALUES(?, ?, ?, ?)",
        {budId, other_, QStringLiteral("第%1个小芽").arg(i + 1) + QStringLiteral("，写得长一些，好让它占上好几行的地方").repeated(4),
         3000 + i});
  }
  auto screen = std::make_shared<OMBudViewController>();
  screen->setBud(OMRestBud::initWithDictionary(
      QJsonObject{{"id", budId}, {"to_post_id", lastTree_}, {"content", QStringLiteral("芽")}, {"sub_comment_count", 10}}));
  nav_->pushViewController(screen, false);
  ASSERT_TRUE(settle([&] { return screen->subBudModels().size() == 10; }));
  const auto table = screen->tableView();
  const auto bar = screen->inputToolbar();
  const auto tapRowText = [&](int row) {
    table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0), ui::TableViewScrollPosition::Top, false);
    advance(0.1);
    const auto cell = std::dynamic_pointer_cast<KRModelCell>(table->cellForRowAtIndexPath({row, 0}));
    ASSERT_TRUE(cell);
    // Row 0 is the bud's own card and sub-bud n is in row n + 1, so row 8 stands for index 7.
    const auto card = row == 0 ? screen->budInfo() : screen->subBudModels()[std::size_t(row - 1)];
    const auto area = textArea(card);
    ASSERT_TRUE(area);
    const ui::Rect r = area->rect();
    driver_->tapAt(cell->modelContentView()->convertPointToView(
        {r.origin.x + r.size.width / 2, r.origin.y + r.size.height / 2}, nullptr));
  };
  // The table ends where the bar (with whatever is under it) begins, and the row is in full view low in it,
  // as near the bar as the content allows.
  const auto expectRowAboveTheBar = [&](int row) {
    EXPECT_NEAR(table->frame().maxY(), bar->frame().minY(), 0.5);
    const ui::Rect r = table->rectForRowAtIndexPath({row, 0});
    const double top = r.minY() - table->contentOffset().y;
    const double bottom = r.maxY() - table->contentOffset().y;
    const double height = table->bounds().height();
    EXPECT_GE(top, 0) << "row " << row;
    EXPECT_LE(bottom, height + 0.5) << "row " << row;
    // Being visible is not enough: the lower edge must be in the lower half of the table, which
    // tells a row moved down to the bar from one left at the top.
    EXPECT_GT(bottom, height / 2) << "row " << row;
  };

  // A sub-bud of someone else opens the keyboard to answer it: the table shrinks in an animation.
  tapRowText(8);
  ASSERT_EQ(screen->selectedRow(), 8);
  advance(0.1);
  ASSERT_TRUE(bar->textView()->isFirstResponder());
  // Checked 0.1 seconds in, while the animation is still attached; after the longer wait below it
  // would be gone.
  EXPECT_TRUE(table->layer()->animationForKey(QStringLiteral("bounds")));
  advance(0.6);
  EXPECT_GT(bar->frame().minY(), 0);
  EXPECT_LT(bar->frame().maxY(), screen->view()->bounds().height() - 100) << "the keyboard is up";
  expectRowAboveTheBar(8);

  // The bud's own row closes it: the table grows back and the newest row comes into view.
  tapRowText(0);
  advance(0.7);
  ASSERT_FALSE(bar->textView()->isFirstResponder());
  EXPECT_EQ(screen->selectedRow(), 0);
  // With the bud's own row chosen no sub-bud is being answered, so the last row, 10, is the one
  // kept in view.
  expectRowAboveTheBar(10);
}

TEST_F(TreeScreen, TheTreeScreenKeepsTheNewestBudAboveTheKeyboardAndThePanel) {
  lastTree_ = tree(other_);
  buds(lastTree_, 10, other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 10; }));
  const auto table = screen->tableView();
  const auto bar = screen->inputToolbar();
  // Ten buds below the tree's card in row 0 put the newest one in row 10.
  const int last = 10;
  ASSERT_EQ(table->numberOfRowsInSection(0), last + 1);
  // The table ends where the bar (with whatever is under it) begins, and the newest bud is in full view at the
  // bottom of it, above the loader's place.
  const auto expectNewestAboveTheBar = [&](const char* when) {
    SCOPED_TRACE(when);
    EXPECT_NEAR(table->frame().maxY(), bar->frame().minY(), 0.5);
    const ui::Rect r = table->rectForRowAtIndexPath({last, 0});
    const double top = r.minY() - table->contentOffset().y;
    const double bottom = r.maxY() - table->contentOffset().y;
    EXPECT_GE(top, 0);
    EXPECT_NEAR(bottom, table->bounds().height() - table->contentInset().bottom, 0.5);
  };
  // Starting from the top keeps the newest bud out of its final place, so finding it above the bar
  // later proves that the screen scrolled.
  table->setContentOffset({0, -table->contentInset().top});
  advance(0.1);
  const double fullHeight = table->frame().height();
  // If the content fitted into the shrunken table there would be nothing to scroll, and the checks
  // below would say nothing.
  ASSERT_GT(table->contentSize().height + 64, fullHeight - 300) << "the buds overflow a table over a keyboard";

  // The keyboard: the table shrinks in an animation and the newest bud comes up above the bar.
  driver_->tap(bar->textView());
  advance(0.1);
  ASSERT_TRUE(bar->textView()->isFirstResponder());
  EXPECT_TRUE(table->layer()->animationForKey(QStringLiteral("bounds")));
  advance(0.6);
  EXPECT_LT(bar->frame().maxY(), screen->view()->bounds().height() - 100) << "the keyboard is up";
  EXPECT_LT(table->frame().height(), fullHeight - 100);
  expectNewestAboveTheBar("keyboard");

  // The emoticon panel in its place: the newest bud stays above the bar.
  driver_->tap(bar->emotionButton());
  advance(0.7);
  ASSERT_EQ(bar->mode(), UIInputToolbarModeEmotion);
  expectNewestAboveTheBar("emoticon panel");

  // A tap on a row closes it: the table grows back and the newest bud sits at its bottom.
  table->setContentOffset({0, 0});
  advance(0.1);
  const auto cell = table->cellForRowAtIndexPath({1, 0});
  ASSERT_TRUE(cell);
  driver_->tap(cell);
  advance(0.7);
  EXPECT_FALSE(bar->textView()->isFirstResponder());
  EXPECT_NEAR(table->frame().height(), fullHeight, 0.5);
  EXPECT_EQ(nav_->topViewController(), screen) << "a tap that closes the keyboard opens nothing";
  expectNewestAboveTheBar("closed");
}

TEST_F(TreeScreen, TheViewerNumbersEveryPictureOfThePageAndShowsCachedThumbnails) {
  lastTree_ = tree(other_);
  // Builds the JSON text that the resource column holds, with paths such as b_0.jpg and b_1.jpg,
  // so the expected picture can be told from its name.
  const auto pictures = [](int count, const QString& name) {
    QJsonArray images;
    for (int i = 0; i < count; ++i) {
      images.append(QJsonObject{{"host", "cdn.omela.test"}, {"path", QStringLiteral("%1_%2.jpg").arg(name).arg(i)},
                                {"width", 100}, {"height", 100}});
    }
    return QString::fromUtf8(QJsonDocument(QJsonObject{{"images", images}}).toJson(QJsonDocument::Compact));
  };
  community_->database().insert(
      "INSERT INTO buds(post_id, user_id, content, resource_type, resource, level, create_timestamp) "
      "VALUES(?, ?, '三张', 2, ?, 1, 2000)",
      {lastTree_, other_, pictures(3, QStringLiteral("a"))});
  community_->database().insert(
      "INSERT INTO buds(post_id, user_id, content, resource_type, resource, level, create_timestamp) "
      "VALUES(?, ?, '两张', 2, ?, 2, 2001)",
      {lastTree_, other_, pictures(2, QStringLiteral("b"))});
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 2; }));
  const auto second = std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[1]->model());
  const auto viewer = std::make_shared<KRFullImageViewer>();
  // The viewer counts across buds: 3 pictures and 2 make 5. Picture 1 of the second bud therefore
  // has index 3 + 1 = 4, and index 5 is past the end and gives no address.
  EXPECT_EQ(screen->numberImagesForImageViewer(*viewer), 5);
  EXPECT_EQ(screen->imageIndexInFullImageAtIndex(1u, second->layoutSection()), 4u);
  EXPECT_EQ(screen->imageURLAtIndex(4, *viewer)->path(), QStringLiteral("/b_1.jpg"));
  EXPECT_FALSE(screen->imageURLAtIndex(5, *viewer));
  // The placeholder is the thumbnail the card shows: code 1 for a bud of two pictures.
  const auto thumb = KRCloudStoreUtils::imageURLWithPath(QStringLiteral("b_1.jpg"), QStringLiteral("cdn.omela.test"), 1);
  QImage bitmap(20, 20, QImage::Format_RGB32);
  bitmap.fill(Qt::red);
  // Stores one thumbnail only, under the key of its address. Index 4 then has a placeholder, while
  // index 3, the same bud's first picture, has none.
  net::ImageCache::sharedImageCache()->storeImage(ui::Image::make(bitmap), std::nullopt,
                                                  net::ImageCache::cacheKeyForURL(thumb));
  EXPECT_TRUE(screen->imageDefaultAtIndex(4, *viewer));
  EXPECT_FALSE(screen->imageDefaultAtIndex(3, *viewer));
  // A bud gone and a page later, sections stay distinct.
  screen->deleteBud(std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[0]->model())->id());
  screen->fetchNewData();
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 2 && !screen->isBusying(); }));
  EXPECT_NE(std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[0]->model())->layoutSection(),
            std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[1]->model())->layoutSection());
  EXPECT_GT(std::dynamic_pointer_cast<OMRestBud>(screen->budModels()[0]->model())->layoutSection(),
            second->layoutSection());
}

TEST_F(TreeScreen, TheTreeScreenDrawsItsCardAndBuds) {
  lastTree_ = tree(other_, QStringLiteral("一棵很高很高的树"));
  buds(lastTree_, 3, other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 3; }));
  const QImage shot = driver_->screenshot(qEnvironmentVariable("KORRIN_TREE_SHOT"));
  // The screenshot may have more pixels than points, so positions are scaled by its width over the
  // window's 375 points.
  const double scale = double(shot.width()) / 375.0;
  const auto px = [&](const ui::Point& p) { return shot.pixelColor(int(p.x * scale), int(p.y * scale)); };
  const auto frameOf = [&](int row) {
    const auto cell = screen->tableView()->cellForRowAtIndexPath({row, 0});
    // An empty rect for a missing cell makes the height checks below fail with a clear message.
    return cell ? cell->convertRectToView(cell->bounds(), nullptr) : ui::Rect{};
  };
  const ui::Rect treeCard = frameOf(0);
  const ui::Rect firstBud = frameOf(1);
  ASSERT_GT(treeCard.size.height, 100);
  ASSERT_GT(firstBud.size.height, 40);
  // White cards at their left margins, one under the other; the reply bar is not white.
  EXPECT_EQ(px({3, treeCard.origin.y + treeCard.size.height - 4}), QColor(Qt::white));
  EXPECT_EQ(px({3, firstBud.origin.y + firstBud.size.height / 2}), QColor(Qt::white));
  EXPECT_NEAR(firstBud.origin.y, treeCard.origin.y + treeCard.size.height, 0.5);
  const auto bar = screen->inputToolbar()->convertRectToView(screen->inputToolbar()->bounds(), nullptr);
  EXPECT_NEAR(bar.origin.y + bar.size.height, 667, 0.5);
  EXPECT_NE(px({2, bar.origin.y + bar.size.height / 2}), QColor(Qt::white));
  // Three bud heights and 20 points below the first bud's top lies past the last card, where the
  // background shows.
  EXPECT_NE(px({187, firstBud.origin.y + firstBud.size.height * 3 + 20}), QColor(Qt::white));
}

// A tree whose title is longer than the bar has room for: the title ends in "…" short of the share button by the
// bar's margin, and keeps clear of the back button on the other side.
TEST_F(TreeScreen, ALongTitleEndsShortOfTheShareButton) {
  lastTree_ = tree(other_, QStringLiteral("一棵名字很长很长很长很长很长很长很长很长很长的树"));
  buds(lastTree_, 1, other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 1 && !screen->isBusying(); }));
  ASSERT_FALSE(screen->titleView()->title().isEmpty());
  window_->layoutIfNeeded();
  const auto title = screen->titleView()->titleLabel();
  // The label's wish is measured with 1000 points to spare; a narrower frame shows that the title
  // really was cut and the distances below are worth checking.
  EXPECT_LT(title->frame().size.width, title->sizeThatFits({1000, 44}).width) << "shortened";
  // The drawn text is measured and not the label's frame, which can be wider than what is seen in
  // it.
  const ui::Rect ink = title->convertRectToView(title->textInkBounds(), nullptr);
  const auto share = barButton(1);
  ASSERT_TRUE(share);
  EXPECT_GE(share->convertRectToView(share->bounds(), nullptr).minX() - ink.maxX(), ui::NavigationBar::kMargin);
  const auto back = nav_->navigationBar()->backButtonView();
  ASSERT_TRUE(back);
  EXPECT_GE(ink.minX() - back->convertRectToView(back->bounds(), nullptr).maxX(), ui::NavigationBar::kMargin);
  driver_->expectNoCutText();
}

}  // namespace

// A tree opened again from memory rests under the bar as it did the first time: its card right below the bar,
// with no empty band over it, and the inset stays the bar's alone.
TEST_F(TreeScreen, ATreeOpenedAgainHasNoBandUnderTheBar) {
  lastTree_ = tree(other_);
  buds(lastTree_, 3, other_);
  // Gives the window position of the tree card's top edge, or -1 when row 0 has no cell, which can
  // never pass for the expected 64.
  const auto cardTop = [](const std::shared_ptr<OMTreeViewController>& s) {
    s->view()->layoutIfNeeded();
    const auto head = s->tableView()->cellForRowAtIndexPath({0, 0});
    return head ? head->convertPointToView({0, 0}, nullptr).y : -1.0;
  };
  auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 3 && !screen->isBusying(); }));
  // The first visit's inset is the measure for the second: an inset added once more on a restore
  // would push the card down and show as a band.
  const double inset = screen->tableView()->contentInset().top;
  EXPECT_EQ(cardTop(screen), 64.0);
  back();
  screen.reset();
  screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return !screen->isBusying(); }));
  EXPECT_EQ(screen->tableView()->contentInset().top, inset);
  EXPECT_EQ(cardTop(screen), 64.0);
  // The second drag goes 20 points further back than the first went up, so it pulls the table a
  // little past its top. Three seconds later it must have come to rest with the same inset.
  driver_->pan({187, 400}, {187, 300});
  driver_->pan({187, 300}, {187, 420});
  advance(3);
  EXPECT_EQ(screen->tableView()->contentInset().top, inset);
  EXPECT_NEAR(cardTop(screen), 64.0, 0.5);
}

// "倒序查看" chosen at the end of a long tree: the newest buds show from the top at once, never an empty screen
// past the end of the shorter first page.
TEST_F(TreeScreen, ReversingAtTheEndOfALongTreeShowsTheNewestFromTheTop) {
  lastTree_ = tree(other_);
  const auto ids = buds(lastTree_, 23, other_);
  const auto screen = open(lastTree_);
  ASSERT_TRUE(settle([&] { return screen->budModels().size() == 10 && !screen->isBusying(); }));
  loadMore(screen);
  loadMore(screen);
  ASSERT_EQ(screen->budModels().size(), 23u);
  const auto table = screen->tableView();
  // Row 23 is the last of the 23 buds, as the tree's card has row 0. From here the offset lies far
  // beyond the end of a list of only 10 buds.
  table->scrollToRowAtIndexPath(ui::IndexPath::indexPathForRow(23, 0), ui::TableViewScrollPosition::Bottom, false);
  advance(0.3);
  const auto menu = openMenu(0);
  ASSERT_TRUE(menu);
  tapRow(menu, 0);
  ASSERT_TRUE(settle([&] {
    const auto pull = ui::PullToRefreshView::pullToRefreshViewOf(*table);
    // Three pages were needed to load all the buds, so the fourth is the one asked for by the new
    // order. The pull view must have finished too, since it changes the inset while it is
    // refreshing.
    return budPages().size() >= 4 && !screen->isBusying() && pull && !pull->isRefreshing();
  }));
  ASSERT_EQ(shownIds(*screen).front(), ids.back());
  screen->view()->layoutIfNeeded();
  // At rest at the top, the offset is the negative top inset, with the first row right under the
  // bar.
  EXPECT_EQ(table->contentOffset().y, -table->contentInset().top);
  EXPECT_FALSE(table->indexPathsForVisibleRows().empty()) << "rows on screen, not an empty list";
  const auto first = table->cellForRowAtIndexPath({1, 0});
  ASSERT_TRUE(first);
  EXPECT_LT(first->convertPointToView({0, 0}, nullptr).y, 667.0);
}
