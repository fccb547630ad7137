#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRDraftCell.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/settings/KRSettingViewController.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/services/KRSkinManager.h"
#include "Libraries/KRAssetsPicker/KRAssetsSelectedAssetsView.h"
#include "Libraries/KRAssetsPicker/KRAssetsViewController.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class DraftsBoxTest : public MainInterface {
 protected:
  // A draft row saved at the time, of the kind, with the text.
  void store(KRNoteResourceType type, const QString& text, qint64 savedAt) {
    auto note = std::make_shared<KRRestNote>();
    note->setResource_type(type);
    std::shared_ptr<KRRestResource> r;
    if (type == KRNoteResourceTypeText) {
      auto t = std::make_shared<KRRestText>();
      t->setContent(text);
      r = t;
    } else if (type == KRNoteResourceTypeAudio) {
      r = std::make_shared<KRRestAudio>();
    } else {
      r = std::make_shared<KRRestImage>();
    }
    if (type != KRNoteResourceTypeText) r->setDesc(text);
    note->setResource({r});
    auto row = note->toDraft();
    row->setCreate_timestamp(savedAt);
    ASSERT_TRUE(engine()->insertModel(row));
  }
  std::shared_ptr<KRDraftViewController> openBox() {
    // Over the tab on screen, as the settings tab pushes it over itself.
    auto box = std::make_shared<KRDraftViewController>();
    feedNav()->pushViewController(box, false);
    settle();
    return box;
  }
  static KRDraftCell::Ptr cell(const std::shared_ptr<KRDraftViewController>& box, int row) {
    return std::dynamic_pointer_cast<KRDraftCell>(box->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
  }
  // Photos of distinct colours in the camera roll, as the album shows them.
  void savePhotos(int count) {
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    for (int i = 0; i < count; ++i) {
      QImage bitmap(40, 30, QImage::Format_RGB32);
      bitmap.fill(QColor(40 * i, 200 - 20 * i, 90));
      bool saved = false;
      library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up,
                                            [&](const auto&, const auto&) { saved = true; });
      ASSERT_TRUE(waitUntil([&] { return saved; }));
    }
  }
  [[nodiscard]] std::shared_ptr<ui::NavigationController> shownNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  }
  [[nodiscard]] std::shared_ptr<ui::NavigationController> settingsNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers()[3]);
  }
  // The settings tab's drafts row.
  [[nodiscard]] ui::TableViewCell::Ptr draftsRow() const {
    return settings_->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(3, 0));
  }
  // Taps the row: the composer the box presents on that draft, or nothing.
  std::shared_ptr<KRCreateNoteViewController> reopen(const std::shared_ptr<KRDraftViewController>& box, int row) {
    driver().tap(cell(box, row));
    settle();
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(box->presentedViewController());
    return nav ? std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController()) : nullptr;
  }
  // A file of the size in the drafts' media folder.
  static QString mediaFile(const QString& name, int size = 2000) {
    const QString path = QDir(KRDraftMedia::folder()).filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(size, 'k'));
    return path;
  }
  static QString noteHost() { return KRCloudStoreUtils::downloadHostForBucket(QStringLiteral("yunjianji")); }
  static std::shared_ptr<KRRestNote> voiceNote(const QString& clip, const QString& text) {
    auto audio = std::make_shared<KRRestAudio>();
    audio->setLocalPath(clip);
    audio->setLength(3);
    audio->setDesc(text);
    audio->setHost(noteHost());
    auto note = std::make_shared<KRRestNote>();
    note->setResource_type(KRNoteResourceTypeAudio);
    note->setResource({audio});
    return note;
  }
  // A note of the pictures, each a file of the drafts' media folder.
  static std::shared_ptr<KRRestNote> pictureNote(const QStringList& files, const QString& text) {
    std::vector<std::shared_ptr<KRRestResource>> list;
    for (const QString& file : files) {
      auto image = std::make_shared<KRRestImage>();
      image->setLocalPath(file);
      image->setWidth(40);
      image->setHeight(30);
      image->setDesc(text);
      image->setHost(noteHost());
      list.push_back(image);
    }
    auto note = std::make_shared<KRRestNote>();
    note->setResource_type(files.size() == 1 ? KRNoteResourceTypeImage : KRNoteResourceTypeMultiImage);
    note->setResource(list);
    return note;
  }
  void swipeDelete(const std::shared_ptr<KRDraftViewController>& box, int row) {
    const auto c = cell(box, row);
    ASSERT_TRUE(c);
    const auto mid = c->convertPointToView({c->bounds().size.width / 2, 30}, nullptr);
    driver().swipe({mid.x + 120, mid.y}, {mid.x - 120, mid.y});
    settle();
    const auto confirm = c->deleteConfirmationRect();
    driver().tapAt(c->convertPointToView({confirm.midX(), confirm.midY()}, nullptr));
    settle();
  }
  static bool exists(const QString& path) { return fnd::FileManager::fileExists(path); }
  static bool shows(const std::shared_ptr<ui::ImageView>& view, const char* key) {
    const auto want = KRSkinManager::shareInstance()->imageWithKey(QString::fromLatin1(key));
    return want && view->image() && view->image()->cgImage() == want->cgImage();
  }
};

TEST_F(DraftsBoxTest, ListsNewestSaveFirstWithEachKindsTextAndIcon) {
  store(KRNoteResourceTypeText, QStringLiteral("最早的一句"), 1000);
  store(KRNoteResourceTypeAudio, QString(), 3000);
  store(KRNoteResourceTypeMultiImage, QStringLiteral("看海"), 2000);
  store(KRNoteResourceTypeImage, QString(), 1500);
  const auto box = openBox();
  EXPECT_EQ(box->title(), QStringLiteral("草稿箱"));
  ASSERT_EQ(box->tableView()->numberOfRowsInSection(0), 4);
  struct Row {
    QString text;
    const char* icon;
  };
  const Row rows[] = {{QStringLiteral("[音频]"), "kMessageAudioIcon"},
                      {QStringLiteral("看海"), "kMessageImageIcon"},
                      {QStringLiteral("[图片]"), "kMessageImageIcon"},
                      {QStringLiteral("最早的一句"), "kMessageTextIcon"}};
  for (int i = 0; i < 4; ++i) {
    const auto c = cell(box, i);
    ASSERT_TRUE(c) << i;
    EXPECT_EQ(c->contentLabel()->text(), rows[i].text) << i;
    EXPECT_TRUE(shows(c->iconImageView(), rows[i].icon)) << i;
    EXPECT_FALSE(c->timeLabel()->text().isEmpty()) << i;
  }
  EXPECT_TRUE(box->blankImageView()->isHidden());
  EXPECT_TRUE(box->blankLabel()->isHidden());
}

TEST_F(DraftsBoxTest, ASwipeDeletesARowAndTheLastDeletionShowsTheEmptyBox) {
  store(KRNoteResourceTypeText, QStringLiteral("第一条"), 1000);
  store(KRNoteResourceTypeText, QStringLiteral("第二条"), 2000);
  const auto box = openBox();
  const auto& table = box->tableView();
  for (int left = 2; left > 0; --left) {
    const auto c = cell(box, 0);
    const auto mid = c->convertPointToView({c->bounds().size.width / 2, 30}, nullptr);
    driver().swipe({mid.x + 120, mid.y}, {mid.x - 120, mid.y});
    settle();
    ASSERT_TRUE(table->swipedIndexPath().has_value());
    EXPECT_FALSE(table->isEditing());
    const auto confirm = c->deleteConfirmationRect();
    driver().tapAt(c->convertPointToView({confirm.midX(), confirm.midY()}, nullptr));
    settle();
    EXPECT_EQ(draftCount(), left - 1);
    EXPECT_EQ(table->numberOfRowsInSection(0), left - 1);
  }
  EXPECT_FALSE(box->blankImageView()->isHidden());
  EXPECT_EQ(box->blankLabel()->text(), KRDraftViewController::kEmptyText);
  EXPECT_FALSE(box->blankLabel()->isHidden());

  // The empty box: its picture and line drawn, and the delete button does nothing.
  box->draftModeSwitch();
  EXPECT_FALSE(table->isEditing());
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("drafts.png")));
  const double scale = shot.width() / window_->bounds().width();
  const auto centre = box->blankImageView()->convertPointToView({50, 20}, nullptr);
  EXPECT_LT(QColor(shot.pixel(int(centre.x * scale), int(centre.y * scale))).lightness(), 230);
  bool text = false;
  const auto label = box->blankLabel();
  for (int x = 0; x < int(label->bounds().size.width) && !text; ++x) {
    const auto p = label->convertPointToView({double(x), label->bounds().size.height / 2}, nullptr);
    text = QColor(shot.pixel(int(p.x * scale), int(p.y * scale))).lightness() < 215;
  }
  EXPECT_TRUE(text);
}

TEST_F(DraftsBoxTest, ARowReopensItsDraftAndASaveMovesItToTheTop) {
  store(KRNoteResourceTypeText, QStringLiteral("旧的"), 1000);
  store(KRNoteResourceTypeText, QStringLiteral("新的"), 2000);
  const auto box = openBox();
  const auto composer = reopen(box, 1);
  ASSERT_TRUE(composer);
  const auto nav = composer->navigationController();
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("旧的"));
  composer->textView()->setText(QStringLiteral("旧的，改过"));
  advance(1.0);
  driver().tap(nav->navigationBar()->leftViews().at(0));
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("保存草稿")));
  settle(2);
  EXPECT_EQ(box->presentedViewController(), nullptr);
  EXPECT_EQ(draftCount(), 2);
  ASSERT_TRUE(cell(box, 0));
  EXPECT_EQ(cell(box, 0)->contentLabel()->text(), QStringLiteral("旧的，改过"));
}

TEST_F(DraftsBoxTest, LeavingAReopenedDraftWithoutSavingDeletesItsRowAndTheMediaNoOtherDraftNames) {
  // Two drafts of the same recording, the one to be reopened saved last (it lists first).
  const QString clip = mediaFile(QStringLiteral("kept.m4a"));
  for (const qint64 savedAt : {1000, 2000}) {
    const auto row = voiceNote(clip, QStringLiteral("听"))->toDraft();
    row->setCreate_timestamp(savedAt);
    ASSERT_TRUE(engine()->insertModel(row));
  }
  const auto box = openBox();
  const auto composer = reopen(box, 0);
  ASSERT_TRUE(composer);
  const auto nav = composer->navigationController();
  // The clock writes the edit into the row the composer was opened on; "不保存" must not keep it.
  composer->textView()->setText(QStringLiteral("听听，改过"));
  settle(31);
  ASSERT_EQ(draftCount(), 2);
  driver().tap(nav->navigationBar()->leftViews().at(0));
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("不保存")));
  settle();
  EXPECT_EQ(box->presentedViewController(), nullptr);
  EXPECT_EQ(draftCount(), 1);
  EXPECT_EQ(box->tableView()->numberOfRowsInSection(0), 1);
  // The other draft still names the recording.
  EXPECT_TRUE(exists(clip));

  // Deleting that one too leaves the recording to nobody.
  swipeDelete(box, 0);
  EXPECT_EQ(draftCount(), 0);
  EXPECT_FALSE(exists(clip));
}

// A note is kept from the moment it is sent until the service has it, so a program that dies meanwhile finds it
// in the box; while it travels, the box and the settings tab's count leave it out (posting it from there would
// post it twice), and once posted its file goes.
TEST_F(DraftsBoxTest, ANoteOnItsWayIsItsDraftRowOutOfTheBoxUntilTheServiceHasIt) {
  auto stall = standin::Fault::delay(QStringLiteral("/api/v2/user/"), 3.0);
  stall.method = QStringLiteral("POST");
  standin_->service().injectFault(stall);
  const QString clip = mediaFile(QStringLiteral("walk.m4a"));
  drawer_->postNote(voiceNote(clip, QStringLiteral("海边的风")));
  // Uploaded; the post waits for its answer.
  ASSERT_TRUE(waitUntil([&] {
    const auto p = progresses();
    return !p.empty() && p.back() == 1.0;
  }));
  const auto rows = engine()->selectModel<KRDraft>();
  ASSERT_TRUE(rows && rows->size() == 1u);
  const auto kept = KRRestNote::initWithDraft(*rows->front());
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text().toString(), QStringLiteral("海边的风"));
  ASSERT_EQ(kept->resource().size(), 1u);
  EXPECT_EQ(kept->resource().front()->localPath().toString(), clip);

  driver().tap(menu_->tabBar()->items().at(3));
  settle(0.3);
  ASSERT_TRUE(draftsRow());
  EXPECT_EQ(draftsRow()->accessoryView(), nullptr);
  driver().tap(draftsRow());
  settle(0.3);
  const auto box = std::dynamic_pointer_cast<KRDraftViewController>(settingsNav()->topViewController());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->tableView()->numberOfRowsInSection(0), 0);
  ASSERT_TRUE(ui::ProgressStrip::isShown()) << "the post ended before the box was looked at";

  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 1);
  EXPECT_EQ(draftCount(), 0);
  EXPECT_TRUE(waitUntil([&] { return !exists(clip); }));
}

// A post that gets no answer is kept as one draft, and says so: the central report of a time-out clears the
// toasts, and the post's own word must not go with it.
TEST_F(DraftsBoxTest, APostThatGetsNoAnswerSaysItWasKeptAsADraft) {
  auto stall = standin::Fault::delay(QStringLiteral("/api/v2/user/"), 2.0);
  stall.method = QStringLiteral("POST");
  standin_->service().injectFault(stall);
  KRToast::clearHistory();
  auto note = std::make_shared<KRRestNote>();
  auto text = std::make_shared<KRRestText>();
  text->setContent(QStringLiteral("等不到回音"));
  note->setResource({text});
  drawer_->postNote(note);
  settle(KRHttpApi::kTimeoutInterval + 1);
  ASSERT_TRUE(waitForEnd());
  const auto shown = KRToast::current();
  ASSERT_TRUE(shown.has_value());
  EXPECT_EQ(shown->text, KRDrawerManager::kKeptAsDraft);
  EXPECT_EQ(draftCount(), 1);
  const auto box = openBox();
  ASSERT_EQ(box->tableView()->numberOfRowsInSection(0), 1);
  EXPECT_EQ(cell(box, 0)->contentLabel()->text(), QStringLiteral("等不到回音"));
}

// A media file goes when no draft and no post on its way names it: after a post, when a draft is deleted, and
// when the cache is cleared; never while something still reads it.
TEST_F(DraftsBoxTest, MediaFilesGoOnlyWhenNoDraftAndNoPostOnItsWayNamesThem) {
  const QString keptByDraft = mediaFile(QStringLiteral("a.jpg"));
  const QString readByPost = mediaFile(QStringLiteral("b.jpg"));
  const QString stray = mediaFile(QStringLiteral("c.jpg"));
  for (const auto& [file, savedAt] : {std::pair{keptByDraft, 1000}, std::pair{readByPost, 2000}}) {
    const auto row = pictureNote({file}, QString())->toDraft();
    row->setCreate_timestamp(savedAt);
    ASSERT_TRUE(engine()->insertModel(row));
  }
  // Both pictures go up slowly in one note, so it is on its way while the box deletes the second draft.
  auto slow = standin::Fault::delay({}, 3.0);
  slow.count = 2;
  store_->uploadService().injectFault(slow);
  drawer_->postNote(pictureNote({keptByDraft, readByPost}, QStringLiteral("两张")));
  const auto box = openBox();
  ASSERT_EQ(box->tableView()->numberOfRowsInSection(0), 2);
  swipeDelete(box, 0);
  ASSERT_EQ(draftCount(), 2) << "the remaining draft and the travelling note's own row";
  ASSERT_TRUE(ui::ProgressStrip::isShown()) << "the post ended before the draft was deleted";
  EXPECT_TRUE(exists(readByPost));

  ASSERT_TRUE(waitForEnd());
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 1);
  EXPECT_EQ(draftCount(), 1);
  EXPECT_TRUE(waitUntil([&] { return !exists(readByPost); }));
  EXPECT_TRUE(exists(keptByDraft));
  EXPECT_TRUE(exists(stray));

  // 清除本地缓存 empties the folder but for what the drafts name.
  KRToast::clearHistory();
  auto page = std::make_shared<KRIndividuationViewController>();
  feedNav()->pushViewController(page, false);
  settle();
  const auto clear = page->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 2));
  ASSERT_TRUE(clear);
  driver().tap(clear);
  ASSERT_TRUE(waitUntil([] { return KRToast::current() && KRToast::current()->text == QStringLiteral("清理成功"); }));
  EXPECT_FALSE(exists(stray));
  EXPECT_TRUE(exists(keptByDraft));
}

TEST_F(DraftsBoxTest, APictureDraftPostedFromTheBoxKeepsItsTextAndPicturesAndTheSettingsTabComesBack) {
  savePhotos(3);
  // Written on the feed's composer: text, three pictures from the album, then kept as a draft.
  driver().tap(feedNav()->navigationBar()->leftViews().at(0));
  settle();
  auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(shownNav()->topViewController());
  ASSERT_TRUE(composer);
  composer->textView()->setText(QStringLiteral("三张海边"));
  driver().tap(composer->controlBar()->picButton());
  settle();
  const auto picker = std::dynamic_pointer_cast<KRAssetsPickerController>(composer->presentedViewController());
  ASSERT_TRUE(picker);
  const auto album = picker->assetsViewController();
  for (int item = 1; item <= 3; ++item) {
    const auto photo = album->collectionView()->cellForItemAtIndexPath(ui::IndexPath::indexPathForItem(item, 0));
    ASSERT_TRUE(photo) << item;
    driver().tap(photo);
    settle(0.3);
  }
  driver().tap(album->selectedAssetsView()->doneButton());
  settle();
  ASSERT_EQ(composer->pickedAssets().size(), 3u);
  composer->setMood(KRNoteMoodSmile);
  driver().tap(shownNav()->navigationBar()->leftViews().at(0));
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("保存草稿")));
  settle(2);
  ASSERT_EQ(menu_->presentedViewController(), nullptr);
  ASSERT_EQ(draftCount(), 1);

  // Settings, its drafts row (counting one), the draft reopened with its text and its three pictures.
  driver().tap(menu_->tabBar()->items().at(3));
  settle();
  ASSERT_TRUE(draftsRow());
  ASSERT_TRUE(std::dynamic_pointer_cast<ui::Label>(draftsRow()->accessoryView()));
  driver().tap(draftsRow());
  settle();
  const auto box = std::dynamic_pointer_cast<KRDraftViewController>(settingsNav()->topViewController());
  ASSERT_TRUE(box);
  EXPECT_TRUE(menu_->isTabBarHidden());
  composer = reopen(box, 0);
  ASSERT_TRUE(composer);
  const auto nav = composer->navigationController();
  ASSERT_TRUE(waitUntil([&] { return composer->pickedAssets().size() == 3; }));
  settle();
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("三张海边"));
  EXPECT_EQ(composer->controlBar()->picButton()->tipsLabel()->text(), QStringLiteral("3"));

  standin_->service().clearCalls();
  driver().tap(nav->navigationBar()->rightViews().at(0));
  ASSERT_TRUE(waitForEnd());
  settle();
  std::optional<QJsonObject> posted;
  for (const auto& call : standin_->service().calls()) {
    if (call.method == QLatin1String("POST") && call.path.endsWith(QStringLiteral("/note/"))) posted = call.body.isEmpty() ? call.query : call.body;
  }
  ASSERT_TRUE(posted);
  EXPECT_EQ(posted->value(QStringLiteral("resource_type")).toVariant().toInt(), int(KRNoteResourceTypeMultiImage));
  EXPECT_EQ(posted->value(QStringLiteral("description")).toString(), QStringLiteral("三张海边"));
  EXPECT_EQ(posted->value(QStringLiteral("emotion")).toVariant().toInt(), int(KRNoteMoodSmile));
  const QJsonArray paths =
      QJsonDocument::fromJson(posted->value(QStringLiteral("paths")).toString().toUtf8()).array();
  ASSERT_EQ(paths.size(), 3);
  for (const auto& path : paths) EXPECT_TRUE(store_->hasObject(standin::CloudStore::kNoteBucket, path.toString()));
  EXPECT_EQ(draftCount(), 0);

  // Back on the settings tab with its bar, and the drafts row counts nothing.
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  EXPECT_EQ(settingsNav()->topViewController(), settings_);
  EXPECT_FALSE(menu_->isTabBarHidden());
  EXPECT_FALSE(menu_->tabBar()->isHidden());
  ASSERT_TRUE(draftsRow());
  EXPECT_EQ(draftsRow()->accessoryView(), nullptr);

  // The feed shows the service's answer: the text and the three pictures.
  std::shared_ptr<KRRestNote> shown;
  for (int row = 0; row < int(feed_->models().size()); ++row) {
    const auto feed = feed_->feedAt(row);
    const auto note = feed ? std::dynamic_pointer_cast<KRRestNote>(feed->content()) : nullptr;
    if (note && fnd::integerValueOf(note->resource_type()) == KRNoteResourceTypeMultiImage &&
        note->text().toString() == QStringLiteral("三张海边")) {
      shown = note;
    }
  }
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->resource().size(), 3u);
}

}  // namespace
