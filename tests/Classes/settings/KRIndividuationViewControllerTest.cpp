/*
 * Exercises the personalisation page: the lock, the quote and sound switches, and the two rows
 * that clear local data. A flipped switch changes the account on the device and then uploads the
 * user settings, so tests check the local value at once and wait for the upload. Setting or
 * removing the lock passes through the passcode screen, and the stored code decides where the
 * switch ends up. Clearing the cache moves files out of the swept folders first and deletes them
 * in the background, which is why the two are checked separately.
 */
#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/settings/KRCacheSweeper.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/shell/services/Tools.h"
#include "Classes/shell/widgets/KRTableViewCellFooter.h"
#include "Classes/shell/widgets/KRTableViewCellSwitch.h"

#include "Platform/Foundation/Sandbox.h"
#include "Platform/Net/ImageCache.h"
#include "Platform/UI/Controls/Switch.h"
#include "Platform/UI/Views/Label.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

namespace {

// Registered during static initialisation and owned by googletest from then on.
const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

// Starts every test on the page with a known state: no lock, quote and sound on, and an empty list
// of recorded calls.
class PersonalisationTest : public SettingsPages {
 protected:
  // The account is set before the page opens, so the switches are built from these values. The
  // calls are cleared last, so an upload found later belongs to the test itself. A failed ASSERT
  // here makes googletest skip the test body.
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    KRUserInfo::shareInfo()->setPasscode(QString());
    KRUserInfo::shareInfo()->setQuoteEnable(true);
    KRUserInfo::shareInfo()->setSoundEffectEnable(true);
    openTab();
    tapSettingsRow(0, 2);
    page_ = top<KRIndividuationViewController>();
    ASSERT_NE(page_, nullptr);
    standin_->service().clearCalls();
  }
  // Null when the row has no cell or its cell is of another kind; flip turns that into a failure.
  [[nodiscard]] std::shared_ptr<KRTableViewCellSwitch> switchRow(int section, int row) const {
    return std::dynamic_pointer_cast<KRTableViewCellSwitch>(rowOf(*page_->tableView(), section, row));
  }
  // Taps the switch as a finger would, so a switch that is refusing touches stays as it is. The
  // ASSERT leaves only this helper, and the calling test carries on.
  void flip(int section, int row) {
    const auto c = switchRow(section, row);
    ASSERT_NE(c, nullptr);
    driver().tap(c->internalSwitch());
  }
  // The user settings the couple service last received.
  [[nodiscard]] std::optional<QJsonObject> uploadedSettings() const {
    // Stays empty until an upload is seen, which tells "nothing sent yet" apart from "sent without
    // this key".
    std::optional<QJsonObject> last;
    for (const auto& c : standin_->service().calls()) {
      // Both path conditions are needed: the ending picks settings, and "/user/" leaves out the
      // couple's settings, which go under "/lover/".
      if (c.method == QLatin1String("PUT") && c.path.endsWith(QStringLiteral("/settings/")) &&
          c.path.contains(QStringLiteral("/user/"))) {
        // The settings travel as JSON text inside the JSON body, hence the second parse. A later
        // call replaces an earlier one, so the last upload wins.
        last = QJsonDocument::fromJson(c.body.value(QStringLiteral("settings")).toString().toUtf8()).object();
      }
    }
    return last;
  }
  // Looks at the latest upload on every poll. A key that is not there reads as an empty string, so
  // waiting for an empty value accepts an absent key as well.
  bool waitForUpload(const QString& key, const QString& value) {
    return waitUntil([&] {
      const auto s = uploadedSettings();
      return s && s->value(key).toString() == value;
    });
  }
  [[nodiscard]] std::shared_ptr<KRPasscodeViewController> passcodeScreen() const {
    return top<KRPasscodeViewController>();
  }
  // Needs the passcode screen on top with its field focused. The wait afterwards gives the screen
  // time to move to its next stage or to close before the next code is typed.
  void enter(const QString& digits) {
    const auto screen = passcodeScreen();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->entryField()->isFirstResponder());
    ASSERT_TRUE(keys().type(digits));
    settle(0.5);
  }
  // Creates the parent folders as well and writes exactly the given number of bytes, as the sweep
  // test adds these sizes up. The path comes back normalised, ready to be named in a draft.
  QString file(const QString& path, int bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(bytes, 'x'));
    return QDir::cleanPath(path);
  }

  std::shared_ptr<KRIndividuationViewController> page_;
};

TEST_F(PersonalisationTest, RowsSwitchesAndTheLockNote) {
  EXPECT_EQ(page_->title(), QStringLiteral("个性化"));
  auto& table = *page_->tableView();
  const QList<QStringList> titles{{QStringLiteral("密码保护")},
                                  {QStringLiteral("每日一句"), QStringLiteral("音效")},
                                  {QStringLiteral("清除本地缓存"), QStringLiteral("清除本地聊天记录")}};
  ASSERT_EQ(page_->numberOfSectionsInTableView(table), 3);
  for (int s = 0; s < 3; ++s) {
    ASSERT_EQ(page_->numberOfRowsInSection(table, s), titles[s].size());
    for (int r = 0; r < titles[s].size(); ++r) {
      const auto c = switchRow(s, r);
      ASSERT_NE(c, nullptr);
      EXPECT_EQ(c->textLabel()->text(), titles[s][r]);
      // The last section holds actions, so its cells are of the same type but keep their switch
      // hidden.
      EXPECT_EQ(c->internalSwitch()->isHidden(), s == 2) << s << r;
    }
  }
  EXPECT_FALSE(switchRow(0, 0)->internalSwitch()->isOn());
  EXPECT_TRUE(switchRow(1, 0)->internalSwitch()->isOn());
  // Both tags fit (section + 1) * 100 + row: section 0, row 0 gives 100, and section 1, row 1
  // gives 201.
  EXPECT_EQ(switchRow(0, 0)->internalSwitch()->tag(), 100);
  EXPECT_EQ(switchRow(1, 1)->internalSwitch()->tag(), 201);
  EXPECT_EQ(page_->heightForFooterInSection(table, 0), 40.0);
  EXPECT_EQ(page_->heightForFooterInSection(table, 2), 10.0);
  const auto footer = std::dynamic_pointer_cast<KRTableViewCellFooter>(page_->viewForFooterInSection(table, 0));
  ASSERT_NE(footer, nullptr);
  EXPECT_EQ(footer->textLabel()->text(), KRIndividuationViewController::kLockNote);

  const Shot shot = shoot(QStringLiteral("personalisation.png"));
  ASSERT_FALSE(shot.image.isNull());
  const auto quote = switchRow(1, 0);
  EXPECT_TRUE(near(shot.at(quote, 120, 4), QColor(Qt::white)));
  // An "on" switch shows its tint, an "off" one its white knob track.
  const auto on = quote->internalSwitch();
  // Taken 8 points in from the left, clear of the knob, which sits at the right while the switch
  // is on. The wide tolerance of 60 demands a colour well away from white.
  const QColor tint = shot.at(on, 8, on->bounds().height() / 2);
  EXPECT_FALSE(near(tint, QColor(Qt::white), 60));
}

// Only the quote concerns the feed: its switch posts one refresh, the sound switch none.
TEST_F(PersonalisationTest, QuoteAndSoundSwitchesWriteTheDeviceAndTheCloud) {
  // Counted from here because notifications heard before the flip are still in the list.
  const int before = heardCount(kKRRefreshFeedNotification);
  flip(1, 0);
  EXPECT_FALSE(KRUserInfo::shareInfo()->quoteEnable());
  EXPECT_TRUE(waitForUpload(QStringLiteral("show_quote"), QStringLiteral("0")));
  ASSERT_EQ(heardCount(kKRRefreshFeedNotification), before + 1);
  EXPECT_EQ(heard_.back().operation, 4);
  EXPECT_EQ(heard_.back().type, 8);

  flip(1, 1);
  EXPECT_FALSE(KRUserInfo::shareInfo()->soundEffectEnable());
  EXPECT_TRUE(waitForUpload(QStringLiteral("sound_effect"), QStringLiteral("0")));
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), before + 1);
  // The upload for the sound still carries the quote's value, so changing one setting does not
  // drop the one changed before it.
  EXPECT_EQ(uploadedSettings()->value(QStringLiteral("show_quote")).toString(), QStringLiteral("0"));
  EXPECT_EQ(pageEvents().filter(QStringLiteral("4_settings_individuation_")),
            (QStringList{QStringLiteral("4_settings_individuation_click_motto|"),
                         QStringLiteral("4_settings_individuation_click_sound_effect|")}));
}

// Walks the lock through its whole life: a failed confirmation, a successful one, a wrong code on
// the way out and then the right one.
TEST_F(PersonalisationTest, TheLockIsSetTwiceAlikeAndSwitchedOffWithTheStoredCode) {
  flip(0, 0);
  // The switch takes no second change for a second.
  EXPECT_FALSE(switchRow(0, 0)->internalSwitch()->isUserInteractionEnabled());
  settle(1.1);
  EXPECT_TRUE(switchRow(0, 0)->internalSwitch()->isUserInteractionEnabled());
  ASSERT_NE(passcodeScreen(), nullptr);
  EXPECT_EQ(passcodeScreen()->action(), KRPasscodeActionSet);
  enter(QStringLiteral("1234"));
  // A confirmation that differs starts over.
  enter(QStringLiteral("9999"));
  // After 1234 and then 9999 the screen stays and nothing is stored. The first code is forgotten
  // too, so 4321 has to be entered twice below.
  ASSERT_NE(passcodeScreen(), nullptr);
  EXPECT_TRUE(KRUserInfo::shareInfo()->passcode().isEmpty());
  enter(QStringLiteral("4321"));
  enter(QStringLiteral("4321"));
  EXPECT_EQ(nav_->topViewController(), page_);
  EXPECT_EQ(KRUserInfo::shareInfo()->passcode(), QStringLiteral("4321"));
  EXPECT_TRUE(KRUserInfo::shareInfo()->shouldBeLocked());
  EXPECT_TRUE(switchRow(0, 0)->internalSwitch()->isOn());
  EXPECT_TRUE(waitForUpload(QStringLiteral("passcode"), QStringLiteral("4321")));

  // Off: the stored code must be entered; a wrong one changes nothing.
  settle(1.1);
  flip(0, 0);
  settle(0.5);
  ASSERT_NE(passcodeScreen(), nullptr);
  // For switching off, the screen is handed the stored code to compare the entry with.
  EXPECT_EQ(passcodeScreen()->passcode(), QStringLiteral("4321"));
  enter(QStringLiteral("0000"));
  EXPECT_EQ(KRUserInfo::shareInfo()->passcode(), QStringLiteral("4321"));
  enter(QStringLiteral("4321"));
  EXPECT_EQ(nav_->topViewController(), page_);
  EXPECT_TRUE(KRUserInfo::shareInfo()->passcode().isEmpty());
  EXPECT_FALSE(switchRow(0, 0)->internalSwitch()->isOn());
  EXPECT_TRUE(waitForUpload(QStringLiteral("passcode"), QString()));
  // One event in all: setting the lock is reported, switching it off adds nothing.
  EXPECT_EQ(pageEvents().filter(QStringLiteral("4_settings_click_protect")),
            QStringList{QStringLiteral("4_settings_click_protect|set")});
}

// The switch turns on as soon as it is tapped, before any code exists. Going back without a code
// must return it to off, or it would claim a lock that is not set.
TEST_F(PersonalisationTest, LeavingThePasscodeScreenPutsTheSwitchBack) {
  flip(0, 0);
  settle(0.5);
  ASSERT_NE(passcodeScreen(), nullptr);
  EXPECT_TRUE(switchRow(0, 0)->internalSwitch()->isOn());
  nav_->popViewControllerAnimated(true);
  settle();
  EXPECT_EQ(nav_->topViewController(), page_);
  EXPECT_FALSE(switchRow(0, 0)->internalSwitch()->isOn());
  EXPECT_TRUE(KRUserInfo::shareInfo()->passcode().isEmpty());
}

// The sweep keeps a file when a draft refers to it by its local path, wherever it lies in the two
// swept folders. Everything else in them goes, as does the image cache on disk, while the database
// rows stay.
TEST_F(PersonalisationTest, ClearingTheCacheSparesWhatDraftsNameAndEmptiesTheRest) {
  const QString tmp = fnd::Sandbox::temporaryPath();
  const QString resources = Tools::resourcePath();
  const QString kept = file(tmp + QStringLiteral("/draft/picture.jpg"), 3000);
  const QString keptVoice = file(resources + QStringLiteral("/voice.m4a"), 500);
  const QString gone = file(tmp + QStringLiteral("/draft/other.jpg"), 7000);
  file(tmp + QStringLiteral("/converted.m4a"), 1000);
  file(resources + QStringLiteral("/cached/head.png"), 2000);
  auto draft = std::make_shared<KRDraft>();
  draft->setId(1);
  draft->setType(2);
  // One file is named in the image array and one in the audio object, so both shapes of reference
  // have to be honoured.
  draft->setResource(QString::fromUtf8(
      QJsonDocument(QJsonObject{{"image", QJsonArray{QJsonObject{{"localPath", kept}}}},
                                {"audio", QJsonObject{{"localPath", keptVoice}}}})
          .toJson(QJsonDocument::Compact)));
  ASSERT_TRUE(engine()->insertModel(draft));
  auto message = std::make_shared<KRMessage>();
  message->setId(7);
  ASSERT_TRUE(engine()->insertModel(message));
  const auto cached = ui::Image::imageWithColor(ui::Color::red(), ui::Size(4, 4));
  net::ImageCache::sharedImageCache()->storeImage(cached, std::nullopt, QStringLiteral("http://pics.test/a.jpg"));

  // 13500 bytes in all. The exact sum also shows that the folders held nothing before, which the
  // totals further down rely on.
  EXPECT_EQ(KRCacheSweeper::sizeOfFolders(KRCacheSweeper::sweptFolders()), 3000 + 500 + 7000 + 1000 + 2000);
  tapCell(rowOf(*page_->tableView(), 2, 0));
  ASSERT_TRUE(waitUntil([this] { return toastTexts().contains(QStringLiteral("清理成功")); }));
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("清理中...")));

  EXPECT_TRUE(QFile::exists(kept));
  EXPECT_TRUE(QFile::exists(keptVoice));
  EXPECT_FALSE(QFile::exists(gone));
  // Just the picture and the voice named by the draft are left: 3500 bytes.
  EXPECT_EQ(KRCacheSweeper::sizeOfFolders(KRCacheSweeper::sweptFolders()), 3000 + 500);
  EXPECT_FALSE(net::ImageCache::sharedImageCache()->diskImageExistsWithKey(QStringLiteral("http://pics.test/a.jpg")));
  // The service hands each notice over once: the clear keeps them.
  EXPECT_EQ(engine()->selectCountModel<KRMessage>(), 1);
  EXPECT_EQ(draftCount(), 1);
  EXPECT_TRUE(pageEvents().contains(QStringLiteral("4_settings_individuation_clear_cache|")));
  // What left the folders is deleted in the background.
  EXPECT_TRUE(waitUntil([] { return !QDir(fnd::Sandbox::libraryPath() + QStringLiteral("/.swept")).exists(); }));

  // Empty folders and tables still end in success.
  KRToast::clearHistory();
  // With the draft gone nothing refers to the two files any more, so the second clear takes them
  // as well and the size falls to 0.
  engine()->deleteModel<KRDraft>();
  tapCell(rowOf(*page_->tableView(), 2, 0));
  ASSERT_TRUE(waitUntil([this] { return toastTexts().contains(QStringLiteral("清理成功")); }));
  EXPECT_EQ(KRCacheSweeper::sizeOfFolders(KRCacheSweeper::sweptFolders()), 0);
}

// Both folders are emptied back to back, each into a trash folder of its own that the background deletes; the
// deletions must not trip over each other, or part of the trash stays behind for good.
TEST_F(PersonalisationTest, TrashOfFoldersEmptiedTogetherIsDeletedWhole) {
  for (int round = 0; round < 5; ++round) {
    SCOPED_TRACE(round);
    for (const QString& folder : KRCacheSweeper::sweptFolders()) {
      for (int d = 0; d < 20; ++d) {
        // 20 folders of 20 one-byte files, 400 in each swept folder, give the background deletions
        // enough work to overlap.
        for (int f = 0; f < 20; ++f) file(QStringLiteral("%1/d%2/f%3").arg(folder).arg(d).arg(f), 1);
      }
    }
    // Both folders are filled before either is emptied, so the two calls follow each other
    // directly. The empty list spares no file.
    for (const QString& folder : KRCacheSweeper::sweptFolders()) KRCacheSweeper::emptyFolder(folder, {});
    // Holds as soon as the calls return, because the files have already been moved away, even if
    // their deletion is still running.
    EXPECT_EQ(KRCacheSweeper::sizeOfFolders(KRCacheSweeper::sweptFolders()), 0);
    // Every round waits for the trash folder itself to vanish, so the next one starts without
    // leftovers.
    ASSERT_TRUE(waitUntil([] { return !QDir(fnd::Sandbox::libraryPath() + QStringLiteral("/.swept")).exists(); }));
  }
}

// Runs the same row twice, first cancelling and then confirming, so the success toast can only
// come from the confirmed run.
TEST_F(PersonalisationTest, ClearingChatRecordsAsksFirst) {
  tapCell(rowOf(*page_->tableView(), 2, 1));
  ASSERT_NE(topAlert(), nullptr);
  EXPECT_EQ(topAlert()->message(), QStringLiteral("确定要删除本地聊天记录吗?"));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("取消")));
  settle();
  EXPECT_FALSE(toastShown(QStringLiteral("清理成功")));
  tapCell(rowOf(*page_->tableView(), 2, 1));
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  settle();
  EXPECT_TRUE(toastShown(QStringLiteral("清理成功")));
}

}  // namespace
