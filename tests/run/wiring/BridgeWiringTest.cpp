// What a service page asks through the in-app browser's bridge, as the program wires it at start-up: the share
// sheet, the composer, the QR scanner and the album picker whose pictures reach the cloud store; and the
// screens a push opens.
#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "app/AppSetup.h"

#include "Classes/discover/KRMessageCenter.h"
#include "Classes/discover/KRSunshineBoyViewController.h"
#include "Classes/discover/KRWebPageScreens.h"
#include "Classes/discover/KRWebViewController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/notes/KRQRViewController.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/widgets/KRShareActionSheet.h"
#include "Classes/shell/widgets/KRSkinNavigationTitleView.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"

#include "Platform/Clients/Social/SocialClient.h"
#include "Platform/UI/Lists/CollectionView.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QFile>
#include <QJsonArray>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class BridgeWiringTest : public MainInterface {
 protected:
  std::shared_ptr<KRAppDelegate> delegate_ = std::make_shared<KRAppDelegate>();

  void SetUp() override {
    MainInterface::SetUp();
    (void)kServices;
    AppSetup::wire(delegate_);
    driver().tap(menu_->tabBar()->items()[2]);
    settle();
    nav_ = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(2));
    browser_ = std::make_shared<KRWebViewController>(
        QStringLiteral("http://%1/web/companion").arg(standin_test::coupleStandin().hostAndPort()));
    nav_->pushViewController(browser_, false);
    settle();
  }
  void TearDown() override {
    for (auto top = menu_->presentedViewController(); top; top = menu_->presentedViewController()) {
      top->dismissViewControllerAnimated(false);
      settle();
    }
    browser_.reset();
    MainInterface::TearDown();
  }

  void call(const char* name, const QJsonObject& args = {}) {
    browser_->bridge()->callNativeFunction(QString::fromLatin1(name), args, QStringLiteral("ok"), QStringLiteral("failed"));
    settle();
  }
  [[nodiscard]] KRShareActionSheet::Ptr shareSheet() const {
    for (const auto& v : window_->subviews()) {
      if (const auto sheet = std::dynamic_pointer_cast<KRShareActionSheet>(v)) return sheet;
    }
    return nullptr;
  }

  std::shared_ptr<KRWebViewController> browser_;
};

TEST_F(BridgeWiringTest, AShareCallOffersTheNamedPlatformsAndSharesToThePickedOne) {
  call("callShareToSNS", {{"platform", QJsonArray{"weibo", "foo"}}, {"content", "一起看"}, {"imgUrl", "http://127.0.0.1/a.jpg"}});
  const auto sheet = shareSheet();
  ASSERT_NE(sheet, nullptr);
  EXPECT_EQ(sheet->title(), QStringLiteral("分享"));
  EXPECT_EQ(sheet->items(), QStringList{KRShareWeiboKey});
  ASSERT_EQ(sheet->itemButtons().size(), 1u);
  driver().tap(sheet->itemButtons().front());
  settle();
  ASSERT_TRUE(waitUntil([] { return !clients::SocialClient::shared().requests().empty(); }));
  const auto& request = clients::SocialClient::shared().requests().back();
  EXPECT_EQ(request.platform, clients::kSocialPlatformSina);
  EXPECT_EQ(request.text, QStringLiteral("一起看"));
  EXPECT_EQ(request.imageURL, QStringLiteral("http://127.0.0.1/a.jpg"));
}

TEST_F(BridgeWiringTest, AMicroblogShareThatAsksToFollowFollowsTheOfficialAccountFirst) {
  auto keys = clients::SocialClient::shared().keys();
  keys.followAccounts.insert(clients::kSocialPlatformSina, QStringLiteral("2024"));
  clients::SocialClient::shared().setKeys(keys);
  for (const bool follow : {false, true}) {
    const auto before = clients::SocialClient::shared().requests().size();
    QJsonObject args{{"platform", QJsonArray{"weibo"}}, {"content", "一起看"}};
    if (follow) args.insert(QStringLiteral("follow"), 0);
    call("callShareToSNS", args);
    const auto sheet = shareSheet();
    ASSERT_NE(sheet, nullptr);
    driver().tap(sheet->itemButtons().front());
    settle();
    ASSERT_TRUE(waitUntil([&] {
      const auto& all = clients::SocialClient::shared().requests();
      return all.size() > before && all.back().operation == clients::SocialOperation::Share;
    }));
    std::vector<clients::SocialRequest> made(clients::SocialClient::shared().requests().begin() + static_cast<std::ptrdiff_t>(before),
                                             clients::SocialClient::shared().requests().end());
    ASSERT_EQ(made.size(), follow ? 2u : 1u) << "follow " << follow;
    if (follow) {
      EXPECT_EQ(made.front().operation, clients::SocialOperation::Follow);
      EXPECT_EQ(made.front().followUsid, QStringLiteral("2024"));
    }
  }
}

TEST_F(BridgeWiringTest, AShareToAChatPlatformCarriesAPictureEvenWhenThePagesPictureFails) {
  const QString nowhere = QStringLiteral("http://%1/no-such-picture.png").arg(standin_test::coupleStandin().hostAndPort());
  for (const QString& picture : {QString(), nowhere}) {
    const auto before = clients::SocialClient::shared().requests().size();
    QJsonObject args{{"platform", QJsonArray{"wxsession"}}, {"content", "一起看"}, {"url", "http://127.0.0.1/p"}};
    if (!picture.isEmpty()) args.insert(QStringLiteral("imgUrl"), picture);
    call("callShareToSNSPlatform", args);
    ASSERT_TRUE(waitUntil([&] { return clients::SocialClient::shared().requests().size() > before; })) << picture.toStdString();
    const auto& request = clients::SocialClient::shared().requests().back();
    EXPECT_EQ(request.platform, clients::kSocialPlatformWechatSession);
    EXPECT_EQ(request.text, QStringLiteral("一起看"));
    EXPECT_TRUE(request.hasImage) << picture.toStdString();
    EXPECT_TRUE(request.imageURL.isEmpty());
  }
}

TEST_F(BridgeWiringTest, AnEditableNoteOpensTheComposerAndAScanOpensTheScanner) {
  call("createNote", {{"editable", true}, {"text", "页面里的一句话"}, {"title", "写下来"}});
  const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  ASSERT_NE(presented, nullptr);
  const auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(presented->viewControllers().front());
  ASSERT_NE(composer, nullptr);
  EXPECT_EQ(composer->titleView() ? composer->titleView()->title() : composer->title(), QStringLiteral("写下来"));
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("页面里的一句话"));
  composer->dismissViewControllerAnimated(false);
  settle();

  call("scanQRCode");
  EXPECT_NE(std::dynamic_pointer_cast<KRQRViewController>(nav_->topViewController()), nullptr);
}

TEST_F(BridgeWiringTest, ANotePostedAtOnceReachesTheServiceAndAFailedOneIsKeptAsADraft) {
  const auto posts = [&] {
    int n = 0;
    for (const auto& c : standin_->service().calls()) n += c.method == QLatin1String("POST") && c.path.endsWith(QLatin1String("/note/")) ? 1 : 0;
    return n;
  };
  call("createNote", {{"text", "页面发来的记录"}, {"echoMsg", "e2"}});
  ASSERT_TRUE(waitUntil([&] {
    return heardCount(kKRRefreshFeedNotification) > 0;
  }));
  EXPECT_EQ(posts(), 1);
  EXPECT_EQ(heard_.back().operation, KRRefreshOperationNotePosted);
  EXPECT_EQ(draftCount(), 0);

  auto refused = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
  refused.count = -1;
  standin_->service().injectFault(refused);
  call("createNote", {{"text", "这条没发出去"}});
  // The note keeps its row from the start; the box lists it once the refused post has ended.
  ASSERT_TRUE(waitUntil([&] { return KRDraftMedia::boxDrafts().size() == 1; }));
  EXPECT_EQ(draftCount(), 1);
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 1);
  standin_->service().clearFaults();
}

TEST_F(BridgeWiringTest, PicturesPickedForAPageAreUploadedToTheCloudStore) {
  ui::AssetsLibrary library;
  QImage bitmap(40, 30, QImage::Format_RGB32);
  bitmap.fill(QColor(20, 180, 90));
  bool saved = false;
  library.writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto&, const auto&) { saved = true; });
  ASSERT_TRUE(waitUntil([&] { return saved; }));
  settle();

  call("uploadPictures", {{"maxCnt", 3}, {"echoMsg", "e1"}});
  const auto picker = std::dynamic_pointer_cast<KRAssetsPickerController>(browser_->presentedViewController());
  ASSERT_NE(picker, nullptr);
  EXPECT_EQ(picker->maximumNumberOfSelection(), 3);
  EXPECT_EQ(picker->mode(), KRAssetsPickerModeMultiple);
  const auto grid = picker->assetsViewController();
  driver().tap(grid->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(1, 0)));
  settle(0.5);
  driver().tap(grid->selectedAssetsView()->doneButton());
  settle();
  EXPECT_EQ(browser_->presentedViewController(), nullptr);
  ASSERT_TRUE(waitUntil([&] {
    for (const auto& c : store_->uploadService().calls()) {
      for (const auto& part : c.parts) {
        if (!part.fileName.isEmpty()) return true;
      }
    }
    return false;
  }));
  QByteArray uploaded;
  for (const auto& c : store_->uploadService().calls()) {
    for (const auto& part : c.parts) {
      if (!part.fileName.isEmpty()) uploaded = part.content;
    }
  }
  // The photo's stored file as it is, not re-encoded.
  EXPECT_EQ(QImage::fromData(uploaded).pixelColor(5, 5), QColor(20, 180, 90));
}

TEST_F(BridgeWiringTest, PushesOfTheCompanionPageAndTheMallOpenTheirScreens) {
  // They land on the selected tab, the discover page's.
  delegate_->handleRemoteNotification({{"t", 7}});
  settle();
  EXPECT_NE(std::dynamic_pointer_cast<KRSunshineBoyViewController>(nav_->topViewController()), nullptr);
  delegate_->handleRemoteNotification({{"t", 8}});
  settle();
  EXPECT_NE(std::dynamic_pointer_cast<KRBookViewController>(nav_->topViewController()), nullptr);
}

}  // namespace
