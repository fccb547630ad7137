#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Http/Location/KRLocationManager.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/layout/KRDrawItemText.h"
#include "Classes/layout/KRLayoutInfo.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRPoiViewController.h"
#include "Classes/shell/helpers/KRAppConfiguration.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRPhotoBrowser/KRPhotoBrowser.h"

#include "Platform/Clients/Map/MapSearch.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/LocationManager.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Lists/TableView.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class Receiver final : public KRCreateNoteViewControllerDelegate {
 public:
  void createNoteViewController(KRCreateNoteViewController&, const std::shared_ptr<KRRestNote>&) override {}
};

class ComposerPlaceTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
    KRToast::clearHistory();
    fnd::LocationManager::resetScript();
    clients::MapSearch::resetScript();
    fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::AuthorizedWhenInUse);
    receiver_ = std::make_shared<Receiver>();
    composer_ = std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText));
    composer_->setDelegate(receiver_);
    menu_->presentViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(composer_), false);
    settle();
  }
  void TearDown() override {
    if (menu_->presentedViewController()) menu_->dismissViewControllerAnimated(false);
    settle();
    fnd::LocationManager::resetScript();
    clients::MapSearch::resetScript();
    MainInterface::TearDown();
  }
  [[nodiscard]] std::shared_ptr<ui::NavigationController> nav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  }
  // A fix at a place with two named spots nearby.
  void locate() {
    clients::MapSearch::setPlaces({{QStringLiteral("四川省"), QStringLiteral("成都市"), QStringLiteral("武侯区"),
                                    QStringLiteral("浆洗街"), 30.65, 104.05,
                                    {{QStringLiteral("锦里"), 30.651, 104.051, 0},
                                     {QStringLiteral("武侯祠"), 30.652, 104.052, 0}}}});
    driver().tap(composer_->controlBar()->locationButton());
    settle(0.2);
    EXPECT_EQ(composer_->controlBar()->locationText(), QStringLiteral("定位中..."));
    fnd::Location fix;
    fix.latitude = 30.65;
    fix.longitude = 104.05;
    fix.timestamp = fnd::Clock::now();
    fnd::LocationManager::deliverFix(fix);
    ASSERT_TRUE(waitUntil([&] { return composer_->located(); }));
    settle();
  }
  std::shared_ptr<KRPoiViewController> openList() {
    driver().tap(composer_->controlBar()->locationButton());
    settle();
    return std::dynamic_pointer_cast<KRPoiViewController>(nav()->topViewController());
  }

  std::shared_ptr<Receiver> receiver_;
  std::shared_ptr<KRCreateNoteViewController> composer_;
};

TEST_F(ComposerPlaceTest, ALocatedComposerOffersTheNearbyPlacesAndTakesTheChosenOne) {
  locate();
  const auto list = openList();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->title(), QStringLiteral("选择位置"));
  auto& table = *list->tableView();
  ASSERT_EQ(list->numberOfRowsInSection(table, 0), 2);
  const auto second = table.cellForRowAtIndexPath(ui::IndexPath(1, 0));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->textLabel()->text(), QStringLiteral("武侯祠"));

  KRToast::dismiss();
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("poi.png")));
  ASSERT_FALSE(shot.isNull());
  const double scale = shot.width() / window_->bounds().width();
  const auto at = [&](const ui::View::Ptr& v, double x, double y) {
    const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(shot.pixel(int(p.x * scale), int(p.y * scale)));
  };
  // The row's name is drawn dark on the white row.
  const auto& label = second->textLabel();
  bool dark = false;
  for (double dx = 0; dx < label->bounds().width() && !dark; dx += 1) {
    dark = at(label, dx, label->bounds().height() / 2).lightness() < 110;
  }
  EXPECT_TRUE(dark);
  EXPECT_GT(at(second, second->bounds().width() - 20, second->bounds().height() / 2).lightness(), 230);

  driver().tap(second);
  settle();
  EXPECT_EQ(nav()->topViewController(), composer_);
  EXPECT_EQ(composer_->controlBar()->locationText(), QStringLiteral("成都·武侯祠"));
  EXPECT_TRUE(composer_->located());
}

// The place the writer chose is on the writer's own card: the card the post's answer puts on top of the feed,
// the card a refresh brings (the list the partner reads too) and the stored row.
TEST_F(ComposerPlaceTest, APostedPlaceShowsOnTheWritersCardsAndInTheStoredRow) {
  locate();
  const auto list = openList();
  ASSERT_NE(list, nullptr);
  driver().tap(list->tableView()->cellForRowAtIndexPath(ui::IndexPath(1, 0)));
  settle();
  ASSERT_EQ(composer_->controlBar()->locationText(), QStringLiteral("成都·武侯祠"));
  composer_->textView()->setText(QStringLiteral("武侯祠散步"));
  // The posting road, as the feed's pen hands it every composer.
  composer_->setDelegate(std::static_pointer_cast<KRCreateNoteViewControllerDelegate>(drawer_));
  driver().tap(nav()->navigationBar()->rightViews().at(0));
  ASSERT_TRUE(waitForEnd());
  settle();

  const QString place = QStringLiteral("成都·武侯祠");
  const auto cardOfOurNote = [&]() -> std::pair<std::shared_ptr<KRRestNote>, std::shared_ptr<KRLayoutInfo>> {
    for (int row = 0; row < int(feed_->models().size()); ++row) {
      const auto item = feed_->feedAt(row);
      const auto note = item ? std::dynamic_pointer_cast<KRRestNote>(item->content()) : nullptr;
      if (note && note->text().toString() == QStringLiteral("武侯祠散步")) return {note, feed_->models()[row]};
    }
    return {};
  };
  const auto drawsPlace = [&](const KRLayoutInfo& info) {
    return std::any_of(info.items().begin(), info.items().end(), [&](const KRDrawItem::Ptr& item) {
      const auto text = std::dynamic_pointer_cast<KRDrawItemText>(item);
      return text && text->text() == place;
    });
  };
  for (const char* when : {"posted", "refreshed"}) {
    SCOPED_TRACE(when);
    if (QLatin1String(when) == QLatin1String("refreshed")) {
      feed_->fetchNewDataWithOutAnimation();
      ASSERT_TRUE(waitUntil([this] { return !feed_->coverView()->isBusying(); }));
    }
    const auto [note, card] = cardOfOurNote();
    ASSERT_TRUE(note && card);
    EXPECT_EQ(note->location_name().toString(), place);
    EXPECT_TRUE(drawsPlace(*card));
    const auto row = engine()->selectOneModel<KRNote>(KRStoreCatalogue::noteById(note->id()));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->location_name().toString(), place);
  }
}

TEST_F(ComposerPlaceTest, TheDeleteButtonTakesThePlaceOffAndAnEmptyListLocatesFirst) {
  locate();
  auto list = openList();
  ASSERT_NE(list, nullptr);
  const auto buttons = nav()->navigationBar()->rightViews();
  ASSERT_FALSE(buttons.empty());
  driver().tap(buttons.front());
  settle();
  EXPECT_EQ(nav()->topViewController(), composer_);
  EXPECT_EQ(composer_->controlBar()->locationText(), QStringLiteral("插入位置"));
  EXPECT_FALSE(composer_->located());

  // A list opened while the manager holds no places asks for a fix and shows what then arrives, also after a
  // failure; without a delegate its delete button does nothing.
  clients::MapSearch::setPlaces({{QStringLiteral("四川省"), QStringLiteral("成都市"), QStringLiteral("武侯区"),
                                  QStringLiteral("浆洗街"), 30.65, 104.05, {}}});
  fnd::Location fix;
  fix.latitude = 30.65;
  fix.longitude = 104.05;
  fix.timestamp = fnd::Clock::now();
  bool answered = false;
  KRLocationManager::shareManager()->currentLocationComplete([&](int) { answered = true; });
  fnd::LocationManager::deliverFix(fix);
  ASSERT_TRUE(waitUntil([&] { return answered; }));
  ASSERT_FALSE(KRLocationManager::shareManager()->pois());
  list = std::make_shared<KRPoiViewController>();
  nav()->pushViewController(list, false);
  settle();
  EXPECT_EQ(list->numberOfRowsInSection(*list->tableView(), 0), 0);
  list->removePoi();
  EXPECT_EQ(nav()->topViewController(), list);
  clients::MapSearch::setPlaces({{QStringLiteral("四川省"), QStringLiteral("成都市"), QStringLiteral("武侯区"),
                                  QStringLiteral("浆洗街"), 30.65, 104.05, {{QStringLiteral("锦里"), 30.651, 104.051, 0}}}});
  fix.timestamp = fnd::Clock::now();
  fnd::LocationManager::deliverFix(fix);
  ASSERT_TRUE(waitUntil([&] { return list->tableView()->numberOfRowsInSection(0) == 1; }));
}

TEST_F(ComposerPlaceTest, TheDemoRunsConfigurationGivesThePhoneItsPositionAndItsUsersAnswer) {
  // A phone without a receiver, whose permission request nobody answers, never gets a position.
  fnd::LocationManager::resetScript();
  driver().tap(composer_->controlBar()->locationButton());
  settle(KRLocationManager::kRequestTimeout + 1);
  EXPECT_EQ(composer_->controlBar()->locationText(), QStringLiteral("定位超时,请重试"));
  EXPECT_FALSE(composer_->located());

  // The demo run's configuration, read as the program starts its location manager.
  KRAppConfiguration::overrideSection(
      QStringLiteral("location"),
      QJsonObject{{QStringLiteral("fixed_position"),
                   QJsonObject{{QStringLiteral("latitude"), 39.9163}, {QStringLiteral("longitude"), 116.3972}}},
                  {QStringLiteral("permission_answer"), QStringLiteral("allow")}});
  (void)KRLocationManager::make();
  driver().tap(composer_->controlBar()->locationButton());
  ASSERT_TRUE(waitUntil([&] { return composer_->located(); }));
  settle();
  EXPECT_EQ(composer_->controlBar()->locationText(), QStringLiteral("北京市东城区东华门街道"));
  KRAppConfiguration::overrideSection(
      QStringLiteral("location"),
      QJsonObject{{QStringLiteral("fixed_position"), QJsonObject()}, {QStringLiteral("permission_answer"), QString()}});
}

TEST_F(ComposerPlaceTest, AThumbnailOpensTheBrowserWhereRemovedPicturesLeaveThePanel) {
  std::vector<std::shared_ptr<ui::Asset>> picked;
  const auto library = KRAssetsPickerController::defaultAssetsLibrary();
  for (const QColor color : {QColor(220, 40, 40), QColor(40, 200, 60), QColor(40, 60, 220)}) {
    QImage bitmap(40, 30, QImage::Format_RGB32);
    bitmap.fill(color);
    std::shared_ptr<ui::Asset> saved;
    library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
      if (url) library->assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
    });
    ASSERT_TRUE(waitUntil([&] { return saved != nullptr; }));
    picked.push_back(saved);
  }
  composer_->setPictureViewAsset(picked);
  composer_->setMode(KRCreateNoteViewController::ModePictures);
  settle();
  driver().tap(composer_->pictureView()->pictureArray()[1]);
  settle();
  const auto browser = std::dynamic_pointer_cast<KRPhotoBrowser>(nav()->presentedViewController());
  ASSERT_NE(browser, nullptr);
  EXPECT_EQ(browser->mode(), KRPhotoBrowserModeEdit);
  EXPECT_EQ(browser->currentPageIndex(), 1u);
  EXPECT_TRUE(browser->displayCounterLabel);
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_note_create_click_image_view|")));

  driver().tap(browser->rightButton());  // removes the second picture
  settle();
  driver().tap(browser->leftButton());
  settle();
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_browser_back|"))) << pageEvents().join(",").toStdString();
  ASSERT_TRUE(waitUntil([&] { return nav()->presentedViewController() == nullptr; }));
  settle();
  ASSERT_EQ(composer_->pickedAssets().size(), 2u);
  EXPECT_EQ(composer_->pickedAssets()[0], picked[0]);
  EXPECT_EQ(composer_->pickedAssets()[1], picked[2]);
  EXPECT_FALSE(composer_->pictureView()->pictureArray()[1]->isHidden());
  EXPECT_TRUE(composer_->pictureView()->pictureArray()[2]->isHidden());
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_note_create_click_image_view_delete|")));
}

}  // namespace
