// Date cards: whose head picture they show, the photos they give the image viewer, and the detail card's
// controls (made once per layout; the delete area reaches below its button).

#include "Classes/chat/dates/KRDatingCell.h"

#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRFullImageViewer/KRFullImageViewer.h"

#include "Platform/UI/Controllers/ViewController.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "Platform/UI/Text/TextMetrics.h"

#include "tests/support/UIDriver.h"

#include <QJsonArray>
#include <QJsonObject>

namespace {

// A screen that hosts one card and hears its controls.
class Host final : public ui::ViewController, public KRDatingCardHost {
 public:
  // The id is read as an integer, and a JSON value that is not a whole number gives 0. A card that
  // passed its id as a string would therefore record 0 and fail the comparison with 77.
  void editWithModelId(const QJsonValue& id) override { edits.push_back(id.toInteger()); }
  void deleteDateWithId(const QJsonValue& id) override { deletes.push_back(id.toInteger()); }
  std::vector<qint64> edits;
  std::vector<qint64> deletes;
};

// Each test runs with a signed-in couple: user 501 with gender 1 is the phone's owner and user 502
// with gender 2 the partner. Cards resolve a date's owner against these two.
class KRDatingCardsTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    // The fixed metrics are in place before a test builds its first layout, so measured text does
    // not depend on the fonts of the machine.
    metrics_ = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
    auto info = KRUserInfo::shareInfo();
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 501}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", 502}, {"gender", 2}}));
  }
  void TearDown() override {
    // The screen goes first, while the couple and the text metrics still exist. The user info is
    // shared by the whole process, so it is cleared for the tests that follow.
    window()->setRootViewController(nullptr);
    KRUserInfo::shareInfo()->clear();
    metrics_.reset();
    UITestCase::TearDown();
  }

  // The stated count and the length of the picture list are separate arguments, so a test can make
  // them disagree. Pictures are numbered from zero: three of them give d0.jpg, d1.jpg and d2.jpg.
  // The id is 77 for every date, which is the number the control tests expect back.
  static std::shared_ptr<KRRestDating> dating(qint64 owner, int imageCount, int images, double time,
                                              const QString& content = {}) {
    QJsonArray list;
    for (int i = 0; i < images; ++i) {
      list.append(QJsonObject{{"host", "img.test"}, {"path", QStringLiteral("d%1.jpg").arg(i)}});
    }
    return std::make_shared<KRRestDating>(QJsonValue(QJsonObject{{"id", 77},
                                                                 {"owner_user_id", owner},
                                                                 {"theme", "1"},
                                                                 {"address", "湖边"},
                                                                 {"dating_time", time},
                                                                 {"remark", "不见不散"},
                                                                 {"content", content},
                                                                 {"image_count", imageCount},
                                                                 {"images", list}}));
  }
  // The card on a host screen filling the window.
  std::shared_ptr<KRDatingDetailCell> showDetailCard(const std::shared_ptr<KRLayoutInfo>& layout) {
    host_ = std::make_shared<Host>();
    window()->setRootViewController(host_);
    auto cell = KRDatingCell::create<KRDatingDetailCell>(KRDatingDetailCell::kIdentifier);
    cell->setFrame({0, 0, window()->bounds().width(), layout->size().height + 10});
    host_->view()->addSubview(cell);
    cell->setInfo(layout);
    // Frames have to be settled before a test converts points on the card into window positions
    // for its taps.
    window()->layoutIfNeeded();
    return cell;
  }

  std::shared_ptr<Host> host_;

 private:
  std::unique_ptr<ui::TextMetrics::Scope> metrics_;
};

TEST_F(KRDatingCardsTest, AFeedCardOfThePartnersDateShowsHerDefaultHeadWhileItLoads) {
  const auto skin = KRSkinManager::shareInstance();
  struct Case {
    const char* what;
    qint64 owner;
    const char* placeholder;
  };
  // The owner's id decides the picture: 502 is the partner with gender 2, hence the girl's head,
  // and 501 is the user with gender 1, hence the boy's.
  const Case cases[] = {{"the partner's date", 502, "kCommonGirlDefaultHeadImage"},
                        {"my own date", 501, "kCommonBoyDefaultHeadImage"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto feed = std::make_shared<KRRestFeed>(QJsonValue(QJsonObject{
        {"id", 1}, {"content_type", 4}, {"content_id", 77}, {"last_update_timestamp", korrintest::kFixedNow}}));
    // The feed's JSON carries only the content's type and id, so the date itself is attached here,
    // before the layout is built from the feed.
    feed->setContent(dating(c.owner, 0, 0, korrintest::kFixedNow + 86400));
    const auto layout = KRLayoutManager::shareManager()->layoutWithNewFeedModel(feed);
    auto cell = KRDatingCell::create(QStringLiteral("DatingCellIdentifier"));
    cell->setInfo(layout);
    ASSERT_TRUE(cell->dating());
    EXPECT_EQ(cell->dating()->owner_user_id().toInteger(), c.owner);
    EXPECT_EQ(cell->headImageView()->image(), skin->imageWithKey(QString::fromLatin1(c.placeholder)));
    EXPECT_EQ(cell->headImageView()->frame(), ui::Rect(19, 19, 30, 30));
  }
}

TEST_F(KRDatingCardsTest, TheViewerGetsTheDatesPhotosOnlyWhenItCountsAny) {
  const auto viewer = std::make_shared<KRFullImageViewer>();
  // Despite its name this is a real viewer. It only fills the parameter the card's methods require
  // and is never put on screen.
  KRFullImageViewer& none = *viewer;
  // The date passed in is a temporary that the caller releases once the card is built, so the
  // card's later answers rest on what it and its layout hold.
  const auto cellFor = [](const std::shared_ptr<KRRestDating>& d) {
    auto cell = KRDatingCell::create<KRDatingDetailCell>(KRDatingDetailCell::kIdentifier);
    cell->setInfo(KRLayoutManager::shareManager()->layoutWithDetailDatingModel(*d));
    return cell;
  };
  auto counted = cellFor(dating(501, 3, 3, korrintest::kFixedNow - 86400, QStringLiteral("看海")));
  EXPECT_EQ(counted->numberImagesForImageViewer(none), 3);
  // The address is joined from the picture's host and path. With three pictures the valid indexes
  // are 0 to 2, so index 3 gives no address.
  EXPECT_EQ(counted->imageURLAtIndex(2, none), std::optional<QUrl>(QUrl(QStringLiteral("http://img.test/d2.jpg"))));
  EXPECT_EQ(counted->imageURLAtIndex(3, none), std::nullopt);
  // The caption is the date's remark, not its memory text, which is "看海" here.
  EXPECT_EQ(counted->captionAtIndex(1, none), std::optional<QString>(QStringLiteral("不见不散")));
  EXPECT_EQ(counted->detailContentView()->imageViewArray().size(), 3u);
  // Two pictures are listed but the count says 0, and the count wins: the viewer is offered none.
  auto uncounted = cellFor(dating(501, 0, 2, korrintest::kFixedNow - 86400, QStringLiteral("看海")));
  EXPECT_EQ(uncounted->numberImagesForImageViewer(none), 0);
}

TEST_F(KRDatingCardsTest, TheDetailCardsControlsAreMadeOncePerLayoutAndCallTheScreen) {
  // A past date without memories: the prompt's area and the delete button.
  const auto layout = KRLayoutManager::shareManager()->layoutWithDetailDatingModel(
      *dating(501, 0, 0, korrintest::kFixedNow - 86400));
  auto cell = showDetailCard(layout);
  const auto& surface = cell->detailContentView();
  ASSERT_EQ(surface->controls().size(), 2u);
  // The card already received this layout in showDetailCard, so these are its second and third
  // times. Controls added on each call would number six instead of two.
  cell->setInfo(layout);
  cell->setInfo(layout);
  ASSERT_EQ(surface->controls().size(), 2u);

  ui::View::Ptr area;
  ui::View::Ptr remove;
  // The areas are told apart by content, not by order: the delete area holds its button and the
  // prompt's area is empty. Two of the same kind would leave the other pointer null, which the
  // next check catches.
  for (const auto& control : surface->controls()) (control->subviews().empty() ? area : remove) = control;
  ASSERT_TRUE(area && remove);
  driver().tap(area);
  advance(0.5);
  EXPECT_EQ(host_->edits, std::vector<qint64>{77});
  // The delete button's own frame is the area's inner rectangle at (20, 10).
  const auto button = remove->subviews().front();
  const ui::Rect b = button->frame();
  // The gap is measured down from the button's lower edge, at its middle. The button's frame is in
  // the delete area's coordinates, so that area does the conversion to the window.
  const auto below = [&](double gap) {
    return remove->convertPointToView({b.origin.x + b.size.width / 2, b.origin.y + b.size.height + gap}, nullptr);
  };
  // A touch 25 points under the button still deletes, while one 35 points under it does not, so
  // the area's lower edge lies between the two.
  driver().tapAt(below(25));
  advance(0.5);
  EXPECT_EQ(host_->deletes, std::vector<qint64>{77});
  driver().tapAt(below(35));
  advance(0.5);
  EXPECT_EQ(host_->deletes, std::vector<qint64>{77});
  driver().tap(button);
  advance(0.5);
  EXPECT_EQ(host_->deletes, (std::vector<qint64>{77, 77}));
  // The single edit is from the first tap: none of the later touches, including the one that
  // missed the delete area, reached the prompt.
  EXPECT_EQ(host_->edits, std::vector<qint64>{77});
}

}  // namespace
