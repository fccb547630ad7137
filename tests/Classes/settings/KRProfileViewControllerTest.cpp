/*
 * Tests the page with the couple's information: nicknames, birthdays, head images and the
 * declaration, for the user and for the partner. An edit goes from the row to an editor, which
 * reads the profile again before it writes, and reaches the account and the row only after the
 * service has accepted it. To test that, some cases save as the partner directly on the service,
 * behind this phone's back. Others cover the page with the camera, a sheet or the keyboard and
 * check that it comes back up to date and in its place.
 */
#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/Model/KRRestAvatar.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/account/KRUserInfo+Refresh.h"
#include "Classes/memories/KRBirthdayViewController.h"
#include "Classes/settings/KRChangeItemViewController.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/shell/widgets/KRTextView.h"
#include "Libraries/KRCamera/KRCameraContainerViewController.h"
#include "Libraries/KRCamera/KRCameraDevice.h"
#include "Libraries/KRCamera/KRCameraSegueViewController.h"

#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Input/Keyboard.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

#include <httplib.h>

#include <QJsonDocument>
#include <QPainter>

namespace {

// Registered during static initialisation; googletest owns the environment afterwards.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

// Opens the page for every test and offers two views of the outcome: what this phone sent, and
// what the partner's phone could have saved meanwhile.
class OurInformationTest : public SettingsPages {
 protected:
  // Calls are cleared after the page has opened, so that userPuts reports only what the test
  // caused. If the page is not on top, the ASSERT keeps the test body from running.
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    openTab();
    tapSettingsRow(0, 1);
    page_ = top<KRProfileViewController>();
    ASSERT_NE(page_, nullptr);
    standin_->service().clearCalls();
  }
  // Takes the section first and the row second, the reverse of ui::IndexPath, where (0, 3) means
  // row 0 of section 3.
  [[nodiscard]] ui::TableViewCell::Ptr at(int section, int row) const { return rowOf(*page_->tableView(), section, row); }
  // Null if the tap did not lead to an editor.
  std::shared_ptr<KRChangeItemViewController> openEditor(int section, int row) {
    tapCell(at(section, row));
    return top<KRChangeItemViewController>();
  }
  // Typing adds to the text already in the editor; to replace it, a test has to delete the old
  // text first. Return then finishes the edit.
  void typeAndFinish(const QString& text) {
    ASSERT_TRUE(keys().type(text));
    ASSERT_TRUE(keys().pressReturn());
    settle();
  }
  // Covers writes to either person's record. Settings uploads share the path's beginning and are
  // left out, and the declaration does not appear here, since it goes to a path under "/lover/".
  [[nodiscard]] std::vector<standin::Service::RecordedCall> userPuts() const {
    std::vector<standin::Service::RecordedCall> out;
    for (const auto& c : standin_->service().calls()) {
      if (c.method == QLatin1String("PUT") && c.path.startsWith(QStringLiteral("/api/v2/user/")) &&
          !c.path.endsWith(QStringLiteral("/settings/"))) {
        out.push_back(c);
      }
    }
    return out;
  }
  // Where the first row (相恋时间) stands in the window.
  [[nodiscard]] double firstRowTop() {
    // Measured in window coordinates after a layout pass, so scrolling and insets are included. A
    // result of -1 means that the first row has no cell.
    window_->layoutIfNeeded();
    const auto cell = at(0, 0);
    return cell ? cell->convertRectToView(cell->bounds(), nullptr).minY() : -1;
  }
  // The page as drawn has its first row's white where the row belongs, not the grey of an empty band.
  void expectFirstRowDrawnAt(double top) {
    // Complements firstRowTop, which reads the views' geometry, by looking at the pixels. Points
    // are scaled to the screenshot's pixels: at a scale of 2, a top of 80 is sampled at (600,
    // 164). Lightness ends at 255, so only near-white passes.
    const QImage shot = driver().screenshot();
    const double scale = shot.width() / window_->bounds().width();
    const QColor c = shot.pixelColor(int(300 * scale), int((top + 2) * scale));
    EXPECT_GT(c.lightness(), 250) << c.name().toStdString();
  }
  // A save made on her phone: the service holds it, this phone has not heard of it.
  void putAsHer(const QString& path, const QJsonObject& body) {
    // Sends with tokens of her own and from outside the app, so the app's account is not updated
    // by it. The reply is false when no connection was made. A failed ASSERT returns from this
    // helper alone, so callers that depend on the save wrap it in ASSERT_NO_FATAL_FAILURE.
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    httplib::Client client("127.0.0.1", standin_->service().port());
    const auto reply =
        client.Put(QStringLiteral("%1?udid=partner&access_token=%2").arg(path, tokens.accessToken).toStdString(),
                   QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
  }
  void putDeclarationAsHer(const QString& text) {
    // The settings field holds JSON as text, so the object is serialised once here and again as
    // part of the request body. "change" names the key being set.
    const QString settings =
        QString::fromUtf8(QJsonDocument(QJsonObject{{"declaration", text}}).toJson(QJsonDocument::Compact));
    putAsHer(QStringLiteral("/api/v2/lover/%1/settings/").arg(couple_.loversId),
             {{"settings", settings}, {"change", "declaration"}});
  }
  std::shared_ptr<KRProfileViewController> page_;
};

// An unset value appears in the row as 未填写, but that wording must not turn up in the editor as if
// it were the nickname.
TEST_F(OurInformationTest, RowsShowTheCoupleAndAnUnsetNicknameOpensAnEmptyEditor) {
  EXPECT_EQ(page_->title(), QStringLiteral("我们的信息"));
  auto& table = *page_->tableView();
  ASSERT_EQ(page_->numberOfSectionsInTableView(table), 4);
  const std::vector<int> rows{1, 3, 3, 1};
  for (int s = 0; s < 4; ++s) EXPECT_EQ(page_->numberOfRowsInSection(table, s), rows[s]);
  KRUserInfo::shareInfo()->me()->setNickname(QJsonValue::Undefined);
  // Kept so that the date can be put back once its unset form has been seen.
  const QJsonValue start = KRUserInfo::shareInfo()->lover()->fell_in_love_date();
  KRUserInfo::shareInfo()->lover()->setFell_in_love_date(QJsonValue::Undefined);
  page_->refreshView();
  EXPECT_EQ(at(1, 1)->detailTextLabel()->text(), QStringLiteral("未填写"));
  EXPECT_EQ(at(0, 0)->detailTextLabel()->text(), QStringLiteral("未填写"));
  KRUserInfo::shareInfo()->lover()->setFell_in_love_date(start);
  page_->refreshView();
  EXPECT_EQ(at(1, 0)->accessoryView(), page_->headView());
  EXPECT_EQ(at(2, 0)->accessoryView(), page_->headViewOther());
  EXPECT_EQ(page_->headView()->frame().size, ui::Size(40, 40));

  const auto editor = openEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->textView()->text().isEmpty());
  EXPECT_EQ(editor->maxLength(), 6);
  EXPECT_EQ(editor->placeholder(), QStringLiteral("我的昵称\n(6个字以内)"));
  typeAndFinish(QStringLiteral("阿明"));
  // The account changes only after the write has been answered, so this wait marks the end of the
  // save. The short settle after it lets the row reload.
  ASSERT_TRUE(waitUntil([&] { return KRUserInfo::shareInfo()->me()->nickname().toString() == QStringLiteral("阿明"); }));
  settle(0.2);
  EXPECT_EQ(at(1, 1)->detailTextLabel()->text(), QStringLiteral("阿明"));
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_person_click_nickname|success")));
  EXPECT_GE(heardCount(kKRRefreshFeedNotification), 1);
  // The nickname's refresh is the last notification heard; the count is only a lower bound, as the
  // save may post more than one.
  EXPECT_EQ(heard_.back().type, 9);

  const Shot shot = shoot(QStringLiteral("profile.png"));
  ASSERT_FALSE(shot.image.isNull());
  EXPECT_TRUE(near(shot.at(at(1, 1), 150, 4), QColor(Qt::white)));
  // Both head images are still in their rows after the reload (a cell reused for another row keeps nothing
  // of them), and mine shows its picture, not the row's white.
  EXPECT_EQ(page_->headView()->superview(), at(1, 0));
  EXPECT_EQ(page_->headViewOther()->superview(), at(2, 0));
  const auto head = page_->headView();
  // The middle of the 40 by 40 view. White here would mean that the row shows through an empty
  // image view.
  const QColor centre = shot.at(head, 20, 20);
  EXPECT_FALSE(near(centre, QColor(Qt::white), 30)) << centre.name().toStdString();
}

// Goes through three edits of her nickname: one without a change, one accepted and one refused by
// the service.
TEST_F(OurInformationTest, ThePartnersNicknameGoesToThePartnersRecordAndARefusalKeepsTheOld) {
  // The service and the account must hold the same nickname before the edit. The editor compares
  // against a fresh profile, and a difference would be taken for a newer change by her and raise
  // the alert.
  ASSERT_NO_FATAL_FAILURE(putAsHer(QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId),
                                   {{"id", QString::number(couple_.femaleId)}, {"nickname", "小暖"}}));
  standin_->service().clearCalls();
  KRUserInfo::shareInfo()->other()->setNickname(QStringLiteral("小暖"));
  page_->refreshView();
  auto editor = openEditor(2, 1);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("小暖"));
  // Finishing without a change sends nothing.
  ASSERT_TRUE(keys().pressReturn());
  settle();
  EXPECT_TRUE(userPuts().empty());

  editor = openEditor(2, 1);
  // Removes the two characters of the old nickname, so the new one replaces it instead of being
  // added to it.
  ASSERT_TRUE(keys().backspace(2));
  typeAndFinish(QStringLiteral("暖暖"));
  ASSERT_TRUE(waitUntil([&] { return !userPuts().empty(); }));
  // The write goes to her id, although it is made with this user's account.
  EXPECT_EQ(userPuts().front().path, QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId));
  ASSERT_TRUE(waitUntil([&] { return KRUserInfo::shareInfo()->other()->nickname().toString() == QStringLiteral("暖暖"); }));
  // The editor leaves once the profile read before the write has answered.
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == page_; }));
  settle();

  // Her record refuses; the profile read before the write still answers.
  standin_->service().injectFault(
      standin::Fault::httpStatus(QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId), 500, 500));
  openEditor(2, 1);
  ASSERT_TRUE(keys().backspace(2));
  typeAndFinish(QStringLiteral("坏名"));
  ASSERT_TRUE(waitUntil([&] { return pageEvents().contains(QStringLiteral("4_person_click_nickname|failed")); }));
  settle(0.2);
  // A refusal leaves both the account and the row on the last accepted nickname, 暖暖.
  EXPECT_EQ(KRUserInfo::shareInfo()->other()->nickname().toString(), QStringLiteral("暖暖"));
  EXPECT_EQ(at(2, 1)->detailTextLabel()->text(), QStringLiteral("暖暖"));
}

// Each editor of 我们的信息 was opened before she saved the same item on her phone. Its Return reads the profile
// first: her newer words are shown and stay on the service, his text stays in the editor, and his words are
// written only when he confirms with "仍然保存".
TEST_F(OurInformationTest, AnEditorLeftOpenNeverWritesOverThePartnersNewerWords) {
  // One editor, the opening words of its alert, a way for her to save the same item, and a way to
  // read back what the service holds.
  struct Case {
    const char* name;
    int section;
    int row;
    QString word;
    // Her save on her own phone, and what the service then holds.
    std::function<void(const QString&)> sheSaves;
    std::function<QString()> held;
  };
  const auto herCall = [this](const QString& path, const QJsonObject& body) { putAsHer(path, body); };
  // Reads the profile from the service itself, not from the app's account. Without a connection it
  // returns an empty object, so the comparison fails instead of the code reading a reply that is
  // not there.
  const auto profile = [this] {
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    httplib::Client client("127.0.0.1", standin_->service().port());
    const auto reply = client.Get(QStringLiteral("/api/v2/user/%1/profile/?udid=partner&access_token=%2")
                                      .arg(couple_.femaleId)
                                      .arg(tokens.accessToken)
                                      .toStdString());
    return reply ? QJsonDocument::fromJson(QByteArray::fromStdString(reply->body)).object().value("data").toObject()
                 : QJsonObject();
  };
  const auto nickname = [profile](const char* who) {
    return profile().value("user").toObject().value(QLatin1String(who)).toObject().value("nickname").toString();
  };
  const auto nicknameCall = [herCall](qint64 id) {
    // Captured by value because the returned function outlives the id it was made with.
    return [herCall, id](const QString& text) {
      herCall(QStringLiteral("/api/v2/user/%1/").arg(id), {{"id", QString::number(id)}, {"nickname", text}});
    };
  };
  const Case cases[] = {
      {"my nickname", 1, 1, QStringLiteral("Ta 刚刚修改过我的昵称"), nicknameCall(couple_.maleId),
       [nickname] { return nickname("male"); }},
      {"her nickname", 2, 1, QStringLiteral("Ta 刚刚修改过另一半的昵称"), nicknameCall(couple_.femaleId),
       [nickname] { return nickname("female"); }},
      {"the declaration", 3, 0, QStringLiteral("Ta 刚刚修改过恋爱宣言"),
       [this](const QString& text) { putDeclarationAsHer(text); },
       [profile] {
         // lover_settings is a string of JSON inside the profile and has to be parsed once more.
         return QJsonDocument::fromJson(profile().value("lover_settings").toString().toUtf8())
             .object()
             .value("declaration")
             .toString();
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto editor = openEditor(c.section, c.row);
    ASSERT_NE(editor, nullptr);
    // Adds one character to whatever the editor shows, so his text differs from the old words and
    // from hers. The next line keeps the full result for comparison.
    ASSERT_TRUE(keys().type(QStringLiteral("他")));
    const QString his = editor->textView()->text();
    c.sheSaves(QStringLiteral("她写的"));
    // Her own save on a nickname is also a user PUT; cleared here, it is not mistaken for one sent
    // by the editor.
    standin_->service().clearCalls();

    ASSERT_TRUE(keys().pressReturn());
    ASSERT_TRUE(waitUntil([] { return !ui::AlertView::visibleAlerts().empty(); }));
    const QString word = ui::AlertView::visibleAlerts().back()->message();
    EXPECT_TRUE(word.startsWith(c.word)) << word.toStdString();
    EXPECT_TRUE(word.contains(QStringLiteral("她写的"))) << word.toStdString();
    // Gives a wrong write or an early return to the page time to happen before the checks that
    // neither did.
    settle(0.3);
    EXPECT_EQ(top<KRChangeItemViewController>(), editor);
    EXPECT_EQ(editor->textView()->text(), his);
    EXPECT_TRUE(userPuts().empty());
    // Decides the matter for the declaration too, whose write would not be listed by userPuts.
    EXPECT_EQ(c.held(), QStringLiteral("她写的"));

    ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("仍然保存")));
    ASSERT_TRUE(waitUntil([&] { return c.held() == his; }));
    // The editor must be gone before the next case opens another from the same page.
    ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == page_; }));
    settle();
  }
}

TEST_F(OurInformationTest, TheDeclarationGrowsItsRowAndGoesToTheCoupleSettings) {
  // Empties the declaration on both sides, the service and the account, so that the editor's fresh
  // read finds no difference and raises no alert.
  ASSERT_NO_FATAL_FAILURE(putDeclarationAsHer(QString()));
  KRUserInfo::shareInfo()->setDeclaration(QString());
  page_->refreshView();
  auto& table = *page_->tableView();
  EXPECT_EQ(page_->heightForRowAtIndexPath(table, ui::IndexPath(0, 3)), 44.0);
  const auto editor = openEditor(3, 0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->maxLength(), 30);
  EXPECT_EQ(editor->placeholder(), QStringLiteral("赶紧补充你们的恋爱宣言吧~(30字以内)"));
  // 27 characters, within the limit of 30 yet too long for one line, which is what makes the row
  // grow beyond 44.
  const QString words = QStringLiteral("一起看遍世间所有的日出和日落，一起走过春夏秋冬的每一天");
  typeAndFinish(words);
  ASSERT_TRUE(waitUntil([&] { return KRUserInfo::shareInfo()->declaration() == words; }));
  ASSERT_TRUE(waitUntil([&] { return nav_->topViewController() == page_; }));
  settle();
  EXPECT_EQ(at(3, 0)->detailTextLabel()->text(), words);
  page_->refreshView();
  EXPECT_GT(*page_->heightForRowAtIndexPath(table, ui::IndexPath(0, 3)), 44.0);
  EXPECT_TRUE(waitUntil([&] {
    // The words must go out in a settings upload of the couple, not in either person's record.
    for (const auto& c : standin_->service().calls()) {
      if (c.method == QLatin1String("PUT") && c.path.contains(QStringLiteral("/lover/")) &&
          c.body.value(QStringLiteral("settings")).toString().contains(words)) {
        return true;
      }
    }
    return false;
  }));
}

// The new picture is shown before its upload has finished. If the upload fails the page puts the
// earlier one back; if it succeeds the record is written and the picture stays.
TEST_F(OurInformationTest, AHeadImageIsUploadedAndAFailureShowsTheEarlierOne) {
  const auto earlier = ui::Image::imageWithColor(ui::Color::white(), ui::Size(40, 40));
  // Placed by hand so that there is a known object to return to. The images are compared by
  // identity, not by content.
  page_->headViewOther()->setImage(earlier);
  const auto picked = ui::Image::imageWithColor(ui::Color::fromRGBA255(200, 40, 40), ui::Size(600, 600));
  store_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 500));
  // With false the image is meant for the partner's row, as the view and the record checked below
  // show.
  page_->updateHeadView(picked, false);
  EXPECT_NE(page_->headViewOther()->image(), earlier);
  ASSERT_TRUE(waitUntil([&] { return page_->headViewOther()->image() == earlier; }));
  // The record is written only after the upload has succeeded, so a refused upload leaves no PUT
  // behind.
  EXPECT_TRUE(userPuts().empty());

  page_->updateHeadView(picked, false);
  const auto shown = page_->headViewOther()->image();
  // The 600 by 600 picture is reduced to 300 by 300 before it is shown, and the same width is
  // reported to the service as the text "300".
  EXPECT_EQ(shown->size(), ui::Size(300, 300));
  ASSERT_TRUE(waitUntil([&] {
    const auto avatar = KRUserInfo::shareInfo()->other()->avatar();
    return avatar && avatar->path().isString();
  }));
  const auto puts = userPuts();
  // One write for the second attempt; the failed first one has not been repeated.
  ASSERT_EQ(puts.size(), 1u);
  EXPECT_EQ(puts.front().path, QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId));
  EXPECT_EQ(puts.front().body.value(QStringLiteral("avatar_width")).toString(), QStringLiteral("300"));
  const QString key = puts.front().body.value(QStringLiteral("avatar_path")).toString();
  EXPECT_TRUE(store_->hasObject(standin::CloudStore::kNoteBucket, key));
  // Still the very image shown at the start: the finished upload does not swap it for a downloaded
  // copy.
  EXPECT_EQ(page_->headViewOther()->image(), shown);
}

// The two birthday rows lead to the same kind of screen, so the title tells whose birthday is
// being set.
TEST_F(OurInformationTest, BirthdayRowsOpenTheBirthdayScreenOfTheirPerson) {
  const std::vector<std::pair<int, QString>> rows{{1, QStringLiteral("设置我的生日")}, {2, QStringLiteral("设置对方生日")}};
  for (const auto& [section, title] : rows) {
    tapCell(at(section, 2));
    const auto birthday = top<KRBirthdayViewController>();
    ASSERT_NE(birthday, nullptr) << section;
    EXPECT_EQ(birthday->title(), title);
    nav_->popViewControllerAnimated(false);
    settle();
    EXPECT_EQ(nav_->topViewController(), page_);
  }
}

// Follows a head image the whole way: sheet, camera, result screen, the partner's row and finally
// the service.
TEST_F(OurInformationTest, TheCameraTakesASquareHeadImageForThePartner) {
  // Done at the start as well as at the end, since a failed ASSERT in another camera test returns
  // before its last line.
  KRCameraDevice::resetForTests();
  // A picture of 4 to 3, so a square result can come only from cropping. Its single green colour
  // makes it recognisable afterwards.
  QImage scene(400, 300, QImage::Format_RGB32);
  scene.fill(QColor(30, 160, 40));
  KRCameraDevice::setPicture(scene);

  tapCell(at(2, 0));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("拍摄照片")));
  settle(0.1);
  EXPECT_EQ(page_->presentedViewController(), nullptr);  // the camera follows the sheet after 0.3 s
  settle(0.5);
  const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(page_->presentedViewController());
  ASSERT_NE(presented, nullptr);
  EXPECT_TRUE(presented->isNavigationBarHidden());
  const auto container = std::dynamic_pointer_cast<KRCameraContainerViewController>(presented->viewControllers().front());
  ASSERT_NE(container, nullptr);
  const auto camera = container->cameraViewController();
  ASSERT_NE(camera, nullptr);
  EXPECT_TRUE(camera->forceQuadCrop());
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_person_click_head|camera")));

  settle(1.0);  // the camera's start pulses end first
  driver().tap(camera->cameraView()->triggerButton());
  std::shared_ptr<KRCameraSegueViewController> result;
  // Taking the picture pushes the result screen onto the camera's own navigation controller, so
  // that stack is watched and not the page's.
  ASSERT_TRUE(runUntil([&] {
    result = std::dynamic_pointer_cast<KRCameraSegueViewController>(presented->topViewController());
    return result != nullptr;
  }, 30));
  settle(1.0);
  // The screen can be up before its picture is final; the longer side reaching 1024 marks the
  // picture as ready to use.
  ASSERT_TRUE(runUntil([&] {
    const auto image = result->imageView()->image();
    return image && std::max(image->size().width, image->size().height) == 1024;
  }, 30));
  settle();
  driver().tap(result->useButton());
  ASSERT_TRUE(runUntil([&] {
    const auto head = page_->headViewOther()->image();
    return head && head->size() == ui::Size(300, 300);
  }, 30));
  settle();
  EXPECT_EQ(page_->presentedViewController(), nullptr);
  const auto shown = page_->headViewOther()->image();
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->size(), ui::Size(300, 300));
  // The scene has a green of 160. Asking only for more than 120 leaves room for the changes that
  // processing makes to colours.
  const QColor centre = shown->cgImage().pixelColor(shown->cgImage().width() / 2, shown->cgImage().height() / 2);
  EXPECT_GT(centre.green(), 120) << centre.name().toStdString();
  ASSERT_TRUE(runUntil([&] { return !userPuts().empty(); }, 30));
  EXPECT_EQ(userPuts().front().path, QStringLiteral("/api/v2/user/%1/").arg(couple_.femaleId));
  KRCameraDevice::resetForTests();
}

// The partner changes a birthday and the declaration while the page lies under the camera; the profile's
// refresh brings them into the account, and the page uncovered shows them, its editor starting from the new words.
TEST_F(OurInformationTest, ThePartnersChangesShowWhenThePageIsUncovered) {
  KRCameraDevice::resetForTests();
  auto& db = standin_->database();
  // Changed directly in the service's database, so the phone knows nothing of it until the profile
  // is fetched.
  db.change("UPDATE users SET birthday = '1995-03-08' WHERE id = ?", {couple_.femaleId});
  db.change("UPDATE lovers SET settings = ? WHERE id = ?",
            {QStringLiteral(R"({"declaration":"从前的话"})"), couple_.loversId});
  KRUserInfo_Refresh::refreshInfoFromNetWork();
  // The declaration serves as the sign that the refresh has arrived; the birthday came with the
  // same profile.
  ASSERT_TRUE(waitUntil([] { return KRUserInfo::shareInfo()->declaration() == QStringLiteral("从前的话"); }));
  page_->refreshView();
  ASSERT_EQ(at(2, 2)->detailTextLabel()->text(), QStringLiteral("1995-03-08"));

  // Opened from the user's own head row this time; the camera is needed only to cover the page.
  tapCell(at(1, 0));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("拍摄照片")));
  settle(1.5);
  const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(page_->presentedViewController());
  ASSERT_NE(presented, nullptr);
  const auto container =
      std::dynamic_pointer_cast<KRCameraContainerViewController>(presented->viewControllers().front());
  ASSERT_NE(container, nullptr);

  db.change("UPDATE users SET birthday = '1995-10-01' WHERE id = ?", {couple_.femaleId});
  db.change("UPDATE lovers SET settings = ? WHERE id = ?",
            {QStringLiteral(R"({"declaration":"如今的话"})"), couple_.loversId});
  KRUserInfo_Refresh::refreshInfoFromNetWork();
  // The account has the new words while the camera is still up, so what is tested next is the page
  // and not the refresh.
  ASSERT_TRUE(waitUntil([] { return KRUserInfo::shareInfo()->declaration() == QStringLiteral("如今的话"); }));

  driver().tap(container->cameraViewController()->cameraView()->closeButton());
  settle();
  ASSERT_EQ(page_->presentedViewController(), nullptr);
  // No refreshView is called after the camera closes. The page has to update its rows by itself
  // when it is uncovered.
  EXPECT_EQ(at(2, 2)->detailTextLabel()->text(), QStringLiteral("1995-10-01"));
  EXPECT_EQ(at(3, 0)->detailTextLabel()->text(), QStringLiteral("如今的话"));
  const auto editor = openEditor(3, 0);
  ASSERT_NE(editor, nullptr);
  EXPECT_EQ(editor->textView()->text(), QStringLiteral("如今的话"));
  KRCameraDevice::resetForTests();
}

// A tap that catches the page while it springs back from a pull past its top stops it there; the page then goes
// back to its place, however long the sheet that tap opened stays: no empty band is left under the bar.
TEST_F(OurInformationTest, ATapDuringTheBounceBackLeavesNoBandUnderTheBar) {
  const double normal = firstRowTop();
  // Makes sure that the row was really measured, as -1 stands for a row without a cell, and that
  // it lies below the bar.
  ASSERT_GT(normal, 60);
  // Pulls the page 470 points down, far past its top, so that it has to spring back once the
  // finger lifts.
  driver().pan({187, 150}, {187, 620}, 0.3, 12);
  // Lets only a small part of the bounce run. settle would let it finish, and the tap would then
  // find a page at rest.
  advance(0.03);
  // Confirms that the page is still at least 50 points out of place; otherwise the tap would catch
  // nothing and the test would prove nothing.
  ASSERT_GT(firstRowTop(), normal + 50) << "still pulled down when the finger comes";
  driver().tap(at(2, 0));  // 另一半的头像
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  settle();
  // Half a point of tolerance allows for rounding at the end of the movement.
  EXPECT_NEAR(firstRowTop(), normal, 0.5);
  // The geometry can be right while the drawing is stale, so the pixels are checked as well.
  expectFirstRowDrawnAt(normal);
}

// The keyboard shown on a page this one opened and gone with it, then the head-image sheet, the camera and its
// crop screen over the page and back: the rows stand where they stood.
TEST_F(OurInformationTest, TheKeyboardAndTheCameraComeAndGoWithoutMovingTheRows) {
  KRCameraDevice::resetForTests();
  QImage scene(400, 300, QImage::Format_RGB32);
  scene.fill(QColor(30, 160, 40));
  KRCameraDevice::setPicture(scene);
  // Measured before anything covers the page; both later comparisons refer to this position.
  const double normal = firstRowTop();

  const auto editor = openEditor(1, 1);
  ASSERT_NE(editor, nullptr);
  settle();
  // The keyboard must really have appeared, or its leaving could not have moved anything.
  ASSERT_TRUE(ui::Keyboard::shared().isVisible());
  driver().tapAt({22, 42});  // back
  settle();
  ASSERT_EQ(nav_->topViewController(), page_);
  EXPECT_FALSE(ui::Keyboard::shared().isVisible());
  // First checkpoint, for the keyboard alone, so a failure further down points to the camera.
  EXPECT_NEAR(firstRowTop(), normal, 0.5);

  tapCell(at(2, 0));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("拍摄照片")));
  settle(1.5);
  const auto presented = std::dynamic_pointer_cast<ui::NavigationController>(page_->presentedViewController());
  ASSERT_NE(presented, nullptr);
  const auto container = std::dynamic_pointer_cast<KRCameraContainerViewController>(presented->viewControllers().front());
  ASSERT_NE(container, nullptr);
  const auto camera = container->cameraViewController();
  driver().tap(camera->cameraView()->triggerButton());
  std::shared_ptr<KRCameraSegueViewController> crop;
  // Only the crop screen's arrival matters here; the picture is thrown away with the retake.
  ASSERT_TRUE(runUntil([&] {
    crop = std::dynamic_pointer_cast<KRCameraSegueViewController>(presented->topViewController());
    return crop != nullptr;
  }, 30));
  settle(1.0);
  driver().tap(crop->retakeButton());  // 重拍: back to the camera
  settle();
  // Closing after the retake ends the camera without a picture, so a head image cannot be the
  // cause of any movement.
  driver().tap(camera->cameraView()->closeButton());
  settle();
  EXPECT_EQ(page_->presentedViewController(), nullptr);
  EXPECT_NEAR(firstRowTop(), normal, 0.5);
  expectFirstRowDrawnAt(normal);
  // The camera's picture is shared state and must not remain for other tests.
  KRCameraDevice::resetForTests();
}

}  // namespace
