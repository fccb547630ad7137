#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRDraftCell.h"
#include "Classes/notes/KRDraftViewController.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/UI/Controllers/NavigationController.h"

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
    const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers()[0]);
    auto box = std::make_shared<KRDraftViewController>();
    nav->pushViewController(box, false);
    settle();
    return box;
  }
  static KRDraftCell::Ptr cell(const std::shared_ptr<KRDraftViewController>& box, int row) {
    return std::dynamic_pointer_cast<KRDraftCell>(box->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, 0)));
  }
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
  driver().tap(cell(box, 1));
  settle();
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(box->presentedViewController());
  ASSERT_TRUE(nav);
  const auto composer = std::dynamic_pointer_cast<KRCreateNoteViewController>(nav->topViewController());
  ASSERT_TRUE(composer);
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

}  // namespace
