#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestImage.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/media/video/KRVideoPlayerController.h"
#include "Classes/notes/KRCreateNoteViewController.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/notes/helpers/KREmotionManager.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/widgets/KRNavManager.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"
#include "Libraries/KRCamera/KRCameraView.h"
#include "Libraries/KRCamera/KRCameraViewController.h"

#include "Platform/Foundation/Application.h"
#include "Platform/Foundation/Calendar.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/LocationManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/UI/Controllers/ActionSheet.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Input/TextInputCaret.h"
#include "tests/Platform/Media/VideoFixtures.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/EditMenuSteps.h"

#include <QDir>
#include <QFileInfo>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

// Hears the finished notes instead of posting them.
class Receiver final : public KRCreateNoteViewControllerDelegate {
 public:
  std::vector<std::shared_ptr<KRRestNote>> notes;
  void createNoteViewController(KRCreateNoteViewController&, const std::shared_ptr<KRRestNote>& note) override {
    notes.push_back(note);
  }
};

class ComposerTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    KRToast::clearHistory();
    receiver_ = std::make_shared<Receiver>();
  }
  void TearDown() override {
    for (const auto& sheet : ui::ActionSheet::visibleSheets()) sheet->dismissWithClickedButtonIndex(sheet->cancelButtonIndex());
    if (menu_->presentedViewController()) menu_->dismissViewControllerAnimated(false);
    settle();
    MainInterface::TearDown();
  }

  // Presents the composer over the main interface, with the receiver or the posting road as its delegate.
  std::shared_ptr<KRCreateNoteViewController> show(std::shared_ptr<KRCreateNoteViewController> composer,
                                                   bool post = false) {
    if (post) {
      drawer_->presentComposer(composer, false);
    } else {
      composer->setDelegate(receiver_);
      menu_->presentViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(composer), false);
    }
    settle();
    return composer;
  }
  [[nodiscard]] std::shared_ptr<ui::NavigationController> shownNav() const {
    return std::dynamic_pointer_cast<ui::NavigationController>(menu_->presentedViewController());
  }
  void tapSend() { driver().tap(shownNav()->navigationBar()->rightViews().at(0)); settle(); }
  void tapBack() { driver().tap(shownNav()->navigationBar()->leftViews().at(0)); settle(); }
  bool sheetButton(const QString& title) {
    const bool tapped = driver().tapAlertButton(title);
    settle();
    return tapped;
  }
  [[nodiscard]] static QString lastToast() {
    const auto all = KRToast::history();
    return all.isEmpty() ? QString() : all.back().text;
  }

  // A photo of one colour in the camera roll.
  std::shared_ptr<ui::Asset> savePhoto(QColor color) {
    QImage bitmap(40, 30, QImage::Format_RGB32);
    bitmap.fill(color);
    std::shared_ptr<ui::Asset> saved;
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up, [&](const auto& url, const auto&) {
      if (url) library->assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { saved = a; }, [](const fnd::Error&) {});
    });
    EXPECT_TRUE(waitUntil([&] { return saved != nullptr; }));
    return saved;
  }
  std::vector<std::shared_ptr<ui::Asset>> photos(int count) {
    std::vector<std::shared_ptr<ui::Asset>> out;
    for (int i = 0; i < count; ++i) out.push_back(savePhoto(QColor(40 * i, 200 - 20 * i, 90)));
    return out;
  }
  // A note with one voice clip whose file exists.
  std::shared_ptr<KRRestNote> voiceNote(const QString& description) {
    auto audio = std::make_shared<KRRestAudio>();
    audio->setLocalPath(bytesFile(QStringLiteral("voice.m4a"), 2000));
    audio->setLength(4);
    audio->setDesc(description);
    auto note = std::make_shared<KRRestNote>();
    note->setResource_type(KRNoteResourceTypeAudio);
    note->setResource({audio});
    return note;
  }
  [[nodiscard]] static std::vector<std::shared_ptr<KRDraft>> drafts() {
    return engine()->selectModel<KRDraft>(KRStoreCatalogue::draftsNewestFirst()).value_or(std::vector<std::shared_ptr<KRDraft>>{});
  }

  std::shared_ptr<Receiver> receiver_;
};

TEST_F(ComposerTest, SendChecksTheTextForEveryKindOfNote) {
  struct Case {
    const char* kind;
    int length;
    const char* toast;            // null: sent
    const char* typed = nullptr;  // the text itself, in place of one of the length
  };
  const Case cases[] = {
      {"text", 0, "还没输入内容呢"},     {"text", 10000, nullptr}, {"text", 10001, "文本内容不能超过10000个字哦~"},
      // Spaces, line breaks and ideographic spaces alone are no text; a media note needs none.
      {"text", 0, "还没输入内容呢", "  \n\t\u3000 "},
      {"voice", 0, nullptr},            {"voice", 10001, "文本内容不能超过10000个字哦~"},
      {"voice", 0, nullptr, "   "},
      {"pictures", 0, nullptr},         {"pictures", 10001, "文本内容不能超过10000个字哦~"},
  };
  const auto assets = photos(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(QLatin1String(c.kind)).arg(c.length).arg(c.typed ? "typed" : "").toStdString());
    receiver_->notes.clear();
    KRToast::clearHistory();
    const QString kind = QLatin1String(c.kind);
    auto composer = show(kind == QLatin1String("voice")
                             ? std::make_shared<KRCreateNoteViewController>(voiceNote(QString()))
                             : std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
    if (kind == QLatin1String("pictures")) composer->setPictureViewAsset(assets);
    // One emoticon token, then plain text up to the length.
    QString text = c.length ? QStringLiteral("[/微笑]") : QString();
    text += QString(std::max(0, c.length - int(text.size())), u'好');
    if (c.typed) text = QString::fromUtf8(c.typed);
    composer->textView()->setText(text);
    tapSend();
    if (c.toast) {
      EXPECT_EQ(lastToast(), QString::fromUtf8(c.toast));
      EXPECT_TRUE(receiver_->notes.empty());
      EXPECT_TRUE(composer->saveTimer());
    } else {
      ASSERT_EQ(receiver_->notes.size(), 1u);
      EXPECT_EQ(receiver_->notes.front()->text().toString(), text);
      EXPECT_FALSE(composer->saveTimer());
    }
    menu_->dismissViewControllerAnimated(false);
    settle();
  }
}

TEST_F(ComposerTest, PicturesSetTheResourceTypeAndCountAndAreCopiedByContent) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModePictures)));
  const auto assets = photos(3);
  struct Case {
    int count;
    int type;
    QString badge;
  };
  const auto picker = KRAssetsPickerController::create(KRAssetList{});
  for (const Case& c : {Case{1, 2, QStringLiteral("1")}, Case{3, 5, QStringLiteral("3")}, Case{0, 1, QString()}}) {
    composer->assetsPickerControllerDidFinishPickingAssets(*picker, KRAssetList(assets.begin(), assets.begin() + c.count));
    settle();
    EXPECT_EQ(fnd::integerValueOf(composer->note()->resource_type()), c.type) << c.count;
    EXPECT_EQ(composer->mode(), c.count ? int(KRCreateNoteViewController::ModePictures) : 0) << c.count;
    const auto& badge = composer->controlBar()->picButton()->tipsLabel();
    EXPECT_EQ(badge->isHidden() ? QString() : badge->text(), c.badge) << c.count;
  }
  composer->setPictureViewAsset(assets);
  const auto first = composer->imageResources();
  ASSERT_EQ(first.size(), 3u);
  // Copies live with the drafts, one per picture, and each holds its own picture.
  for (std::size_t i = 0; i < first.size(); ++i) {
    const QString path = first[i]->localPath().toString();
    EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(KRDraftMedia::folder()).absoluteFilePath());
    EXPECT_FALSE(path.startsWith(fnd::Sandbox::temporaryPath()));
    const QImage copy(path);
    ASSERT_FALSE(copy.isNull()) << i;
    EXPECT_NEAR(QColor(copy.pixel(5, 5)).red(), int(40 * i), 12) << i;
  }
  EXPECT_NE(first[0]->localPath(), first[1]->localPath());
  // Picking the same photos again reuses their copies.
  composer->setPictureViewAsset({assets[1]});
  EXPECT_EQ(composer->imageResources().front()->localPath(), first[1]->localPath());
}

TEST_F(ComposerTest, BackspaceRemovesAWholeEmoticonTokenOnlyRightBeforeTheCaret) {
  struct Case {
    QString before;
    QString after;
  };
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  korrintest::KeyboardDriver keys(window_);
  for (const Case& c : {Case{QStringLiteral("ab[/微笑]"), QStringLiteral("ab")},
                        Case{QStringLiteral("[/微笑]x"), QStringLiteral("[/微笑]")},
                        Case{QStringLiteral("[/一二三四]"), QStringLiteral("[/一二三四")},
                        Case{QStringLiteral("a[/大哭哭]"), QStringLiteral("a")},
                        Case{QStringLiteral("a[/ok]"), QStringLiteral("a")},
                        Case{QStringLiteral("a[/OK]"), QStringLiteral("a")}}) {
    composer->textView()->setText(QString());
    driver().tap(composer->textView());
    ASSERT_TRUE(keys.type(c.before));
    ASSERT_TRUE(keys.backspace());
    EXPECT_EQ(composer->textView()->text(), c.after) << c.before.toStdString();
  }
  // The emoticon panel's delete key goes the same way.
  composer->textView()->setText(QStringLiteral("ab[/微笑]"));
  composer->textView()->setSelectedRange({composer->textView()->text().size(), 0});
  composer->emotionPressed();
  settle();
  composer->expandDeleteBackward();
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("ab"));
}

// "[/ok]" is an emoticon like every other: its key on the emoticon page puts it in whole, the page's delete key
// and the keyboard's backspace take it whole, and the caret steps over it.
TEST_F(ComposerTest, TheOkEmoticonIsOneUnitForTheKeysAndTheCaret) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  korrintest::KeyboardDriver keys(window_);
  driver().tap(composer->textView());
  ASSERT_TRUE(keys.type(QStringLiteral("a")));
  settle();
  driver().tap(composer->controlBar()->emotionButton());
  settle();
  const auto keyboard = composer->emotionView();
  // Back one page from the first: the last page, whose keys run from 81 to 85.
  const ui::Rect board = keyboard->convertRectToView(keyboard->bounds(), nullptr);
  driver().swipe({board.minX() + 60, board.minY() + 60}, {board.minX() + 300, board.minY() + 60});
  settle(1.0);
  ASSERT_EQ(keyboard->currentPageIndex(), keyboard->numOfPages() - 1);
  ASSERT_EQ(KREmotionManager::shareManager()->map_ch().value(QStringLiteral("85")), QStringLiteral("ok"));
  const auto key = [&](int tag) -> ui::View::Ptr {
    for (const auto& k : keyboard->pageViews()[1]->objects()) {
      if (k->superview() && k->tag() == tag) return k;
    }
    return nullptr;
  };
  const auto ok = key(85);
  const auto del = key(KREmotionInternalView::kDeleteTag);
  ASSERT_TRUE(ok && del);
  driver().tap(ok);
  driver().tap(ok);
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("a[/ok][/ok]"));
  driver().tap(del);
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("a[/ok]"));

  const auto text = composer->textView();
  text->moveCaret(-1);
  EXPECT_EQ(text->selectedRange(), (fnd::Range{1, 0}));
  text->moveCaret(1);
  EXPECT_EQ(text->selectedRange(), (fnd::Range{6, 0}));
  text->setSelectedRange({4, 0});
  EXPECT_TRUE(text->selectedRange().location == 1 || text->selectedRange().location == 6);
  // Back on the keyboard, its backspace.
  driver().tap(text);
  settle();
  text->setSelectedRange({6, 0});
  ASSERT_TRUE(keys.backspace());
  EXPECT_EQ(text->text(), QStringLiteral("a"));
}

TEST_F(ComposerTest, ACaretOrSelectionNeverSplitsAnEmoticonCode) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  const auto text = composer->textView();
  text->setText(QStringLiteral("a[/微笑]b"));  // the code runs from 1 to 6
  // Taps along the line: every caret is outside the code.
  const ui::Rect box = text->convertRectToView(text->bounds(), nullptr);
  for (double x = box.minX() + 2; x < box.minX() + 100; x += 4) {
    fnd::RunLoop::main().advance(1);
    driver().tapAt({x, box.minY() + 12});
    const qsizetype caret = text->selectedRange().location;
    EXPECT_TRUE(caret <= 1 || caret >= 6) << "caret " << caret << " at x " << x;
  }
  // A selection reaching into it takes it whole, so typing replaces the whole code.
  text->setSelectedRange({3, 4});
  EXPECT_EQ(text->selectedRange(), (fnd::Range{1, 6}));
  text->insertText(QStringLiteral("z"));
  EXPECT_EQ(text->text(), QStringLiteral("az"));
}

// Cut takes the selection, never the code before it, and puts it on the clipboard; the emoticon page's delete key
// takes a selection too.
TEST_F(ComposerTest, CutAfterAnEmoticonTakesTheSelectionToTheClipboardAndPastesBack) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  korrintest::expectCutAfterAnEmoticonAndPasteBack(driver(), *composer->textView());
  composer->textView()->setSelectedRange({6, 2});
  composer->expandDeleteBackward();
  EXPECT_EQ(composer->textView()->text(), QStringLiteral("A[/微笑]"));
}

// The time sheet's year wheel flicked back fast and 确认 tapped while it glides, the tap handled a little after the
// last frame was drawn (the clock runs on between frames): the note is dated in the year that frame showed, the
// sheet opened again shows that year, and the note sent has it.
TEST_F(ComposerTest, ConfirmWhileTheTimeWheelGlidesDatesTheNoteInTheYearOnScreen) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  composer->textView()->setText(QStringLiteral("那一年"));
  const auto& bar = composer->controlBar();
  driver().tap(bar->timeButton());
  settle();
  const auto& sheet = composer->pickerView();
  ASSERT_TRUE(sheet->window());
  const auto& wheels = sheet->dateTimePicker()->pickerView();
  const int firstYear = fnd::Calendar::current().components(fnd::Date(0)).year;
  const auto shownYear = [&] { return firstYear + wheels->shownRowInComponent(0); };
  const int thisYear = shownYear();
  const ui::Point onYear = wheels->convertPointToView(wheels->rectForComponent(0).center(), nullptr);
  driver().swipe(onYear, {onYear.x, onYear.y + 160}, 0.05);
  advance(0.1);
  // The frame on screen as 确认 is tapped.
  (void)driver().screenshot();
  ASSERT_TRUE(wheels->isTurning(0));
  const int seen = shownYear();
  ASSERT_LT(seen, thisYear - 2) << "the wheel glides back through the years";
  const auto& ok = sheet->confirmButton();
  const ui::Point onOk = ok->convertPointToView(ok->bounds().center(), nullptr);
  driver().touchDown(onOk);
  advance(0.05);
  driver().touchUp(onOk);
  settle(2);
  ASSERT_FALSE(sheet->window()) << "确认 closes the sheet";
  const auto yearOf = [](qint64 seconds) {
    return fnd::Calendar::current().components(fnd::Date(double(seconds))).year;
  };
  EXPECT_EQ(yearOf(fnd::integerValueOf(composer->note()->event_happen_datetime())), seen);

  driver().tap(bar->timeButton());
  settle();
  ASSERT_TRUE(sheet->window());
  EXPECT_EQ(shownYear(), seen) << "opened again, the sheet shows the year confirmed";
  driver().tap(ok);
  settle();
  tapSend();
  ASSERT_EQ(receiver_->notes.size(), 1u);
  EXPECT_EQ(yearOf(fnd::integerValueOf(receiver_->notes.front()->event_happen_datetime())), seen);
}

// The time sheet's day wheel flicked past today and 确认 pressed while it shows a day to come: the sheet stays and
// the note is not dated, the wheel turned back to now; the next 确认 dates the note now.
TEST_F(ComposerTest, AConfirmThatMeetsTheTimeWheelPastNowDatesNothing) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  composer->textView()->setText(QStringLiteral("明天"));
  driver().tap(composer->controlBar()->timeButton());
  settle();
  const auto& sheet = composer->pickerView();
  ASSERT_TRUE(sheet->window());
  const auto& wheels = sheet->dateTimePicker()->pickerView();
  const int today = wheels->shownRowInComponent(2);
  const ui::Point onDay = wheels->convertPointToView(wheels->rectForComponent(2).center(), nullptr);
  driver().swipe(onDay, {onDay.x, onDay.y - 96});
  const auto& ok = sheet->confirmButton();
  const ui::Point onOk = ok->convertPointToView(ok->bounds().center(), nullptr);
  driver().touchDown(onOk);
  for (int i = 0; i < 30 && wheels->shownRowInComponent(2) <= today; ++i) advance(1.0 / 60);
  ASSERT_TRUE(wheels->isTurning(2));
  ASSERT_GT(wheels->shownRowInComponent(2), today) << "the wheel shows a day to come";
  driver().touchUp(onOk);
  settle();
  EXPECT_TRUE(sheet->window()) << "the sheet stays";
  EXPECT_NE(fnd::integerValueOf(composer->note()->type()), KRNoteTypeUserPicked);
  EXPECT_EQ(wheels->shownRowInComponent(2), today);
  const double latest = sheet->dateTimePicker()->latestDate().timeIntervalSince1970();

  driver().tap(ok);
  settle();
  EXPECT_FALSE(sheet->window());
  EXPECT_EQ(fnd::integerValueOf(composer->note()->type()), KRNoteTypeUserPicked);
  EXPECT_EQ(fnd::integerValueOf(composer->note()->event_happen_datetime()), qint64(std::floor(latest / 60) * 60));
}

TEST_F(ComposerTest, TheClockSavesOneDraftRowAndLeavingWithoutSavingRemovesIt) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  // An empty text note is never saved.
  settle(31);
  EXPECT_EQ(draftCount(), 0);
  EXPECT_EQ(composer->titleView()->subTitle(), QString());

  composer->textView()->setText(QStringLiteral("第一句"));
  settle(30);
  ASSERT_EQ(draftCount(), 1);
  const QString firstSubtitle = composer->titleView()->subTitle();
  EXPECT_TRUE(firstSubtitle.startsWith(QStringLiteral("保存于")));
  composer->textView()->setText(QStringLiteral("第一句，第二句"));
  settle(30);
  const auto rows = drafts();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_NE(composer->titleView()->subTitle(), firstSubtitle);
  EXPECT_EQ(KRRestNote::initWithDraft(*rows.front())->text().toString(), QStringLiteral("第一句，第二句"));

  tapBack();
  ASSERT_TRUE(sheetButton(QStringLiteral("不保存")));
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  EXPECT_EQ(draftCount(), 0);

  // Opened on a stored draft: the clock rewrites that row, and leaving without saving deletes it.
  auto row = std::make_shared<KRRestNote>();
  row->setResource({std::make_shared<KRRestText>()});
  std::static_pointer_cast<KRRestText>(row->resource().front())->setContent(QStringLiteral("旧草稿"));
  ASSERT_TRUE(engine()->insertModel(row->toDraft()));
  const auto stored = drafts().front();
  auto reopened = show(std::make_shared<KRCreateNoteViewController>(KRRestNote::initWithDraft(*stored)));
  EXPECT_EQ(reopened->textView()->text(), QStringLiteral("旧草稿"));
  reopened->textView()->setText(QStringLiteral("旧草稿改过"));
  settle(30);
  ASSERT_EQ(drafts().size(), 1u);
  EXPECT_EQ(drafts().front()->id(), stored->id());
  tapBack();
  ASSERT_TRUE(sheetButton(QStringLiteral("不保存")));
  EXPECT_EQ(draftCount(), 0);
}

// Spaces, line breaks and ideographic spaces alone are no note: the clock keeps nothing and leaving asks nothing.
TEST_F(ComposerTest, ATextNoteOfWhiteSpaceAloneIsNeitherSavedNorOfferedAsADraft) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  composer->textView()->setText(QString::fromUtf8("  \n\t\u3000 \n"));
  settle(31);
  EXPECT_EQ(draftCount(), 0);
  EXPECT_EQ(composer->titleView()->subTitle(), QString());
  tapBack();
  EXPECT_TRUE(ui::ActionSheet::visibleSheets().empty());
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  EXPECT_EQ(draftCount(), 0);
}

// Leaving a written note asks about the draft in a sheet over the composer. The text under the sheet cannot be
// typed into: its keyboard goes down and no caret blinks there, through both phases of a blink. 取消 gives the
// text its keyboard and caret back.
TEST_F(ComposerTest, TheTextUnderTheDraftSheetHasNoKeyboardAndNoCaretUntilCancelled) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  const auto text = composer->textView();
  driver().tap(text);
  korrintest::KeyboardDriver keys(window_);
  ASSERT_TRUE(keys.type(QStringLiteral("周末去海边")));
  settle();
  // Pixels of the caret's blue where it stands after the text, also under the sheet's dimming.
  const ui::Rect r = text->convertRectToView(text->caretRect(), nullptr).insetBy(-8, -8);
  const auto caretPixels = [&] {
    const QImage shot = driver().screenshot();
    const double scale = shot.width() / window_->bounds().width();
    int found = 0;
    for (int y = int(r.minY() * scale); y < int(r.maxY() * scale); ++y) {
      for (int x = int(r.minX() * scale); x < int(r.maxX() * scale); ++x) {
        const QColor c = shot.pixelColor(x, y);
        found += c.blue() > 120 && c.red() < 40 && c.blue() - c.green() > 60 ? 1 : 0;
      }
    }
    return found;
  };
  const auto caretInEitherPhase = [&] {
    const int first = caretPixels();
    advance(ui::TextInputCaret::kPhase);
    return first + caretPixels();
  };
  ASSERT_TRUE(text->isFirstResponder());
  ASSERT_GT(caretInEitherPhase(), 0) << "the probe sees the caret while typing";

  tapBack();
  ASSERT_FALSE(ui::ActionSheet::visibleSheets().empty());
  EXPECT_FALSE(text->isFirstResponder());
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  EXPECT_EQ(caretInEitherPhase(), 0) << "a caret blinks under the sheet";
  EXPECT_FALSE(keys.type(QStringLiteral("！"))) << "typed into the text under the sheet";

  ASSERT_TRUE(sheetButton(QStringLiteral("取消")));
  EXPECT_TRUE(text->isFirstResponder());
  EXPECT_TRUE(ui::Keyboard::shared().isVisible());
  EXPECT_GT(caretInEitherPhase(), 0);
  EXPECT_EQ(text->text(), QStringLiteral("周末去海边"));
}

TEST_F(ComposerTest, SavingADraftKeepsMoodAndPlaceAndAFailedSaveKeepsTheComposer) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(voiceNote(QStringLiteral("听听这个"))));
  composer->setMood(KRNoteMoodSad);
  composer->controlBar()->setLocationText(QStringLiteral("杭州·西湖"));
  composer->setLocated(true);
  tapBack();
  ASSERT_TRUE(sheetButton(QStringLiteral("保存草稿")));
  EXPECT_EQ(menu_->presentedViewController(), nullptr);
  const auto rows = drafts();
  ASSERT_EQ(rows.size(), 1u);

  auto reopened = show(std::make_shared<KRCreateNoteViewController>(KRRestNote::initWithDraft(*rows.front())));
  EXPECT_EQ(reopened->mood(), int(KRNoteMoodSad));
  EXPECT_TRUE(reopened->located());
  EXPECT_EQ(reopened->controlBar()->locationText(), QStringLiteral("杭州·西湖"));
  EXPECT_EQ(reopened->textView()->text(), QStringLiteral("听听这个"));
  EXPECT_EQ(reopened->controlBar()->voiceButton()->tipsLabel()->text(), QStringLiteral("1"));

  // A voice note that lost its clip cannot be prepared: the sheet's save leaves the composer and its text as they are.
  reopened->audioView()->clear();
  KRToast::clearHistory();
  tapBack();
  ASSERT_TRUE(sheetButton(QStringLiteral("保存草稿")));
  EXPECT_EQ(lastToast(), QStringLiteral("保存失败"));
  ASSERT_NE(menu_->presentedViewController(), nullptr);
  EXPECT_EQ(reopened->textView()->text(), QStringLiteral("听听这个"));
  EXPECT_EQ(draftCount(), 1);
}

TEST_F(ComposerTest, AFailedPostLeavesExactlyOneDraftWithEverythingKept) {
  const auto assets = photos(3);
  struct Case {
    const char* name;
    int pictures;  // 0: a voice note
    int type;
  };
  for (const Case c : {Case{"one picture", 1, 2}, Case{"three pictures", 3, 5}, Case{"voice", 0, 3}}) {
    SCOPED_TRACE(c.name);
    engine()->deleteModel<KRDraft>();
    strip_.clear();
    auto fault = standin::Fault::httpStatus(QStringLiteral("/api/v2/user/"), 500, 500);
    fault.method = QStringLiteral("POST");
    standin_->service().injectFault(fault);
    auto composer = show(c.pictures ? std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText))
                                    : std::make_shared<KRCreateNoteViewController>(voiceNote(QString())),
                         true);
    if (c.pictures) composer->setPictureViewAsset({assets.begin(), assets.begin() + c.pictures});
    composer->textView()->setText(QStringLiteral("海边"));
    composer->setMood(KRNoteMoodHorny);
    composer->controlBar()->setLocationText(QStringLiteral("杭州·西湖"));
    composer->setLocated(true);
    tapSend();
    ASSERT_TRUE(waitForEnd());
    const auto rows = drafts();
    ASSERT_EQ(rows.size(), 1u);
    const auto kept = KRRestNote::initWithDraft(*rows.front());
    ASSERT_TRUE(kept);
    EXPECT_EQ(fnd::integerValueOf(kept->resource_type()), c.type);
    EXPECT_EQ(kept->resource().size(), std::size_t(std::max(1, c.pictures)));
    EXPECT_EQ(kept->text().toString(), QStringLiteral("海边"));
    EXPECT_EQ(fnd::integerValueOf(kept->mood()), int(KRNoteMoodHorny));
    EXPECT_EQ(kept->location_name().toString(), QStringLiteral("杭州·西湖"));
    for (const auto& r : kept->resource()) EXPECT_TRUE(fnd::FileManager::fileExists(r->localPath().toString()));
    standin_->service().clearFaults();
  }
}

TEST_F(ComposerTest, ThePlayedVoiceIsCountedAndTheRecordedVideoPlaysFullScreenWithoutABackButton) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(voiceNote(QString())));
  driver().tap(composer->controlBar()->button(2));
  settle();
  ASSERT_EQ(composer->mode(), int(KRCreateNoteViewController::ModeVoice));
  driver().tap(composer->audioView()->audioButton());
  settle();
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_note_create_click_voice_play|")));

  // A recorded video replaces the voice; a tap on its tile shows it alone, at once, left only by its confirm.
  const QString recorded = QDir(fnd::Sandbox::temporaryPath()).filePath(QStringLiteral("recorded.mp4"));
  korrintest::video::writeClip(recorded, {{240, 240}, 2.0, 12, 0, true});
  auto recorder = KRVideoRecordViewController::create();
  composer->videoRecordViewControllerDismissWithVideoPath(*recorder, recorded);
  settle();
  // The first switch from voice to video warns that the voice goes.
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("好的")));
  settle();
  ASSERT_EQ(composer->mode(), int(KRCreateNoteViewController::ModeVideo));
  const auto tile = composer->videoView();
  ASSERT_TRUE(tile->videoPath());
  ASSERT_TRUE(waitUntil([&] {
    return !tile->preview()->isHidden();
  }));
  driver().tap(tile->preview());
  const auto player = std::dynamic_pointer_cast<KRVideoPlayerController>(composer->presentedViewController());
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->videoPath(), *tile->videoPath());
  EXPECT_TRUE(player->hideBackButton());
  EXPECT_TRUE(player->exitButton()->isHidden());
  settle();
  driver().tap(player->doneButton());
  settle();
  EXPECT_EQ(composer->presentedViewController(), nullptr);
  EXPECT_EQ(composer->mode(), int(KRCreateNoteViewController::ModeVideo));
}

TEST_F(ComposerTest, APhotoFromTheCameraIsSavedToTheLibraryAndJoinsThePicturesInPlaceOfTheVoice) {
  KRCameraDevice::resetForTests();
  QImage scene(400, 300, QImage::Format_RGB32);
  scene.fill(QColor(30, 160, 40));
  KRCameraDevice::setPicture(scene);
  auto composer = show(std::make_shared<KRCreateNoteViewController>(voiceNote(QString())));
  const auto openCamera = [&] {
    auto camera = KRCameraContainerViewController::initWithDelegate(
        std::static_pointer_cast<KRCameraViewControllerDelegate>(composer));
    auto nav = ui::NavigationController::withRootViewController(camera);
    nav->setNavigationBarHidden(true);
    composer->presentViewController(nav, false);
    settle(1.0);  // the camera's start pulses end first
    return camera;
  };

  // Closed without a photo: the composer is as it was.
  auto camera = openCamera();
  driver().tap(camera->cameraViewController()->cameraView()->closeButton());
  settle();
  EXPECT_EQ(composer->presentedViewController(), nullptr);
  EXPECT_FALSE(composer->audioView()->audioPath().isEmpty());

  camera = openCamera();
  driver().tap(camera->cameraViewController()->cameraView()->triggerButton());
  const auto nav = std::dynamic_pointer_cast<ui::NavigationController>(composer->presentedViewController());
  ASSERT_NE(nav, nullptr);
  std::shared_ptr<KRCameraSegueViewController> result;
  ASSERT_TRUE(waitUntil([&] {
    result = std::dynamic_pointer_cast<KRCameraSegueViewController>(nav->topViewController());
    return result != nullptr && result->imageView()->image() != nullptr;
  }));
  settle();
  driver().tap(result->useButton());
  ASSERT_TRUE(waitUntil([&] {
    return composer->pickedAssets().size() == 1;
  }));
  settle();
  EXPECT_EQ(composer->presentedViewController(), nullptr);
  EXPECT_EQ(composer->mode(), int(KRCreateNoteViewController::ModePictures));
  EXPECT_EQ(fnd::integerValueOf(composer->note()->resource_type()), KRNoteResourceTypeImage);
  EXPECT_TRUE(composer->audioView()->audioPath().isEmpty());
  EXPECT_EQ(composer->controlBar()->picButton()->tipsLabel()->text(), QStringLiteral("1"));
  // The photo is the library's newest asset, green like the scene.
  const auto picked = composer->pickedAssets().front();
  EXPECT_FALSE(picked->assetURL().absoluteString().isEmpty());
  const auto thumb = picked->thumbnail();
  ASSERT_NE(thumb, nullptr);
  const QImage pixels = thumb->cgImage();
  EXPECT_GT(pixels.pixelColor(pixels.width() / 2, pixels.height() / 2).green(), 120);
  KRCameraDevice::resetForTests();
}

TEST_F(ComposerTest, DeniedLocationOffersTheSystemSettingsFromVersionEightOn) {
  fnd::LocationManager::setAuthorizationStatus(fnd::AuthorizationStatus::Denied);
  const auto app = fnd::Application::sharedApplication();
  struct Case {
    const char* version;
    QStringList buttons;
    const char* press;
    QList<QUrl> opened;
  };
  const Case cases[] = {
      {"9.3", {QStringLiteral("取消"), QStringLiteral("去设置")}, "去设置", {QUrl(QStringLiteral("app-settings:"))}},
      {"9.3", {QStringLiteral("取消"), QStringLiteral("去设置")}, "取消", {}},
      {"7.1", {QStringLiteral("确定")}, "确定", {}},
  };
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.version) + " " + c.press);
    fnd::Device::setSystemVersion(QString::fromLatin1(c.version));
    const auto openedBefore = app->openedURLs().size();
    driver().tap(composer->controlBar()->locationButton());
    settle();
    const auto alert = topAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("阿笺没有权限使用您的定位服务"));
    QStringList buttons;
    for (int i = 0; i < alert->numberOfButtons(); ++i) buttons << alert->buttonTitleAtIndex(i);
    EXPECT_EQ(buttons, c.buttons);
    ASSERT_TRUE(driver().tapAlertButton(QString::fromUtf8(c.press)));
    settle();
    EXPECT_EQ(app->openedURLs().mid(openedBefore), c.opened);
    EXPECT_EQ(composer->controlBar()->locationText(), QStringLiteral("定位失败"));
    EXPECT_FALSE(composer->located());
  }
  fnd::LocationManager::resetScript();
}

TEST_F(ComposerTest, ScreenshotOfTextEmoticonsAndPictures) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  composer->textView()->setText(QStringLiteral("今天一起去看海[/微笑]"));
  composer->setPictureViewAsset(photos(2));
  composer->picturePressed();
  settle();
  ASSERT_EQ(composer->mode(), int(KRCreateNoteViewController::ModePictures));
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("composer.png")));
  ASSERT_FALSE(shot.isNull());
  const double scale = shot.width() / window_->bounds().width();
  const auto at = [&](const ui::View::Ptr& v, double x, double y) {
    const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(shot.pixel(int(p.x * scale), int(p.y * scale)));
  };
  // The two thumbnails in the panel show their photos' colours.
  const auto& cells = composer->pictureView()->pictureArray();
  EXPECT_NEAR(at(cells[0], 30, 30).green(), 200, 24);
  EXPECT_NEAR(at(cells[1], 30, 30).red(), 40, 24);
  // The picture tool is selected and counts two.
  EXPECT_TRUE(composer->controlBar()->picButton()->isSelected());
  EXPECT_EQ(composer->controlBar()->picButton()->tipsLabel()->text(), QStringLiteral("2"));
  // Dark text in the text view's first line.
  bool dark = false;
  for (int x = 0; x < 200 && !dark; ++x) {
    for (int y = 4; y < 24 && !dark; ++y) dark = at(composer->textView(), x, y).lightness() < 110;
  }
  EXPECT_TRUE(dark);
}

TEST_F(ComposerTest, TheMoodChooserPointsAtTheMoodButton) {
  auto composer = show(std::make_shared<KRCreateNoteViewController>(int(KRCreateNoteViewController::ModeText)));
  composer->setMode(KRCreateNoteViewController::ModeEmoticons);
  settle();
  const auto& bar = composer->controlBar();
  driver().tap(bar->moodButton());
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("mood.png")));
  ASSERT_FALSE(shot.isNull());
  const double scale = shot.width() / window_->bounds().width();
  // The chooser overlaps the bar's top 12 points; a few points into the bar, above its buttons, the only white
  // is the chooser's arrow.
  const ui::Rect barFrame = bar->convertRectToView(bar->bounds(), nullptr);
  const double y = barFrame.minY() + 4;
  double sum = 0;
  int white = 0;
  for (double x = 0; x < barFrame.width(); x += 0.5) {
    if (QColor(shot.pixel(int(x * scale), int(y * scale))).lightness() >= 252) {
      sum += x;
      ++white;
    }
  }
  ASSERT_GT(white, 0);
  const ui::Rect mood = bar->moodButton()->convertRectToView(bar->moodButton()->bounds(), nullptr);
  const double arrow = sum / white;
  EXPECT_GT(arrow, mood.minX() + mood.width() / 3) << arrow;
  EXPECT_LT(arrow, mood.maxX()) << arrow;
  driver().tapAt(bar->moodButton()->convertPointToView({10, -60}, nullptr));
  settle();
}

}  // namespace
