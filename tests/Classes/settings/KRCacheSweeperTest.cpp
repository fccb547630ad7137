#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/DB/KRStoreEngine.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/OMBird.h"
#include "Classes/community/messages/OMMessageDataSource.h"
#include "Classes/community/messages/OMNotificationCenterViewController.h"
#include "Classes/Model/community/OMRestSystemMessage.h"
#include "Classes/community/services/OMBird+Message.h"
#include "Classes/discover/KRSystemNoticeViewController.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/settings/KRCacheSweeper.h"
#include "Classes/settings/KRIndividuationViewController.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/SqliteDatabase.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Widgets/PullToRefreshView.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <tuple>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

// Several accounts have used this phone: each has its store in Documents, and their drafts share the media folder.
class CacheSweeperTest : public SettingsPages {
 protected:
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    openTab();
    tapSettingsRow(0, 2);
    page_ = top<KRIndividuationViewController>();
    ASSERT_NE(page_, nullptr);
  }

  static QString media(const QString& name) {
    const QString path = QDir(KRDraftMedia::folder()).filePath(name);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(100, 'x'));
    return path;
  }
  static QString draftNaming(const QString& path) {
    return QString::fromUtf8(QJsonDocument(QJsonArray{QJsonObject{{QStringLiteral("localPath"), path}}})
                                 .toJson(QJsonDocument::Compact));
  }
  // Another account's store, as that account left it, with one draft naming the file.
  static void otherStore(const QString& account, const QString& namedFile) {
    const QString path = QDir(fnd::Sandbox::documentsPath())
                             .filePath(fnd::Crypto::sha1Hex(account.toUtf8()));
    ASSERT_TRUE(fnd::FileManager::copyItem(KRStoreEngine::originDatabasePath(), path));
    fnd::SqliteDatabase db(path);
    ASSERT_TRUE(db.open());
    ASSERT_TRUE(db.executeUpdate(QStringLiteral("INSERT INTO `draft` (`id`, `resource_type`, `resource`) VALUES (?, ?, ?)"),
                                 {3, 2, draftNaming(namedFile)}));
  }
  void clearCache() {
    KRToast::clearHistory();
    tapCell(rowOf(*page_->tableView(), 2, 0));
    ASSERT_TRUE(waitUntil([this] { return toastTexts().contains(QStringLiteral("清理成功")); }));
  }

  std::shared_ptr<KRIndividuationViewController> page_;
};

TEST_F(CacheSweeperTest, ClearingTheCacheAndDeletingADraftSpareWhatAnyAccountsDraftsName) {
  const QString theirs = media(QStringLiteral("theirs.jpg"));
  const QString shared = media(QStringLiteral("shared.jpg"));
  const QString stray = media(QStringLiteral("stray.jpg"));
  otherStore(QStringLiteral("another account"), theirs);
  otherStore(QStringLiteral("a third account"), shared);
  auto mine = std::make_shared<KRDraft>();
  mine->setResource_type(2);
  mine->setResource(draftNaming(shared));
  ASSERT_TRUE(engine()->insertModel(mine));

  clearCache();
  EXPECT_TRUE(QFile::exists(theirs));
  EXPECT_TRUE(QFile::exists(shared));
  EXPECT_FALSE(QFile::exists(stray));

  // My draft goes; the other account's draft still names the picture they share.
  ASSERT_TRUE(engine()->deleteModel<KRDraft>());
  KRDraftMedia::removeUnreferenced({shared});
  EXPECT_TRUE(QFile::exists(shared));
}

// A store that cannot say what its drafts name keeps every draft file.
TEST_F(CacheSweeperTest, AnUnreadableStoreKeepsTheWholeMediaFolder) {
  const QString kept = media(QStringLiteral("unknown.jpg"));
  QFile junk(QDir(fnd::Sandbox::documentsPath()).filePath(fnd::Crypto::sha1Hex("junk")));
  ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
  junk.write("not a store at all, but named like one");
  junk.close();

  clearCache();
  EXPECT_TRUE(QFile::exists(kept));
  KRDraftMedia::removeUnreferenced({kept});
  EXPECT_TRUE(QFile::exists(kept));
}

// The services hand each notice over once: the clear leaves both notice tables as they were, and the notice
// centres list every notice with its read and appeal marks.
TEST_F(CacheSweeperTest, TheNoticesOfBothCentresWithTheirMarksOutliveTheClear) {
  constexpr qint64 t = 1700000000;
  const auto reply = [](int type, qint64 id) {
    return QJsonObject{{"msg_to_type", type},
                       {"create_timestamp", t + id},
                       {"is_read", 0},
                       {"owner_user_id", 5},
                       {"msg_to_user_id", 7},
                       {"msg_to_content", QJsonObject{{"id", id}, {"content", "我的芽"}, {"post_title", "树的标题"}}},
                       {"msg_content_detail", QJsonObject{{"id", id + 100}, {"content", "回复了你"}}},
                       {"post", QJsonObject{{"id", 31}, {"title", "树的标题"}}}};
  };
  const auto notice = [](qint64 id, const QString& title) {
    return QJsonObject{{"msg_to_type", 100},
                       {"create_timestamp", t + id},
                       {"is_read", 0},
                       {"msg_detail", QJsonObject{{"title", title}, {"content", "你发布的内容被举报：广告信息"}, {"url", ""}}}};
  };
  struct Bird {
    QJsonObject message;
    int read;
    bool appealed;
  };
  for (const Bird& b : {Bird{reply(1, 1), 0, false}, Bird{reply(1, 2), 1, false}, Bird{reply(2, 3), 0, false},
                        Bird{reply(3, 4), 1, false}, Bird{notice(5, QStringLiteral("举报通知")), 0, false},
                        Bird{notice(6, QStringLiteral("举报通知")), 1, true}}) {
    auto row = OMBird_Message::initWithDictionary(b.message);
    ASSERT_TRUE(row);
    row->setIs_read(b.read);
    if (b.appealed) row->setMsg_content_id(1);
    ASSERT_TRUE(engine()->insertModel(row));
  }
  for (const auto& [type, id, read] : {std::tuple{0, 11, 1}, std::tuple{0, 12, 0}, std::tuple{2, 13, 0}}) {
    auto row = std::make_shared<KRMessage>();
    row->setMessage_type(type);
    row->setMessage_id(id);
    row->setIs_read(read);
    row->setCreate_timestamp(t + id);
    row->setExpires(t * 2);
    row->setContent(QStringLiteral("message %1").arg(id));
    ASSERT_TRUE(engine()->insertModel(row));
  }
  // Every row with its marks, as the store holds it.
  const auto rows = [] {
    QStringList out;
    for (const auto& b : engine()->selectModel<OMBird>().value_or(std::vector<std::shared_ptr<OMBird>>{})) {
      out << QStringLiteral("bird %1 %2 %3 %4")
                 .arg(fnd::integerValueOf(b->type()))
                 .arg(fnd::integerValueOf(b->create_timestamp()))
                 .arg(fnd::integerValueOf(b->is_read()))
                 .arg(fnd::integerValueOf(b->msg_content_id()));
    }
    for (const auto& m : engine()->selectModel<KRMessage>().value_or(std::vector<std::shared_ptr<KRMessage>>{})) {
      out << QStringLiteral("message %1 %2 %3")
                 .arg(fnd::integerValueOf(m->message_type()))
                 .arg(fnd::integerValueOf(m->message_id()))
                 .arg(fnd::integerValueOf(m->is_read()));
    }
    out.sort();
    return out;
  };
  const QStringList before = rows();
  ASSERT_EQ(before.size(), 9);

  clearCache();
  EXPECT_EQ(rows(), before);

  // The community's centre: 种的树, 发的芽 and 系统, each its unread rows and then its read ones.
  const auto centre = pushed(std::make_shared<OMNotificationCenterViewController>());
  settle();
  const auto listed = [](OMMessageDataSource& segment) {
    segment.loadUnreadFromDB();
    segment.loadMoreFromDB();
    QList<int> marks;
    for (const auto* part : {&segment.unreadMessages(), &segment.moreMessages()}) {
      for (const auto& card : *part) {
        const auto message = std::dynamic_pointer_cast<OMRestMessage>(card->model());
        marks << (message ? int(fnd::integerValueOf(message->is_read())) : -1);
      }
    }
    return marks;
  };
  EXPECT_EQ(listed(*centre->treeMessageDataSource()), (QList<int>{0, 1}));
  EXPECT_EQ(listed(*centre->budMessageDataSource()), (QList<int>{0, 1}));
  EXPECT_EQ(listed(*centre->systemMessageDataSource()), (QList<int>{0, 1}));
  // The appealed notice still says so: its appeal is not offered again.
  const auto appealed = engine()->selectModel<OMBird>().value_or(std::vector<std::shared_ptr<OMBird>>{});
  const auto done = std::count_if(appealed.begin(), appealed.end(), [](const auto& b) {
    const auto model = std::dynamic_pointer_cast<OMRestSystemMessage>(OMBird_Message::toMessageModel(*b));
    return model && model->is_handled();
  });
  EXPECT_EQ(done, 1);

  // The couple's system notices, read and unread.
  nav_->popViewControllerAnimated(false);
  const auto notices = pushed(std::make_shared<KRSystemNoticeViewController>());
  EXPECT_TRUE(waitUntil([&] { return !ui::PullToRefreshView::pullToRefreshViewOf(*notices->tableView())->isRefreshing(); }));
  QStringList shown;
  for (const auto& m : notices->messages()) {
    shown << QStringLiteral("%1 %2").arg(fnd::integerValueOf(m->message_id())).arg(fnd::integerValueOf(m->is_read()));
  }
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"11 1", "12 0"}));
}

}  // namespace
