#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/Upload/KRCloudStoreUtils.h"
#include "Classes/Model/KRRestAudio.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/notes/KRFeedViewController.h"
#include "Classes/notes/KRCreateQRNoteViewController.h"
#include "Classes/notes/KRQRCode.h"
#include "Classes/notes/KRQRNotePreviewController.h"
#include "Classes/notes/KRQRNoteViewController.h"
#include "Classes/notes/KRQRViewController.h"

#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/widgets/KRDropDown.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Pasteboard.h"

#include <QJsonDocument>

#include <httplib.h>

#include <QPainter>
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/UI/Controllers/NavigationController.h"
#include "tests/support/KeyboardDriver.h"

namespace {

// Registered during static initialisation, before the tests run; googletest takes ownership of the
// environment, so nothing here deletes it.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

class QRNoteTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    // The toast history is static and outlives a test. Checks on its last entry, or on the whole
    // of it, would otherwise see toasts left by an earlier test.
    KRToast::clearHistory();
  }
  [[nodiscard]] static QString host() { return KRHttpClient::domainArray().front(); }
  template <class T>
  std::shared_ptr<T> top() const {
    // The cast gives null while another kind of controller is on top, which lets the same call
    // serve as a wait condition and as the way to fetch the screen.
    return std::dynamic_pointer_cast<T>(feedNav()->topViewController());
  }
  // The note shows as the note detail's card: the table's one row, with the note's text drawn dark in it.
  void expectCard(const std::shared_ptr<KRQRNotePreviewController>& preview, const QString& file) {
    const auto& table = preview->tableView();
    // The section count is asked first, so a table that has no section yet counts as 0 rows and
    // fails here instead of being asked about a section it lacks.
    ASSERT_EQ(table->numberOfSections() > 0 ? table->numberOfRowsInSection(0) : 0, 1);
    const auto card = table->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
    ASSERT_TRUE(card);
    EXPECT_GT(card->bounds().height(), 40);
    const QImage shot = driver().screenshot(tempPath(file));
    ASSERT_FALSE(shot.isNull());
    // Views measure in points and the screenshot in pixels. A shot 750 pixels wide of a window 375
    // points wide gives 2, so point (10, 20) is read at pixel (20, 40).
    const double scale = shot.width() / window_->bounds().width();
    const ui::Rect frame = card->convertRectToView(card->bounds(), nullptr);
    int dark = 0;
    // A card may reach below the window, where the screenshot has no pixels, so the scan stops at
    // the window's bottom edge. It takes one sample per point, not per pixel, which keeps the
    // count independent of the scale.
    for (double y = frame.minY(); y < std::min(frame.maxY(), window_->bounds().height()); y += 1) {
      for (double x = frame.minX(); x < frame.maxX(); x += 1) {
        // Lightness runs from 0 to 255, so a sample at 109 counts as text and one at 110 does not.
        dark += QColor(shot.pixel(int(x * scale), int(y * scale))).lightness() < 110 ? 1 : 0;
      }
    }
    EXPECT_GT(dark, 40);
  }
  // A row of a scanned note's more menu, tapped.
  void menu(const std::shared_ptr<KRQRNotePreviewController>& preview, int row) {
    // A failed ASSERT leaves only this helper, not the test that called it. A caller that must
    // stop there wraps the call in ASSERT_NO_FATAL_FAILURE.
    ASSERT_EQ(feedNav()->navigationBar()->rightViews().size(), 1u);
    driver().tap(feedNav()->navigationBar()->rightViews().front());
    settle(0.5);
    ASSERT_TRUE(preview->dropDownView());
    const auto& rows = preview->dropDownView()->tableView();
    // The row is tapped by position: its rectangle is converted from the menu table to window
    // coordinates, and the touch goes to the middle.
    const ui::Rect r = rows->convertRectToView(rows->rectForRowAtIndexPath({row, 0}), nullptr);
    driver().tapAt({r.midX(), r.midY()});
    settle(0.5);
  }
  // The scanner opened over the feed reads the code's address; answers the preview it opens.
  std::shared_ptr<KRQRNotePreviewController> scan(const QString& url) {
    const auto scanner = std::make_shared<KRQRViewController>();
    feedNav()->pushViewController(scanner, false);
    settle();
    // Handing over the string directly skips the camera and the picture decoding, so only what
    // follows a successful read is exercised.
    scanner->handleString(url);
    // Null tells the caller that no preview opened in time, for instance because the code led to
    // another screen. Callers assert on the result before using it.
    if (!waitUntil([&] { return top<KRQRNotePreviewController>() != nullptr; })) return nullptr;
    settle();
    return top<KRQRNotePreviewController>();
  }
  [[nodiscard]] int requests(const QString& pathPart, const QString& method = QStringLiteral("GET")) const {
    int n = 0;
    // The path is matched as a substring and the method exactly, over the calls recorded since the
    // last clearCalls. A path part should therefore keep its slashes: "/note/1/" does not match
    // "/note/12/", while "/note/1" would.
    for (const auto& call : standin_->service().calls()) n += call.method == method && call.path.contains(pathPart);
    return n;
  }
  [[nodiscard]] std::optional<QJsonObject> stored(const QString& code) const {
    // The inner join yields a row only when both the note and its code entry exist, so an empty
    // result covers a code nobody has written as well as one stored by half.
    return standin_->database().queryOne(
        "SELECT n.body AS note, c.level AS level FROM qrnotes n JOIN qrnote_codes c ON c.code = n.code WHERE n.code = ?",
        {code});
  }
};

TEST_F(QRNoteTest, NotesAreStoredOnlyAtACodesOwnPathOnTheServicesHosts) {
  struct Case {
    QString url;
    std::optional<QString> path;
  };
  const QString h = host();
  // The first two cases give the same path, since a missing final slash is added. The others must
  // give no path at all: a foreign host, a ".." that would climb out of /qr/ to another part of
  // the service, a query, a fragment, and text that is no address.
  for (const Case& c : {Case{QStringLiteral("http://%1/qr/AB12").arg(h), QStringLiteral("/qr/AB12/")},
                        Case{QStringLiteral("http://%1/qr/AB12/").arg(h), QStringLiteral("/qr/AB12/")},
                        Case{QStringLiteral("http://elsewhere.example/qr/AB12/"), std::nullopt},
                        Case{QStringLiteral("http://%1/qr/../api/v2/user/1/note/").arg(h), std::nullopt},
                        Case{QStringLiteral("http://%1/qr/AB12/?next=/api/").arg(h), std::nullopt},
                        Case{QStringLiteral("http://%1/qr/AB12/#x").arg(h), std::nullopt},
                        Case{QStringLiteral("not a url"), std::nullopt}}) {
    EXPECT_EQ(KRQRNotePreviewController::storePathOfCode(c.url), c.path) << c.url.toStdString();
  }
}

TEST_F(QRNoteTest, AnUnwrittenCodeTakesAPrivateNoteThroughComposerAndPreview) {
  const QString url = QStringLiteral("http://%1/qr/SEA2026/").arg(host());
  // The code's picture reads back as its address, as the scanner reads it.
  EXPECT_EQ(KRQRCode::textInImage(KRQRCode::imageWithText(url, 240)), url);

  auto entry = std::make_shared<KRQRNoteViewController>();
  entry->setUrl(url);
  feedNav()->pushViewController(entry, false);
  settle();
  EXPECT_EQ(entry->title(), QStringLiteral("双鲤签"));
  driver().tap(entry->privateQRNoteButton());
  settle();
  const auto composer = top<KRCreateQRNoteViewController>();
  ASSERT_TRUE(composer);
  EXPECT_EQ(composer->title(), QStringLiteral("录入私密双鲤签"));
  // The composer for a code has no save timer, which goes with the draft count of 0 checked after
  // sending.
  EXPECT_FALSE(composer->saveTimer());

  // The composer's checks hold: nothing to preview yet.
  driver().tap(feedNav()->navigationBar()->rightViews().at(0));
  settle();
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("还没输入内容呢"));
  EXPECT_EQ(top<KRCreateQRNoteViewController>(), composer);

  // The tap puts the text view in focus, so the typed keys have somewhere to go.
  driver().tap(composer->textView());
  korrintest::KeyboardDriver keys(window_);
  ASSERT_TRUE(keys.type(QStringLiteral("写在二维码上的话")));
  driver().tap(feedNav()->navigationBar()->rightViews().at(0));
  settle();
  const auto preview = top<KRQRNotePreviewController>();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->title(), QStringLiteral("私密双鲤签"));
  // Opening the preview must not store anything yet; the note reaches the service only with the
  // next tap on the bar.
  EXPECT_FALSE(stored(QStringLiteral("SEA2026")));
  expectCard(preview, QStringLiteral("qr-preview.png"));

  // The same place in the bar now belongs to the preview, whose button sends the note.
  driver().tap(feedNav()->navigationBar()->rightViews().at(0));
  // Both conditions are awaited together because storing the note and returning to the root are
  // separate effects, and the checks below rely on both.
  ASSERT_TRUE(waitUntil([&] {
    return stored(QStringLiteral("SEA2026")).has_value() && feedNav()->viewControllers().size() == 1;
  }));
  const auto row = *stored(QStringLiteral("SEA2026"));
  // Level 200 marks the note as private; the partner's test below posts the same value for hers.
  EXPECT_EQ(row.value(QStringLiteral("level")).toInteger(), 200);
  EXPECT_TRUE(row.value(QStringLiteral("note")).toString().contains(QStringLiteral("写在二维码上的话")));
  EXPECT_EQ(draftCount(), 0);

  // Scanned again by its couple, the private note shows with the reply bar of the note detail.
  const auto scanner = std::make_shared<KRQRViewController>();
  feedNav()->pushViewController(scanner, false);
  settle();
  scanner->handleString(url);
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRNotePreviewController>() != nullptr;
  }));
  settle();
  const auto scanned = top<KRQRNotePreviewController>();
  EXPECT_TRUE(scanned->isScanned());
  EXPECT_EQ(scanned->title(), QStringLiteral("私密双鲤签"));
  ASSERT_TRUE(scanned->inputToolbar());
  EXPECT_EQ(scanned->inputToolbar()->superview(), scanned->view());
  expectCard(scanned, QStringLiteral("qr-private.png"));
}

TEST_F(QRNoteTest, TheScannerReadsAFrameOnceAndOpensWhatTheCodeHolds) {
  const auto scanner = std::make_shared<KRQRViewController>();
  feedNav()->pushViewController(scanner, false);
  settle();
  // A camera frame with the code of a code nobody has written yet.
  const QString unwritten = QStringLiteral("http://%1/qr/NEW77/").arg(host());
  QImage frame(1080, 1920, QImage::Format_RGB32);
  frame.fill(QColor(120, 118, 110));
  {
    // The painter lives in its own block so that it has finished with the frame before the scanner
    // reads it.
    QPainter p(&frame);
    p.drawImage(QRectF(290, 700, 500, 500), KRQRCode::imageWithText(unwritten, 300));
  }
  EXPECT_TRUE(scanner->readImage(frame));
  EXPECT_FALSE(scanner->readImage(frame));  // one code per scan
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRNoteViewController>() != nullptr;
  }));
  EXPECT_EQ(top<KRQRNoteViewController>()->url(), unwritten);

  // The service's own open note: its preview has no send button.
  feedNav()->popViewControllerAnimated(false);
  settle();
  scanner->startRead();
  scanner->handleString(QStringLiteral("http://%1/qr/demo/").arg(host()));
  ASSERT_TRUE(waitUntil([&] {
    return top<KRQRNotePreviewController>() != nullptr;
  }));
  settle();
  const auto preview = top<KRQRNotePreviewController>();
  EXPECT_EQ(preview->title(), QStringLiteral("开放双鲤签"));
  EXPECT_TRUE(preview->isScanned());
  expectCard(preview, QStringLiteral("qr-scanned.png"));
  // Its menu copies the text, and saves the note into the couple's feed, whose top it becomes.
  const auto read = std::dynamic_pointer_cast<KRRestNote>(preview->feedLayoutInfo()->model());
  ASSERT_TRUE(read);
  const QString text = read->text().toString();
  EXPECT_FALSE(text.isEmpty());
  ASSERT_NO_FATAL_FAILURE(menu(preview, 0));
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), text);
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("文字已复制"));
  std::optional<QVariant> posted;
  // The observer is in place before the menu is tapped, so a notification sent during the tap is
  // not missed. The optional separates "nothing posted yet" from a notification that arrived with
  // an empty value.
  const auto observer = fnd::NotificationCenter::defaultCenter().addObserver(
      kKRRefreshFeedNotification,
      [&](const fnd::Notification& n) { posted = n.userInfo().value(QStringLiteral("data")); });
  ASSERT_NO_FATAL_FAILURE(menu(preview, 1));
  ASSERT_TRUE(waitUntil([&] {
    return posted.has_value();
  }));
  // The observer's lambda refers to a local variable, so it is taken out before that variable goes
  // away.
  fnd::NotificationCenter::defaultCenter().removeObserver(observer);
  EXPECT_EQ(KRToast::history().back().text, QStringLiteral("保存成功"));
  // Qt writes characters beyond ASCII into JSON as plain UTF-8, so the note's text can be searched
  // for as bytes without unescaping.
  EXPECT_TRUE(QJsonDocument::fromVariant(*posted).toJson().contains(text.toUtf8()));
  EXPECT_EQ(top<KRQRNotePreviewController>(), preview);

  // Text that is no web address is only shown; "复制" copies it and returns to the root.
  feedNav()->popViewControllerAnimated(false);
  settle();
  scanner->handleString(QStringLiteral("just some words"));
  settle();
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("复制")));
  settle();
  EXPECT_EQ(fnd::Pasteboard::generalPasteboard()->string(), QStringLiteral("just some words"));
  EXPECT_EQ(feedNav()->viewControllers().size(), 1u);
}

TEST_F(QRNoteTest, TheEntrysButtonsStandWhollyBelowTheNavigationBar) {
  auto entry = std::make_shared<KRQRNoteViewController>();
  entry->setUrl(QStringLiteral("http://%1/qr/TOP1/").arg(host()));
  feedNav()->pushViewController(entry, false);
  settle();
  const ui::Rect bar = feedNav()->navigationBar()->convertRectToView(feedNav()->navigationBar()->bounds(), nullptr);
  // The limit starts at the bar's lower edge and moves to the bottom of the button just checked.
  // With a bar ending at 64 and a first button from 80 to 124, the second must start at 124 or
  // lower, so the loop also proves the order and that no two overlap.
  double above = bar.maxY();
  for (const auto& button : {entry->privateQRNoteButton(), entry->publicQRNoteButton(), entry->aboutQRNoteButton()}) {
    const ui::Rect frame = button->convertRectToView(button->bounds(), nullptr);
    EXPECT_GE(frame.minY(), above) << button->titleForState(ui::ControlStateNormal).toStdString();
    above = frame.maxY();
  }
  // A touch on the first button's top edge reaches it.
  const ui::Rect first = entry->privateQRNoteButton()->convertRectToView(entry->privateQRNoteButton()->bounds(), nullptr);
  driver().tapAt({first.midX(), first.minY() + 2});
  settle();
  EXPECT_TRUE(top<KRCreateQRNoteViewController>());
}

// She writes a private note onto a code from her phone; he scans it: the preview reads and writes its comments
// under the note's own id, his reply is stored under it, and the card stands whole below the bar, where a drag
// past the top springs it back.
TEST_F(QRNoteTest, APartnersScannedPrivateNoteIsAnsweredUnderItsIdAndShowsWhole) {
  const QString url = QStringLiteral("http://%1/qr/HERS42/").arg(host());
  // This client talks to the service directly with her token, while the app under test stays
  // signed in as him.
  httplib::Client service("127.0.0.1", standin_->service().port());
  const auto partner = standin_->issueTokens(couple_.femaleId);
  httplib::Params form{{"access_token", partner.accessToken.toStdString()},
                       {"udid", "partner"},
                       {"level", "200"},
                       {"resource_type", "1"},
                       {"content", "给你的悄悄话"},
                       {"via_platform_type", "0"}};
  const auto written = service.Post("/qr/HERS42/", form);
  ASSERT_TRUE(written);
  ASSERT_EQ(written->status, 200) << written->body;
  // A reply without the id gives 0 here, which the next check rejects.
  const qint64 id = QJsonDocument::fromJson(QByteArray::fromStdString(written->body))["data"]["id"].toInteger();
  ASSERT_GT(id, 0) << written->body;
  // Her own post is dropped from the record, so the counts below hold only what the app sends from
  // the scan onwards.
  standin_->service().clearCalls();

  const auto scanned = scan(url);
  ASSERT_TRUE(scanned);
  ASSERT_TRUE(scanned->isScanned());
  const QString comments = QStringLiteral("/api/v2/note/%1/comment/").arg(id);
  ASSERT_TRUE(waitUntil([&] { return requests(comments) > 0; }));
  // A preview that lost the note's id would ask under id 0.
  EXPECT_EQ(requests(QStringLiteral("/note/0/")), 0);

  // The card's top, the writer's head and time, stands below the bar, and returns there after a drag.
  const auto cardTop = [&] {
    // Pending layout is carried out first, so the position measured is the current one. A missing
    // card answers -1000, far above the bar, and so fails the comparison instead of passing
    // unnoticed.
    window_->layoutIfNeeded();
    const auto card = scanned->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(0, 0));
    return card ? card->convertRectToView(card->bounds(), nullptr).minY() : -1000.0;
  };
  const auto barBottom = [&] {
    const auto bar = feedNav()->navigationBar();
    return bar->convertRectToView(bar->bounds(), nullptr).maxY();
  };
  EXPECT_GE(cardTop(), barBottom() - 0.5);
  // The finger moves 200 points down while the card already stands at its top, which pulls it past
  // the edge; the longer settle gives it time to spring back.
  driver().pan({187, 250}, {187, 450}, 0.3, 10);
  settle(1.0);
  EXPECT_GE(cardTop(), barBottom() - 0.5);
  expectCard(scanned, QStringLiteral("qr-partner.png"));

  driver().tap(scanned->inputToolbar()->textView());
  korrintest::KeyboardDriver keys(window_);
  ASSERT_TRUE(keys.type(QStringLiteral("收到啦")));
  ASSERT_TRUE(keys.pressReturn());
  // Exactly one POST is expected, so a reply sent twice fails as surely as one not sent. The
  // database is then asked separately, because a recorded request does not yet prove that the
  // comment was stored under the note's id.
  ASSERT_TRUE(waitUntil([&] { return requests(comments, QStringLiteral("POST")) == 1; }));
  ASSERT_TRUE(waitUntil([&] {
    return standin_->database()
        .queryOne("SELECT id FROM records WHERE kind = 'comment' AND parent_id = ? AND body LIKE '%收到啦%'", {id})
        .has_value();
  }));
  settle(0.5);
  // The whole history is searched, not just its last entry, since a later toast could cover an
  // earlier refusal.
  for (const auto& toast : KRToast::history()) EXPECT_NE(toast.text, QStringLiteral("抽风中..")) << "no refusal";
}

// He writes a voice note with words onto a code; scanned again it reads whole (his, its words, its clip's
// address), and saved into the feed it is his note with its words and time, on the feed and in its day's list.
TEST_F(QRNoteTest, AWrittenVoiceNoteReadsBackWholeAndIsSavedAsTheSaversNote) {
  const QString url = QStringLiteral("http://%1/qr/VOICE9/").arg(host());
  auto entry = std::make_shared<KRQRNoteViewController>();
  entry->setUrl(url);
  feedNav()->pushViewController(entry, false);
  settle();
  driver().tap(entry->publicQRNoteButton());
  settle();
  const auto composer = top<KRCreateQRNoteViewController>();
  ASSERT_TRUE(composer);
  // What the composer hands over once a clip is recorded and its words typed; the clip is stored already.
  auto voice = std::make_shared<KRRestAudio>();
  voice->setHost(KRCloudStoreUtils::downloadHostForBucket(QStringLiteral("yunjianji")));
  voice->setPath(QStringLiteral("audio_qr9.amr"));
  voice->setLength(4);
  // The words travel as the clip's description, and after the scan they are expected back as the
  // note's own text.
  voice->setDesc(QStringLiteral("听我说"));
  auto written = std::make_shared<KRRestNote>();
  written->setResource_type(static_cast<int>(KRNoteResourceTypeAudio));
  written->setResource({voice});
  written->setEvent_happen_datetime(qint64(fnd::Date::now().timeIntervalSince1970()));
  // The test makes the call itself in the composer's place, so no recording is needed to reach the
  // preview.
  entry->createNoteViewController(*composer, written);
  settle();
  const auto preview = top<KRQRNotePreviewController>();
  ASSERT_TRUE(preview);
  EXPECT_EQ(preview->note()->gender(), 1) << "his own note, with his picture";
  driver().tap(feedNav()->navigationBar()->rightViews().at(0));
  ASSERT_TRUE(waitUntil([&] {
    return stored(QStringLiteral("VOICE9")).has_value() && feedNav()->viewControllers().size() == 1;
  }));

  const auto scanned = scan(url);
  ASSERT_TRUE(scanned);
  const auto read = std::dynamic_pointer_cast<KRRestNote>(scanned->feedLayoutInfo()->model());
  ASSERT_TRUE(read);
  EXPECT_EQ(fnd::integerValueOf(read->resource_type()), KRNoteResourceTypeAudio);
  EXPECT_EQ(read->text().toString(), QStringLiteral("听我说"));
  ASSERT_EQ(read->resource().size(), 1u);
  const auto clip = read->resource().front()->getURL();
  ASSERT_TRUE(clip);
  // Only the end of the address is compared, which shows that the stored path was joined to a host
  // with a slash without fixing which host it is.
  EXPECT_TRUE(clip->toString().endsWith(QStringLiteral("/audio_qr9.amr"))) << clip->toString().toStdString();
  EXPECT_EQ(read->gender(), 1);

  menu(scanned, 1);
  ASSERT_TRUE(waitUntil([&] { return KRToast::history().back().text == QStringLiteral("保存成功"); }));
  settle();
  // The feed's top card, and the note as the memories' day list finds it.
  const auto feedNote = [&] {
    const auto feed = feed_->feedAt(0);
    return feed ? std::dynamic_pointer_cast<KRRestNote>(feed->content()) : nullptr;
  };
  const auto card = feedNote();
  ASSERT_TRUE(card);
  EXPECT_EQ(card->text().toString(), QStringLiteral("听我说"));
  EXPECT_TRUE(card->happened_time().has_value());
  EXPECT_EQ(card->gender(), 1);
  EXPECT_EQ(card->qrCode().toString(), QStringLiteral("VOICE9"));
  const qint64 when = fnd::integerValueOf(card->event_happen_datetime());
  // The range starts at the note's own event time and ends just one after it, so a row found here
  // shows that the time was saved correctly in the local store too.
  const auto row = engine()->selectOneModel<KRNote>(KRStoreCatalogue::memoryNotesOfDay(when, when + 1, 10));
  ASSERT_TRUE(row);
  EXPECT_EQ(fnd::integerValueOf(row->id()), fnd::integerValueOf(card->id()));

  // Saved again from the preview that stays open: the service's words, and still one such card.
  menu(scanned, 1);
  ASSERT_TRUE(waitUntil([&] { return KRToast::history().back().text == QStringLiteral("这个双鲤签已经保存过了"); }));
  settle();
  const auto cardsOfTheCode = [&] {
    int n = 0;
    // The loop declares the feed in its condition and ends at the first index that has none, so it
    // needs no separate count. Cards that are not notes fail the cast and add nothing.
    for (int i = 0; const auto feed = feed_->feedAt(i); ++i) {
      const auto note = std::dynamic_pointer_cast<KRRestNote>(feed->content());
      n += note && note->qrCode().toString() == QStringLiteral("VOICE9") ? 1 : 0;
    }
    return n;
  };
  EXPECT_EQ(cardsOfTheCode(), 1);

  // A pull brings the same note back whole.
  (void)feedNav()->popToRootViewControllerAnimated(false);
  settle();
  feed_->fetchNewDataWithOutAnimation();
  ASSERT_TRUE(waitUntil([&] { return !feed_->coverView()->isBusying(); }));
  const auto pulled = feedNote();
  ASSERT_TRUE(pulled);
  // The earlier card is still held from before the pull, so equal ids show that the service
  // returned the same note and not a second copy.
  EXPECT_EQ(fnd::integerValueOf(pulled->id()), fnd::integerValueOf(card->id()));
  EXPECT_EQ(pulled->text().toString(), QStringLiteral("听我说"));
  EXPECT_EQ(pulled->gender(), 1);
  EXPECT_EQ(cardsOfTheCode(), 1);
}

}  // namespace
