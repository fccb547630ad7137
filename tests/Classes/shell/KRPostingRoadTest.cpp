#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/Model/KRRestVideo.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/shell/helpers/NSString+Encryption.h"
#include "Classes/shell/services/Tools.h"
#include "Libraries/KRAssetsPicker/KRAssetsPickerController.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Widgets/ProgressHUD.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class KRPostingRoadTest : public MainInterface {
 protected:
  [[nodiscard]] static QString noteHost() { return KRCloudStoreUtils::downloadHostForBucket(QStringLiteral("yunjianji")); }

  template <typename Resource>
  std::shared_ptr<Resource> media(const QString& localPath) {
    auto r = std::make_shared<Resource>();
    r->setLocalPath(localPath);
    r->setHost(noteHost());
    return r;
  }

  std::shared_ptr<KRRestNote> note(KRNoteResourceType type, std::vector<std::shared_ptr<KRRestResource>> resources) {
    auto n = std::make_shared<KRRestNote>();
    n->setResource_type(static_cast<int>(type));
    n->setResource(std::move(resources));
    n->setMood(3);
    n->setLocation(QStringLiteral("30.1,120.2"));
    n->setLocation_name(QStringLiteral("西湖"));
    return n;
  }

  std::shared_ptr<KRRestNote> pictures(int count) {
    std::vector<std::shared_ptr<KRRestResource>> list;
    for (int i = 0; i < count; ++i) list.push_back(media<KRRestImage>(pictureFile(QStringLiteral("p%1.jpg").arg(i))));
    return note(count == 1 ? KRNoteResourceTypeImage : KRNoteResourceTypeMultiImage, std::move(list));
  }

  // What the couple service stored for the posts of this couple.
  [[nodiscard]] int postsSent() const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) {
      if (call.method == QLatin1String("POST") && call.path.endsWith(QStringLiteral("/note/"))) ++n;
    }
    return n;
  }
  [[nodiscard]] int uploadsSent() const { return static_cast<int>(store_->uploadService().calls().size()); }

  // The feed notice carries the stored note.
  void expectPosted(bool album) {
    ASSERT_EQ(heardCount(kKRRefreshFeedNotification), 1);
    const auto& feed = heard_.front();
    EXPECT_EQ(feed.operation, 6);
    EXPECT_EQ(feed.type, 1);
    EXPECT_TRUE(feed.userInfo.value(QStringLiteral("data")).toMap().contains(QStringLiteral("id")));
    EXPECT_EQ(heardCount(kKRRefreshAlbumNotification), album ? 1 : 0);
    EXPECT_EQ(draftCount(), 0);
    EXPECT_EQ(stripMessages().mid(stripMessages().size() - 2),
              (QStringList{KRDrawerManager::kSent, QStringLiteral("<hidden>")}));
  }

  // How many live notes of this text the couple service keeps.
  [[nodiscard]] int onService(const QString& text) const {
    return static_cast<int>(standin_->database()
                                .query("SELECT id FROM records WHERE kind = 'note' AND deleted = 0 AND body LIKE ?",
                                       {QStringLiteral("%%1%").arg(text)})
                                .size());
  }
  [[nodiscard]] static std::shared_ptr<KRDraft> row(const QJsonValue& id) {
    return engine()->selectOneModel<KRDraft>(KRStoreCatalogue::draftById(id));
  }

  // The program starts again on the store its last run left: the interface is built anew, as at a launch.
  void startAgain() {
    window_->setRootViewController(nullptr);
    drawer_->reset();
    buildInterface();
  }

  void expectOneDraft() {
    EXPECT_EQ(draftCount(), 1);
    EXPECT_EQ(toastTexts().count(KRDrawerManager::kKeptAsDraft), 1);
    EXPECT_EQ(stripMessages().count(KRDrawerManager::kKeptAsDraft), 1);
    EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 0);
    EXPECT_FALSE(ui::ProgressStrip::isShown());
  }
};

TEST_F(KRPostingRoadTest, ATextNoteFromTheFeedsComposerIsPostedWithoutProgress) {
  const auto feedNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers()[0]);
  driver().tap(feedNav->navigationBar()->leftViews().at(0));
  settle();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  ASSERT_TRUE(nav);
  auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
  ASSERT_TRUE(composer);
  composer->textView()->setText(QStringLiteral("今天一起看了海"));
  settle();
  driver().tap(nav->navigationBar()->rightViews().at(0));
  ASSERT_TRUE(waitForEnd());

  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  EXPECT_TRUE(progresses().empty());
  EXPECT_EQ(stripMessages().first(), KRDrawerManager::kSending);
  expectPosted(false);
  EXPECT_EQ(heard_.front().userInfo.value(QStringLiteral("data")).toMap().value(QStringLiteral("content")).toString(),
            QStringLiteral("今天一起看了海"));
  EXPECT_TRUE(events_.contains(QStringLiteral("4_create_click_confirm|text")));
  EXPECT_EQ(uploadsSent(), 0);
}

TEST_F(KRPostingRoadTest, OnePictureShowsByteProgressThenFullAndWarmsTheImageCache) {
  const auto n = pictures(1);
  drawer_->postNote(n);
  ASSERT_TRUE(waitForEnd());
  expectPosted(true);

  const auto values = progresses();
  ASSERT_GE(values.size(), 2u);
  EXPECT_DOUBLE_EQ(values.front(), 0.1);
  EXPECT_DOUBLE_EQ(values.back(), 1.0);
  for (std::size_t i = 1; i + 1 < values.size(); ++i) {
    EXPECT_GE(values[i], 0.1);
    EXPECT_LE(values[i], 0.9 + 1e-9);
    EXPECT_GE(values[i], values[i - 1]);
  }
  const auto& resource = n->resource().front();
  ASSERT_TRUE(resource->path().isString());
  EXPECT_TRUE(store_->hasObject(QStringLiteral("yunjianji"), resource->path().toString()));
  EXPECT_TRUE(resource->path().toString().startsWith(QStringLiteral("image_")));
  // The picture and its 250-wide thumbnail are in the cache under their addresses, so nothing is downloaded.
  const QString address = resource->getURL()->toString();
  const QString thumbnail =
      KRCloudStoreUtils::imageURLWithPath(resource->path().toString(), resource->host().toString(), 3).toString();
  EXPECT_TRUE(waitUntil([&] {
    return net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(address) &&
           net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(thumbnail);
  }));
  EXPECT_TRUE(events_.contains(QStringLiteral("4_create_click_confirm|image")));
}

TEST_F(KRPostingRoadTest, APictureThatDoesNotDecodeIsPostedWithoutCachedThumbnails) {
  const auto n = note(KRNoteResourceTypeImage, {media<KRRestImage>(bytesFile(QStringLiteral("broken.jpg"), 500))});
  drawer_->postNote(n);
  ASSERT_TRUE(waitForEnd());
  expectPosted(true);
  const auto& resource = n->resource().front();
  runUntil([] { return false; }, 0.3);
  EXPECT_FALSE(net::ImageCache::sharedImageCache()->imageFromDiskCacheForKey(resource->getURL()->toString()));
}

TEST_F(KRPostingRoadTest, SeveralPicturesStepByFilesDoneAndPostAllPaths) {
  const auto n = pictures(3);
  drawer_->postNote(n);
  ASSERT_TRUE(waitForEnd());
  expectPosted(true);

  const auto values = progresses();
  const std::vector<double> expected{0.1, 0.1 + 0.8 / 3, 0.1 + 0.8 * 2 / 3, 0.9, 1.0};
  ASSERT_EQ(values.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_NEAR(values[i], expected[i], 1e-9) << i;
  EXPECT_EQ(uploadsSent(), 3);
  QSet<QString> keys;
  for (const auto& r : n->resource()) keys.insert(r->path().toString());
  EXPECT_EQ(keys.size(), 3);
  const auto sent = heard_.front().userInfo.value(QStringLiteral("data")).toMap();
  EXPECT_EQ(sent.value(QStringLiteral("resource_type")).toInt(), 5);
  EXPECT_TRUE(events_.contains(QStringLiteral("4_create_click_confirm|multimage")));
}

TEST_F(KRPostingRoadTest, VoiceAndVideoGoUpAndTheirFilesLandInTheDownloadCache) {
  struct Case {
    KRNoteResourceType type;
    std::shared_ptr<KRRestResource> resource;
    const char* word;
    const char* extension;
    bool album;
  };
  const Case cases[] = {
      {KRNoteResourceTypeAudio, media<KRRestAudio>(bytesFile(QStringLiteral("v.amr"), 3000)), "audio_", ".amr", false},
      {KRNoteResourceTypeVideo, media<KRRestVideo>(bytesFile(QStringLiteral("m.mp4"), 9000)), "video_", ".mp4", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.word);
    heard_.clear();
    strip_.clear();
    const auto n = note(c.type, {c.resource});
    drawer_->postNote(n);
    ASSERT_TRUE(waitForEnd());
    expectPosted(c.album);
    EXPECT_TRUE(c.resource->path().toString().startsWith(QLatin1String(c.word)));
    const QString cached = Tools::resourcePath() + u'/' + NSString_Encryption::md5(c.resource->getURL()->toString()) +
                           QLatin1String(c.extension);
    EXPECT_TRUE(waitUntil([&] { return fnd::FileManager::fileExists(cached); }));
  }
}

TEST_F(KRPostingRoadTest, FailedUploadsKeepTheNoteAsOneDraftWithEverythingItHeld) {
  // Two of three uploads are refused; the third still succeeds.
  auto fault = standin::Fault::httpStatus({}, 500, 500);
  fault.count = 2;
  store_->uploadService().injectFault(fault);
  const auto n = pictures(3);
  drawer_->postNote(n);
  ASSERT_TRUE(waitForEnd());
  ASSERT_TRUE(waitUntil([this] { return uploadsSent() == 3; }));
  runUntil([] { return false; }, 0.3);

  expectOneDraft();
  EXPECT_EQ(postsSent(), 0);
  const auto drafts = engine()->selectModel<KRDraft>();
  ASSERT_TRUE(drafts);
  const auto restored = KRRestNote::initWithDraft(*drafts->front());
  ASSERT_TRUE(restored);
  EXPECT_EQ(fnd::integerValueOf(restored->resource_type()), 5);
  EXPECT_EQ(restored->resource().size(), 3u);
  EXPECT_EQ(restored->resource().front()->localPath(), n->resource().front()->localPath());
  EXPECT_EQ(fnd::integerValueOf(restored->mood()), 3);
  EXPECT_EQ(restored->location_name().toString(), QStringLiteral("西湖"));
}

TEST_F(KRPostingRoadTest, AFailedPostBecomesOneDraftAndPostingThatDraftRemovesIt) {
  auto fault = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
  fault.method = QStringLiteral("POST");
  standin_->service().injectFault(fault);
  drawer_->postNote(pictures(1));
  ASSERT_TRUE(waitForEnd());
  expectOneDraft();
  EXPECT_EQ(postsSent(), 1);
  EXPECT_DOUBLE_EQ(progresses().back(), 1.0);

  // From the drafts box: the picture is already in the cloud, so only the post goes out.
  const auto drafts = engine()->selectModel<KRDraft>();
  ASSERT_TRUE(drafts);
  const auto again = KRRestNote::initWithDraft(*drafts->front());
  ASSERT_TRUE(again && again->isDraft());
  const int uploadsBefore = uploadsSent();
  strip_.clear();
  drawer_->postNote(again);
  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(uploadsSent(), uploadsBefore);
  EXPECT_EQ(progresses(), (std::vector<double>{0.1, 1.0}));
  expectPosted(true);
}

// A web page's note: its pictures are in the cloud already, so it goes straight to the post and says how it ended.
TEST_F(KRPostingRoadTest, AReadyNoteIsPostedWithoutUploadsAndTellsWhetherTheServiceTookIt) {
  std::vector<bool> answers;
  const auto answer = [&](bool posted) { answers.push_back(posted); };
  const auto page = pictures(2);
  int stored = 0;
  for (const auto& r : page->resource()) r->setPath(QStringLiteral("image_page_%1.jpg").arg(++stored));
  drawer_->postReadyNote(page, answer);
  ASSERT_TRUE(waitForEnd());
  expectPosted(true);
  EXPECT_EQ(stripMessages().first(), KRDrawerManager::kSending);
  EXPECT_TRUE(progresses().empty());
  EXPECT_EQ(uploadsSent(), 0);
  EXPECT_EQ(answers, std::vector<bool>{true});

  auto fault = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
  fault.method = QStringLiteral("POST");
  standin_->service().injectFault(fault);
  strip_.clear();
  heard_.clear();
  auto words = std::make_shared<KRRestText>();
  words->setContent(QStringLiteral("页面发来的一句话"));
  drawer_->postReadyNote(note(KRNoteResourceTypeText, {words}), answer);
  ASSERT_TRUE(waitForEnd());
  expectOneDraft();
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
}

// The word that a note was kept as a draft is read before anything else: the report of another request failing
// right after the post (the feed coming back asks for its weather) waits until the word has been shown.
TEST_F(KRPostingRoadTest, TheKeptAsDraftWordIsNotCoveredByTheNextReport) {
  auto refused = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
  refused.method = QStringLiteral("POST");
  standin_->service().injectFault(refused);
  KRToast::clearHistory();
  auto words = std::make_shared<KRRestText>();
  words->setContent(QStringLiteral("连不上也要留下"));
  drawer_->postNote(note(KRNoteResourceTypeText, {words}));
  ASSERT_TRUE(waitForEnd());
  ASSERT_TRUE(waitUntil([] { return KRToast::current() && KRToast::current()->text == KRDrawerManager::kKeptAsDraft; }));
  KRToast::showErrorWithString(QStringLiteral("连接不到服务器"));
  EXPECT_EQ(KRToast::current()->text, KRDrawerManager::kKeptAsDraft);
  settle(ui::ProgressHUD::displayDurationForString(KRDrawerManager::kKeptAsDraft));
  ASSERT_TRUE(KRToast::current());
  EXPECT_EQ(KRToast::current()->text, QStringLiteral("连接不到服务器"));
  expectOneDraft();
}

TEST_F(KRPostingRoadTest, NotesThatCannotBePostedEndAtOnce) {
  // A media note without media: a draft, not a strip left on screen.
  drawer_->postNote(note(KRNoteResourceTypeVideo, {}));
  EXPECT_TRUE(waitForEnd());
  expectOneDraft();

  // A media note whose file has no path and no local file to send: the upload fails, one draft.
  strip_.clear();
  KRToast::clearHistory();
  drawer_->postNote(note(KRNoteResourceTypeAudio, {media<KRRestAudio>(tempPath(QStringLiteral("missing.amr")))}));
  EXPECT_TRUE(waitForEnd());
  EXPECT_EQ(draftCount(), 2);

  // A chat record or an unknown kind: neither posted nor kept.
  strip_.clear();
  for (const int type : {6, 0, 9}) {
    auto other = note(KRNoteResourceTypeText, {std::make_shared<KRRestText>()});
    other->setResource_type(type);
    drawer_->postNote(other);
  }
  runUntil([] { return false; }, 0.3);
  EXPECT_TRUE(strip_.empty());
  EXPECT_EQ(draftCount(), 2);
  EXPECT_EQ(postsSent(), 0);
}

// From the tap on send the note is its draft row, written before the composer starts to leave and before anything
// goes to the service, and out of the box while it travels: a program killed at any point has it somewhere.
TEST_F(KRPostingRoadTest, TheSentNoteIsItsRowBeforeTheComposerLeavesOrAByteGoes) {
  auto composer = std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText));
  drawer_->presentComposer(composer, false);
  settle();
  composer->textView()->setText(QStringLiteral("出发前写下的"));
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  ASSERT_TRUE(nav);
  driver().tap(nav->navigationBar()->rightViews().at(0));

  const auto rows = engine()->selectModel<KRDraft>();
  ASSERT_TRUE(rows && rows->size() == 1u);
  EXPECT_TRUE(KRDraftMedia::isMarkedSending(*rows->front()));
  EXPECT_EQ(KRRestNote::initWithDraft(*rows->front())->text().toString(), QStringLiteral("出发前写下的"));
  EXPECT_TRUE(KRDraftMedia::boxDrafts().empty());
  EXPECT_EQ(menu_->presentedViewController(), nav) << "the composer left before the row was checked";
  EXPECT_EQ(postsSent(), 0);

  ASSERT_TRUE(waitForEnd());
  expectPosted(false);
  EXPECT_EQ(postsSent(), 1);
}

// A run that ends while its note travels (killed, or its couple signed out) leaves the note's row marked as on its
// way. The next start asks the service before the box offers it: found, the row goes; not found, it is a draft.
// Either way one note on the service or one draft, never both, never neither.
TEST_F(KRPostingRoadTest, ARowLeftOnItsWayIsSettledByTheServiceBeforeTheBoxOffersIt) {
  struct Case {
    const char* name;
    bool serviceTakesIt;
    bool pictures;
  };
  int serial = 0;
  for (const Case& c : {Case{"ended after the service stored the text", true, false},
                        Case{"ended after the service stored the pictures", true, true},
                        Case{"ended before the service had the text", false, false},
                        Case{"ended before the service had the pictures", false, true}}) {
    SCOPED_TRACE(c.name);
    engine()->deleteModel<KRDraft>();
    standin_->service().clearCalls();
    strip_.clear();
    if (!c.serviceTakesIt) {
      auto refused = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
      refused.method = QStringLiteral("POST");
      standin_->service().injectFault(refused);
    }
    const QString text = QStringLiteral("没来得及听到回音 %1").arg(++serial);
    std::shared_ptr<KRRestNote> n;
    if (c.pictures) {
      n = pictures(2);
      n->resource().front()->setDesc(text);
    } else {
      auto words = std::make_shared<KRRestText>();
      words->setContent(text);
      n = note(KRNoteResourceTypeText, {words});
    }
    drawer_->postNote(n);
    // What the store holds while the note travels is what a run that ends now leaves behind.
    const auto left = row(n->draft_id());
    ASSERT_TRUE(left);
    ASSERT_TRUE(KRDraftMedia::isMarkedSending(*left));
    EXPECT_TRUE(KRDraftMedia::boxDrafts().empty());
    ASSERT_TRUE(waitForEnd());
    ASSERT_TRUE(engine()->insertModel(left));

    startAgain();
    ASSERT_TRUE(waitUntil([&] {
      const auto now = row(left->id());
      return !now || !KRDraftMedia::isMarkedSending(*now);
    }));
    EXPECT_EQ(onService(text), c.serviceTakesIt ? 1 : 0);
    const auto offered = KRDraftMedia::boxDrafts();
    ASSERT_EQ(offered.size(), c.serviceTakesIt ? 0u : 1u);
    if (!c.serviceTakesIt) {
      EXPECT_EQ(KRRestNote::initWithDraft(*offered.front())->text().toString(), text);
      // Posted from the box it reaches the service once.
      drawer_->postNote(KRRestNote::initWithDraft(*offered.front()));
      ASSERT_TRUE(waitUntil([&] { return draftCount() == 0; }));
      EXPECT_EQ(onService(text), 1);
    }
  }
}

// A look-up that gets no answer settles nothing: the row stays out of the box until a later one is answered.
TEST_F(KRPostingRoadTest, ARowLeftOnItsWayWaitsForAnAnswerBeforeTheBoxOffersIt) {
  auto words = std::make_shared<KRRestText>();
  words->setContent(QStringLiteral("断网时留下的"));
  auto left = note(KRNoteResourceTypeText, {words})->toDraft();
  left->setSending(1);
  ASSERT_TRUE(engine()->insertModel(left));
  auto down = standin::Fault::httpStatus(QStringLiteral("/api/v3/lover/"), 503, 503);
  down.count = -1;
  standin_->service().injectFault(down);
  // The look-up is asked as the interface is built, before the feed asks for its first page.
  startAgain();
  ASSERT_TRUE(waitUntil([this] { return feed_->firstLoadEnded(); }));
  runUntil([] { return false; }, 0.5);
  EXPECT_TRUE(KRDraftMedia::boxDrafts().empty());
  EXPECT_EQ(draftCount(), 1);

  standin_->service().clearFaults();
  drawer_->settleDraftsLeftOnTheirWay();
  ASSERT_TRUE(waitUntil([] { return KRDraftMedia::boxDrafts().size() == 1u; }));
  EXPECT_EQ(onService(QStringLiteral("断网时留下的")), 0);
}

TEST_F(KRPostingRoadTest, CreationEntrancesOpenTheRightComposer) {
  drawer_->openCreationUIWithType(3, {});
  settle();
  EXPECT_EQ(menu_->presentedViewController(), nullptr);

  drawer_->openCreationUIWithType(1, {});
  settle();
  auto nav = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  ASSERT_TRUE(nav);
  auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->textView()->text(), QString());
  driver().tap(nav->navigationBar()->leftViews().at(0));
  settle();
  EXPECT_EQ(menu_->presentedViewController(), nullptr);

  drawer_->openCreationUIWithType(1, {{QStringLiteral("text"), QStringLiteral("a b")}});
  settle();
  nav = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  ASSERT_TRUE(nav);
  EXPECT_EQ(std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController())->textView()->text(),
            QStringLiteral("a b"));
  nav->dismissViewControllerAnimated(false);
  settle();

  // The picker, then a picture composer in its place that receives what was picked.
  drawer_->openCreationUIWithType(2, {});
  settle();
  const auto picker = std::dynamic_pointer_cast<KRAssetsPickerController>(menu_->presentedViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->maximumNumberOfSelection(), 9);
  EXPECT_TRUE(picker->showHDButton());
  const auto strip = picker->assetsViewController()->selectedAssetsView();
  ASSERT_TRUE(strip);
  driver().tap(strip->doneButton());
  settle();
  nav = std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  ASSERT_TRUE(nav);
  composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->mode(), KRCreateNoteViewController::ModePictures);
  EXPECT_TRUE(events_.contains(QStringLiteral("4_feed_click_create_camera|photos")));
}

}  // namespace
