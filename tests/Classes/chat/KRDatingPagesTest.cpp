// The date pages against the couple stand-in and the cloud store: the list by month (stale replies dropped, the
// cache, deleting), the detail (editing and deleting tell the feed and the list) and the memory editor (an upload
// failure keeps the text and the picks; a retry sends each picture once). Touches go through the UI driver.

#include "Classes/chat/dates/KRDatingDetailViewController.h"
#include "Classes/chat/dates/KRDatingEditingViewController.h"
#include "Classes/chat/dates/KRDatingViewController.h"

#include "Classes/DB/KRCacheManager.h"
#include "Classes/Http/KRApiError.h"
#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRHttpClient.h"
#include "Classes/Model/KRRestFeed.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRToast.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controllers/AlertView.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Photos/AssetsLibrary.h"

#include "tests/Classes/Http/Upload/CloudStoreFixture.h"
#include "tests/standin/StandinTestSupport.h"
#include "tests/support/KeyboardDriver.h"
#include "tests/support/UIDriver.h"

#include <httplib.h>

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimeZone>

#include <atomic>

namespace {

// The couple stand-in starts, and the configuration points at it, before any client of the program is made.
class DatingServices final : public ::testing::Environment {
 public:
  void SetUp() override { (void)standin_test::coupleStandin(); }
};

// The cloud store for one test: its hosts replace the configured ones only while the test runs, since other tests
// of this program read the configured download hosts as they stand.
class CloudStoreScope final {
 public:
  CloudStoreScope() {
    for (const char* section : {"couple_service", "cloud_store"}) {
      saved_.emplace_back(QString::fromLatin1(section), KRAppConfiguration::all().value(QLatin1String(section)).toObject());
    }
    store_ = &media_test::cloudStore();
    KRAppConfiguration::overrideSection(QStringLiteral("couple_service"),
                                        QJsonObject{{QStringLiteral("upload_host"), store_->uploadHost()}});
    KRAppConfiguration::overrideSection(
        QStringLiteral("cloud_store"),
        QJsonObject{{QStringLiteral("download_hosts"),
                     QJsonObject{{standin::CloudStore::kNoteBucket, store_->downloadHost(standin::CloudStore::kNoteBucket)}}}});
    store_->clear();
    store_->uploadService().clearFaults();
    store_->uploadService().clearCalls();
  }
  ~CloudStoreScope() {
    store_->uploadService().clearFaults();
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) KRAppConfiguration::overrideSection(it->first, it->second);
  }
  CloudStoreScope(const CloudStoreScope&) = delete;
  CloudStoreScope& operator=(const CloudStoreScope&) = delete;
  [[nodiscard]] standin::CloudStore& store() { return *store_; }

 private:
  standin::CloudStore* store_ = nullptr;
  std::vector<std::pair<QString, QJsonObject>> saved_;
};
[[maybe_unused]] auto* const kDatingServices = ::testing::AddGlobalTestEnvironment(new DatingServices);

class KRDatingPagesTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    standin_ = &standin_test::coupleStandin();
    standin_->service().clearFaults();
    KRHttpClient::client_API()->registerErrorHandler(KRApiError::handlerClass());
    static std::atomic<int> serial{0};
    couple_ = standin_->seedCouple(QStringLiteral("dates%1@korrin.test").arg(++serial), standin_test::md5("pw"));
    auto info = KRUserInfo::shareInfo();
    const auto tokens = standin_->issueTokens(couple_.maleId);
    info->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.maleId}, {"gender", 1}}));
    info->setOther(std::make_shared<KRRestUser>(QJsonObject{{"id", couple_.femaleId}, {"gender", 2}}));
    info->setLover(std::make_shared<KRRestLover>(QJsonObject{{"id", couple_.loversId}}));
    info->setAccess_token(tokens.accessToken);
    info->setRefresh_token(tokens.refreshToken);
    info->setSessionStatus(KRSessionStatus::SignedIn);
    KRToast::clearHistory();
    for (const QString& name : {kKRRefreshFeedNotification, kKRRefreshDatingNotification}) {
      observers_.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        heard_.push_back({n.name(), NSNotification_KRNotification::operation(n).value_or(0),
                          NSNotification_KRNotification::type(n).value_or(0), n.userInfo()});
      }));
    }
  }
  void TearDown() override {
    runUntil([] { return false; }, 0.3);
    for (const auto id : observers_) fnd::NotificationCenter::defaultCenter().removeObserver(id);
    window()->setRootViewController(nullptr);
    nav_.reset();
    standin_->service().clearFaults();
    KRUserInfo::shareInfo()->clear();
    UITestCase::TearDown();
  }

  struct Heard {
    QString name;
    int operation = 0;
    int type = 0;
    QVariantMap userInfo;
  };

  // A plan of the couple at a wall time of the service's zone, as accepting an invitation stores it.
  qint64 plan(int y, int m, int d, const QString& remark = QStringLiteral("约吧"), const QString& content = {},
              int pictures = 0) {
    QJsonArray images;
    for (int i = 0; i < pictures; ++i) {
      images.append(QJsonObject{{"host", "img.test"}, {"path", QStringLiteral("p%1.jpg").arg(i)}, {"width", 10}, {"height", 10}});
    }
    const QJsonObject body{{"theme", "1,2"},
                           {"dating_time", QDateTime(QDate(y, m, d), QTime(19, 0), QTimeZone(8 * 3600)).toSecsSinceEpoch()},
                           {"address", "湖边的咖啡馆"},
                           {"remark", remark},
                           {"content", content},
                           {"images", images}};
    return standin_->database().insert(
        "INSERT INTO records(kind, lovers_id, user_id, parent_id, body, create_timestamp, last_update_timestamp) "
        "VALUES('dating', ?, ?, 0, ?, 1, 1)",
        {couple_.loversId, couple_.maleId, QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))});
  }
  QJsonObject storedPlan(qint64 id) {
    const auto row = standin_->database().queryOne("SELECT body, deleted FROM records WHERE id = ?", {id});
    if (!row) return {};
    QJsonObject body = QJsonDocument::fromJson(row->value("body").toString().toUtf8()).object();
    body.insert("deleted", row->value("deleted"));
    return body;
  }

  void open(const ui::ViewController::Ptr& screen) {
    nav_ = KRNavManager::shareInstance()->createNavControllerWithRootController(screen);
    window()->setRootViewController(nav_);
    settle();
  }
  void settle(double seconds = 1) {
    advance(seconds);
    window()->layoutIfNeeded();
  }
  bool waitFor(const std::function<bool()>& condition) {
    return waitUntil([&] {
      window()->layoutIfNeeded();
      return condition();
    });
  }
  // The memory editor once it is pushed and has come to rest; null when it does not come.
  std::shared_ptr<KRDatingEditingViewController> pushedEditor() {
    const auto top = [this] { return std::dynamic_pointer_cast<KRDatingEditingViewController>(nav_->topViewController()); };
    if (!waitFor([&] { return top() != nullptr; })) return nullptr;
    settle();
    return top();
  }
  // The chat's stack presented over the tabs with the date list pushed on it (the first date's "去看看"), the list
  // loaded with its one plan.
  std::pair<std::shared_ptr<ui::NavigationController>, std::shared_ptr<KRDatingViewController>> presentChatStackWithList() {
    open(std::make_shared<ui::ViewController>());
    const auto chatStack =
        KRNavManager::shareInstance()->createNavControllerWithRootController(std::make_shared<ui::ViewController>());
    nav_->presentViewController(chatStack, false);
    settle();
    auto list = std::make_shared<KRDatingViewController>();
    chatStack->pushViewController(list, true);
    if (!waitFor([&] { return list->datings().size() == 1; })) return {chatStack, nullptr};
    settle();
    return {chatStack, list};
  }
  // A tap on the list's first card opens its detail on the same stack.
  std::shared_ptr<KRDatingDetailViewController> openDetailFromList(const std::shared_ptr<ui::NavigationController>& stack,
                                                                   const std::shared_ptr<KRDatingViewController>& list) {
    const auto card = cardAt(list->tableView(), 0);
    if (!card) return nullptr;
    driver().tapAt(card->convertPointToView({card->bounds().width() / 2, 60}, nullptr));
    const auto top = [&] { return std::dynamic_pointer_cast<KRDatingDetailViewController>(stack->topViewController()); };
    if (!waitFor([&] { return top() != nullptr; })) return nullptr;
    settle();
    return top();
  }
  // The bar's left item of the stack's top screen (the memory editor's 取消).
  void tapCancel(const std::shared_ptr<ui::NavigationController>& stack) {
    const auto& views = stack->navigationBar()->leftViews();
    ASSERT_FALSE(views.empty());
    driver().tap(views.front());
    settle();
  }
  // The date list opened on its one plan, and the plan's memory editor opened from it.
  std::shared_ptr<KRDatingEditingViewController> openMemoryEditor(const std::shared_ptr<KRDatingViewController>& list,
                                                                  const QJsonValue& id) {
    open(list);
    if (!waitFor([&] { return list->datings().size() == 1; })) return nullptr;
    list->editWithModelId(id);
    return pushedEditor();
  }
  // The partner's save of the memory, as the service then holds it.
  void partnerWrites(qint64 id, const QString& content) {
    standin_->database().change("UPDATE records SET body = json_set(body, '$.content', ?) WHERE id = ?", {content, id});
  }
  // The partner's own phone saves the memory, or deletes the date, through the service.
  void partnerCalls(const char* method, qint64 id, const QJsonObject& body = {}) {
    const auto tokens = standin_->issueTokens(couple_.femaleId);
    httplib::Client client("127.0.0.1", standin_->service().port());
    const std::string target =
        QStringLiteral("/api/v2/dating/%1/?udid=partner&access_token=%2").arg(id).arg(tokens.accessToken).toStdString();
    const auto reply =
        QByteArray(method) == "DELETE"
            ? client.Delete(target)
            : client.Put(target, QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(), "application/json");
    ASSERT_TRUE(reply);
    ASSERT_EQ(reply->status, 200) << reply->body;
  }
  // The message of the alert on screen, or nothing.
  [[nodiscard]] static QString alertShown() {
    const auto alerts = ui::AlertView::visibleAlerts();
    return alerts.empty() ? QString() : alerts.back()->message();
  }
  [[nodiscard]] int saves() const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) {
      if (call.method == QLatin1String("PUT") && call.path.startsWith(QStringLiteral("/api/v2/dating/"))) ++n;
    }
    return n;
  }
  // The bar's right item of the stack's top screen (the memory editor's 完成).
  void tapDone(const std::shared_ptr<ui::NavigationController>& stack) {
    const auto& views = stack->navigationBar()->rightViews();
    ASSERT_FALSE(views.empty());
    driver().tap(views.front());
    settle();
  }
  [[nodiscard]] std::vector<QString> gets() const {
    std::vector<QString> out;
    for (const auto& call : standin_->service().calls()) {
      if (call.method == QLatin1String("GET") && call.path.contains(QStringLiteral("/dating/"))) out.push_back(call.query.value("date").toString());
    }
    return out;
  }
  [[nodiscard]] static QStringList toastTexts() {
    QStringList texts;
    for (const auto& shown : KRToast::history()) texts.append(shown.text);
    return texts;
  }
  // The card's delete area holds its button; the memory area holds nothing.
  static ui::View::Ptr deleteArea(const std::shared_ptr<KRDatingDetailCell>& card) {
    for (const auto& control : card->detailContentView()->controls()) {
      if (!control->subviews().empty()) return control;
    }
    return nullptr;
  }
  static ui::View::Ptr memoryArea(const std::shared_ptr<KRDatingDetailCell>& card) {
    for (const auto& control : card->detailContentView()->controls()) {
      if (control->subviews().empty()) return control;
    }
    return nullptr;
  }
  [[nodiscard]] std::shared_ptr<KRDatingDetailCell> cardAt(const std::shared_ptr<ui::TableView>& table, int row) {
    return std::dynamic_pointer_cast<KRDatingDetailCell>(table->cellForRowAtIndexPath({row, 0}));
  }
  // Photos in the saved photos album, as the picker hands them over.
  KRAssetList photos(int count) {
    KRAssetList out;
    const auto library = KRAssetsPickerController::defaultAssetsLibrary();
    for (int i = 0; i < count; ++i) {
      QImage bitmap(60, 40, QImage::Format_RGB32);
      bitmap.fill(QColor(40 * i, 120, 200));
      std::optional<fnd::URL> url;
      bool written = false;
      library->writeImageToSavedPhotosAlbum(bitmap, ui::ImageOrientation::Up,
                                            [&](const std::optional<fnd::URL>& u, const std::optional<fnd::Error>&) {
                                              url = u;
                                              written = true;
                                            });
      EXPECT_TRUE(runUntil([&] { return written; }));
      if (!url) continue;
      std::shared_ptr<ui::Asset> asset;
      bool found = false;
      library->assetForURL(*url, [&](const std::shared_ptr<ui::Asset>& a) { asset = a; found = true; },
                           [&](const fnd::Error&) { found = true; });
      EXPECT_TRUE(runUntil([&] { return found; }));
      if (asset) out.push_back(asset);
    }
    return out;
  }

  standin::CoupleService* standin_ = nullptr;
  standin::CoupleService::Couple couple_;
  std::shared_ptr<ui::NavigationController> nav_;
  std::vector<Heard> heard_;
  std::vector<fnd::NotificationCenter::ObserverId> observers_;
};

// The fixed clock stands in November 2023.
TEST_F(KRDatingPagesTest, TheListFollowsTheMonthsTheServiceNamesAndDropsStaleReplies) {
  const qint64 september = plan(2023, 9, 3);
  const qint64 novemberA = plan(2023, 11, 2);
  const qint64 novemberB = plan(2023, 11, 20);
  const qint64 january = plan(2024, 1, 8);
  auto list = std::make_shared<KRDatingViewController>();
  open(list);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 2; }));
  EXPECT_EQ(list->datings()[0]->id().toInteger(), novemberB);
  EXPECT_EQ(list->datings()[1]->id().toInteger(), novemberA);
  EXPECT_EQ(list->dateTitle()->text(), QStringLiteral("2023.11月"));
  EXPECT_EQ(list->datingCountLabel()->text(), QStringLiteral("2个约会"));
  EXPECT_EQ(list->prevTitle()->text(), QStringLiteral("〈 9月    "));
  EXPECT_EQ(list->nextTitle()->text(), QStringLiteral("    2024.1月 〉"));
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
  // The current month is cached as the service sent it.
  const auto cached = KRCacheManager::shareManager()->readFromCacheWithType(
      KRCacheManager::KRCacheTypeDating, QJsonObject{{"id", couple_.maleId}});
  ASSERT_TRUE(cached);
  EXPECT_EQ(cached->size(), 2);

  // The earlier month's reply is held back; the later month asked after it answers first and stays.
  standin_->service().injectFault(standin::Fault::delay(QStringLiteral("/api/v2/lover/"), 0.8));
  driver().tap(list->prevTitle());
  settle(0.1);
  // The hold must fall on the earlier month: the later request, held instead, would meet its time-out on
  // the virtual clock long before the real hold ends.
  ASSERT_TRUE(runUntil([&] { return standin_->service().pendingFaults() == 0; }, 30));
  driver().tap(list->nextTitle());
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 1 && list->datings()[0]->id().toInteger() == january; }));
  runUntil([] { return false; }, 1.2);
  settle();
  ASSERT_EQ(list->datings().size(), 1u);
  EXPECT_EQ(list->datings()[0]->id().toInteger(), january);
  EXPECT_EQ(list->dateTitle()->text(), QStringLiteral("2024.1月"));
  EXPECT_EQ(list->prevTitle()->text(), QStringLiteral("〈 2023.11月    "));
  EXPECT_TRUE(list->nextTitle()->isHidden());
  // Other months never touch the cache.
  EXPECT_EQ(KRCacheManager::shareManager()
                ->readFromCacheWithType(KRCacheManager::KRCacheTypeDating, QJsonObject{{"id", couple_.maleId}})
                ->size(),
            2);
  // Back through two months to September.
  driver().tap(list->prevTitle());
  ASSERT_TRUE(waitFor([&] { return list->dateTitle()->text() == QStringLiteral("2023.11月"); }));
  driver().tap(list->prevTitle());
  ASSERT_TRUE(waitFor([&] { return list->dateTitle()->text() == QStringLiteral("2023.9月"); }));
  EXPECT_EQ(list->datings()[0]->id().toInteger(), september);
  EXPECT_TRUE(list->prevTitle()->isHidden());
}

TEST_F(KRDatingPagesTest, DeletingFromTheListUpdatesTheCountAndTheLastDateReloadsTheMonth) {
  const qint64 a = plan(2023, 11, 2);
  const qint64 b = plan(2023, 11, 20);
  auto list = std::make_shared<KRDatingViewController>();
  open(list);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 2; }));
  const auto delete_ = [&](int row) {
    const auto card = cardAt(list->tableView(), row);
    ASSERT_TRUE(card);
    // The delete button's area reaches past the button itself.
    const auto area = deleteArea(card);
    ASSERT_TRUE(area);
    driver().tapAt(area->convertPointToView({area->bounds().width() / 2, area->bounds().height() - 3}, nullptr));
    settle(0.3);
    ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  };
  delete_(0);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 1; }));
  EXPECT_EQ(list->datings()[0]->id().toInteger(), a);
  EXPECT_EQ(storedPlan(b)["deleted"].toInt(), 1);
  EXPECT_EQ(list->datingCountLabel()->text(), QStringLiteral("1个约会"));
  ASSERT_FALSE(heard_.empty());
  EXPECT_EQ(heard_.back().name, kKRRefreshFeedNotification);
  EXPECT_EQ(heard_.back().operation, 2);
  EXPECT_EQ(heard_.back().type, 4);
  EXPECT_EQ(heard_.back().userInfo.value("ids").toList().value(0).toLongLong(), b);
  EXPECT_EQ(toastTexts().value(0), QStringLiteral("删除中..."));

  standin_->service().clearCalls();
  delete_(0);
  ASSERT_TRUE(waitFor([&] { return list->datings().empty() && !gets().empty(); }));
  ASSERT_TRUE(waitFor([&] { return list->dateTitle()->isHidden(); }));
  EXPECT_FALSE(list->blankLabel()->isHidden());
  EXPECT_EQ(list->blankLabel()->text(), QStringLiteral("还没有约会哦，快去约Ta吧"));
}

TEST_F(KRDatingPagesTest, TheDetailOpensFromARowAndItsEditAndDeleteTellTheFeedAndTheList) {
  const qint64 id = plan(2023, 11, 2);
  auto list = std::make_shared<KRDatingViewController>();
  open(list);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 1; }));
  const auto card = cardAt(list->tableView(), 0);
  ASSERT_TRUE(card);
  // A touch on the card's theme row, away from its controls, opens the detail.
  driver().tapAt(card->convertPointToView({card->bounds().width() / 2, 60}, nullptr));
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<KRDatingDetailViewController>(nav_->topViewController()) != nullptr; }));
  settle();  // the push comes to rest before the next touch
  const auto detail = std::static_pointer_cast<KRDatingDetailViewController>(nav_->topViewController());
  ASSERT_TRUE(detail->layoutInfo());
  EXPECT_EQ(detail->model()->id().toInteger(), id);
  EXPECT_EQ(detail->tableView()->numberOfRowsInSection(0), 1);

  // The date has passed without memories: the card's prompt opens the editor on a copy.
  const auto shown = cardAt(detail->tableView(), 0);
  ASSERT_TRUE(shown);
  const auto& controls = shown->detailContentView()->controls();
  ASSERT_EQ(controls.size(), 2u);  // the prompt's area and the delete button's
  ASSERT_TRUE(memoryArea(shown));
  driver().tap(memoryArea(shown));
  const auto editor = pushedEditor();
  ASSERT_TRUE(editor);
  EXPECT_NE(editor->model().get(), detail->model().get());
  driver().tap(editor->contentTextView());
  korrintest::KeyboardDriver(window()).type(QStringLiteral("海边散步"));
  heard_.clear();
  editor->commit();
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == detail; }));
  EXPECT_EQ(storedPlan(id)["content"].toString(), QStringLiteral("海边散步"));
  EXPECT_EQ(detail->model()->content().toString(), QStringLiteral("海边散步"));
  ASSERT_GE(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].name, kKRRefreshFeedNotification);
  EXPECT_EQ(heard_[0].operation, 4);
  EXPECT_EQ(heard_[1].name, kKRRefreshDatingNotification);
  EXPECT_EQ(heard_[1].operation, 4);
  // The list below reloaded its month on the date notification.
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 1 && list->datings()[0]->content().toString() == QStringLiteral("海边散步"); }));

  // The rebuilt card has the memory and no prompt: the one control left deletes.
  const auto rebuilt = cardAt(detail->tableView(), 0);
  ASSERT_EQ(rebuilt->detailContentView()->controls().size(), 2u);  // the memory area and the delete button's
  heard_.clear();
  detail->deleteDateWithId(QJsonValue(999999));  // the card's id is not what is deleted
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == list; }));
  EXPECT_EQ(storedPlan(id)["deleted"].toInt(), 1);
  ASSERT_GE(heard_.size(), 2u);
  EXPECT_EQ(heard_[0].operation, 2);
  EXPECT_EQ(heard_[0].type, 4);
  EXPECT_EQ(heard_[0].userInfo.value("ids").toList().value(0).toLongLong(), id);
  EXPECT_EQ(heard_[1].name, kKRRefreshDatingNotification);
  ASSERT_TRUE(waitFor([&] { return list->datings().empty(); }));
}

// A date with its memory's pictures, opened from the feed's card: the detail shows them, as it does from the list.
TEST_F(KRDatingPagesTest, TheDetailOpenedFromTheFeedShowsTheDatesPictures) {
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("看海"), 2);
  std::shared_ptr<KRRestDating> fromFeed;
  KRHttpApi::apiFeedCollectionWithData({{"page", "1"}, {"limit", "10"}, {"order_by", "-last_update_timestamp"}})
      ->requestWithSuccess(
          [&](const QJsonValue& data) {
            for (const auto& activity : data.toObject().value("activities").toArray()) {
              const KRRestFeed feed(activity);
              if (feed.content_id().toInteger() == id) fromFeed = std::dynamic_pointer_cast<KRRestDating>(feed.content());
            }
          },
          {});
  ASSERT_TRUE(waitFor([&] { return fromFeed != nullptr; }));
  auto detail = std::make_shared<KRDatingDetailViewController>();
  detail->setModel(fromFeed->copy());
  open(detail);
  const auto card = cardAt(detail->tableView(), 0);
  ASSERT_TRUE(card);
  EXPECT_EQ(card->detailContentView()->imageViewArray().size(), 2u);
}

// The chat's stack is presented over the tabs and the list is pushed onto it (the first date's "去看看"): a date
// deleted from its detail goes back to that list, and the chat's stack stays.
TEST_F(KRDatingPagesTest, ADateDeletedInThePresentedChatStackGoesBackToTheListThere) {
  const qint64 id = plan(2023, 11, 2);
  const auto shown = presentChatStackWithList();
  const auto& chatStack = shown.first;
  const auto& list = shown.second;
  ASSERT_TRUE(list);
  const auto detail = openDetailFromList(chatStack, list);
  ASSERT_TRUE(detail);
  const auto area = deleteArea(cardAt(detail->tableView(), 0));
  ASSERT_TRUE(area);
  driver().tapAt(area->convertPointToView({area->bounds().width() / 2, area->bounds().height() - 3}, nullptr));
  settle(0.3);
  ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("确定")));
  ASSERT_TRUE(waitFor([&] { return storedPlan(id)["deleted"].toInt() == 1 && chatStack->topViewController() == list; }));
  settle();
  EXPECT_EQ(nav_->presentedViewController(), chatStack);
  EXPECT_EQ(chatStack->viewControllers().size(), 2u);
  ASSERT_TRUE(waitFor([&] { return list->datings().empty(); }));
}

// The same stack: the memory editor opened from a list card, and from the detail, each left by 取消, goes back one
// screen and the chat's stack stays.
TEST_F(KRDatingPagesTest, AMemoryEditorCancelledInThePresentedChatStackGoesBackOneScreen) {
  plan(2023, 11, 2);
  const auto shown = presentChatStackWithList();
  const auto& chatStack = shown.first;
  const auto& list = shown.second;
  ASSERT_TRUE(list);
  const auto card = cardAt(list->tableView(), 0);
  ASSERT_TRUE(card && memoryArea(card));
  driver().tap(memoryArea(card));
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<KRDatingEditingViewController>(chatStack->topViewController()) != nullptr; }));
  settle();
  tapCancel(chatStack);
  ASSERT_TRUE(waitFor([&] { return chatStack->topViewController() == list; }));
  EXPECT_EQ(nav_->presentedViewController(), chatStack);

  const auto detail = openDetailFromList(chatStack, list);
  ASSERT_TRUE(detail);
  detail->editWithModelId(QJsonValue());
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<KRDatingEditingViewController>(chatStack->topViewController()) != nullptr; }));
  settle();
  tapCancel(chatStack);
  ASSERT_TRUE(waitFor([&] { return chatStack->topViewController() == detail; }));
  settle();
  EXPECT_EQ(nav_->presentedViewController(), chatStack);
  EXPECT_EQ(chatStack->viewControllers().size(), 3u);
}

TEST_F(KRDatingPagesTest, AnUploadFailureKeepsTextAndPicksAndTheRetrySendsEachPictureOnce) {
  CloudStoreScope cloud;
  standin::CloudStore* store = &cloud.store();
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("旧的回忆"), 2);
  auto list = std::make_shared<KRDatingViewController>();
  const auto editor = openMemoryEditor(list, QJsonValue(QString::number(id)));
  ASSERT_TRUE(editor);
  EXPECT_EQ(editor->contentTextView()->text(), QStringLiteral("旧的回忆"));
  EXPECT_EQ(editor->leftCount()->text(), QStringLiteral("146"));

  // Removing the first stored picture names it for removal; the add cell sits after the one left.
  const auto strip = editor->imageCollection();
  driver().tap(strip->cellAt(0));
  settle();
  EXPECT_EQ(editor->delPaths(), QStringList({"p0.jpg"}));
  ASSERT_TRUE(strip->cellAt(1));
  driver().tap(strip->cellAt(1));
  settle();
  const auto picker = std::dynamic_pointer_cast<KRAssetsPickerController>(editor->presentedViewController());
  ASSERT_TRUE(picker);
  EXPECT_EQ(picker->maximumNumberOfSelection(), 19);
  const auto picks = photos(2);
  ASSERT_EQ(picks.size(), 2u);
  editor->assetsPickerControllerDidFinishPickingAssets(*picker, picks);
  ASSERT_TRUE(waitFor([&] { return !editor->presentedViewController() && editor->assets().size() == 2; }));
  EXPECT_TRUE(strip->cellAt(3));  // one stored, two picks, then the add cell

  driver().tap(editor->contentTextView());
  korrintest::KeyboardDriver(window()).type(QStringLiteral("，又去了一次"));
  // The second upload fails: one message, the screen stays with its text and picks, nothing is saved.
  store->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 0));
  editor->commit();
  ASSERT_TRUE(waitFor([&] { return toastTexts().contains(QStringLiteral("上传失败")); }));
  runUntil([] { return false; }, 0.5);
  EXPECT_EQ(toastTexts().count(QStringLiteral("上传失败")), 1);
  EXPECT_EQ(nav_->topViewController(), editor);
  EXPECT_EQ(editor->contentTextView()->text(), QStringLiteral("旧的回忆，又去了一次"));
  EXPECT_EQ(editor->assets().size(), 2u);
  EXPECT_EQ(storedPlan(id)["content"].toString(), QStringLiteral("旧的回忆"));
  const auto uploadsBefore = store->uploadService().calls().size();
  EXPECT_EQ(uploadsBefore, 2u);

  // The retry uploads only the picture that failed and saves both new pictures once.
  editor->commit();
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == list; }));
  EXPECT_EQ(store->uploadService().calls().size(), uploadsBefore + 1);
  const QJsonObject saved = storedPlan(id);
  EXPECT_EQ(saved["content"].toString(), QStringLiteral("旧的回忆，又去了一次"));
  QStringList paths;
  for (const auto& image : saved["images"].toArray()) paths << image.toObject().value("path").toString();
  ASSERT_EQ(paths.size(), 3);
  EXPECT_EQ(paths[0], QStringLiteral("p1.jpg"));
  EXPECT_NE(paths[1], paths[2]);
  // The list shows the edited date.
  EXPECT_EQ(list->datings()[0]->images().size(), 3u);
  EXPECT_EQ(list->datings()[0]->image_count().toInteger(), 3);
  EXPECT_TRUE(toastTexts().contains(QStringLiteral("成功")));
}

TEST_F(KRDatingPagesTest, ScreenshotsOfTheListTheEmptyMonthAndTheDetail) {
  plan(2023, 11, 2, QStringLiteral("一起看海"), QStringLiteral("海风很大"), 0);
  plan(2023, 11, 20, QStringLiteral("吃火锅"));
  plan(2023, 12, 24, QStringLiteral("平安夜"));
  auto list = std::make_shared<KRDatingViewController>();
  open(list);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 2; }));
  settle();
  const auto probe = [&](const QString& name) {
    const QImage shot = driver().screenshot(tempPath(name));
    const double scale = shot.width() / window()->bounds().width();
    return [shot, scale](double x, double y) { return QColor(shot.pixel(int(x * scale), int(y * scale))); };
  };
  {
    const auto pixel = probe(QStringLiteral("date-list.png"));
    // Cards are white panels on the list's grey, starting under the month's header.
    const auto card = cardAt(list->tableView(), 0);
    const ui::Point inCard = card->convertPointToView({14, card->bounds().height() - 8}, nullptr);
    EXPECT_EQ(pixel(inCard.x, inCard.y), QColor(Qt::white));
    EXPECT_EQ(pixel(3, inCard.y), QColor(0xF2, 0xF2, 0xF2));
    const ui::Point title = list->dateTitle()->convertPointToView({0, 0}, nullptr);
    EXPECT_GT(inCard.y, title.y);
  }
  // A month without dates but with a neighbour shows the empty picture and its text.
  driver().tap(list->nextTitle());
  ASSERT_TRUE(waitFor([&] { return list->dateTitle()->text() == QStringLiteral("2023.12月"); }));
  list->fetchDataWithDate(fnd::Date(korrintest::kFixedNow + 90 * 86400));
  ASSERT_TRUE(waitFor([&] { return list->datings().empty() && !list->blankLabel()->isHidden(); }));
  settle();
  EXPECT_EQ(list->blankLabel()->text(), QStringLiteral("本月还没有约会哦，快去约Ta吧"));
  EXPECT_EQ(list->datingCountLabel()->text(), QStringLiteral("0个约会"));
  {
    const auto pixel = probe(QStringLiteral("date-list-empty.png"));
    const ui::Point c = list->blankImageView()->convertPointToView(
        {list->blankImageView()->bounds().width() / 2, 6}, nullptr);
    EXPECT_EQ(pixel(c.x, c.y), QColor(0xEE, 0xEE, 0xEE));
  }
  // The detail of the November date with its memory.
  list->fetchDataWithDate(fnd::Date(korrintest::kFixedNow));
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 2; }));
  list->didSelectRowAtIndexPath(*list->tableView(), {1, 0});
  ASSERT_TRUE(waitFor([&] { return std::dynamic_pointer_cast<KRDatingDetailViewController>(nav_->topViewController()) != nullptr; }));
  settle();
  const auto detail = std::static_pointer_cast<KRDatingDetailViewController>(nav_->topViewController());
  const auto pixel = probe(QStringLiteral("date-detail.png"));
  const auto card = cardAt(detail->tableView(), 0);
  ASSERT_TRUE(card);
  const ui::Point inCard = card->convertPointToView({14, card->bounds().height() - 8}, nullptr);
  EXPECT_EQ(pixel(inCard.x, inCard.y), QColor(Qt::white));
  // The owner's round head picture sits at its place on the card.
  const auto& head = card->headImageView();
  EXPECT_DOUBLE_EQ(head->frame().width(), 40);
  const ui::Point headCentre = head->convertPointToView({20, 20}, nullptr);
  EXPECT_NE(pixel(headCentre.x, headCentre.y), QColor(Qt::white));
}

// Ten characters however they arrive (keys, an input method's compositions, one ended by return or by leaving
// the text): the counter reads 140 after each.
TEST_F(KRDatingPagesTest, TheMemoryCounterFollowsComposedInput) {
  const qint64 id = plan(2023, 11, 2);
  const auto editor = openMemoryEditor(std::make_shared<KRDatingViewController>(), QJsonValue(id));
  ASSERT_TRUE(editor);
  const auto& text = editor->contentTextView();
  korrintest::KeyboardDriver keys(window());
  struct Way {
    const char* name;
    std::function<void()> type;
  };
  const Way ways[] = {
      {"keys", [&] { keys.type(QStringLiteral("我们去海边看日落吧")); keys.type(QStringLiteral("!")); }},
      {"compositions", [&] {
         keys.typeWithInputMethod(QStringLiteral("women"), QStringLiteral("我们"));
         keys.typeWithInputMethod(QStringLiteral("quhaibian"), QStringLiteral("去海边"));
         keys.typeWithInputMethod(QStringLiteral("kanriluo"), QStringLiteral("看日落"));
         keys.typeWithInputMethod(QStringLiteral("ba"), QStringLiteral("吧"));
         keys.typeWithInputMethod(QStringLiteral("!"), QStringLiteral("！"));
       }},
      {"a composition ended by return", [&] {
         keys.typeWithInputMethod(QStringLiteral("women"), QStringLiteral("我们去海边看日落"));
         for (const QString& spelling : {QStringLiteral("b"), QStringLiteral("ba")}) text->setMarkedText(spelling);
         keys.pressReturn();
       }},
      {"a composition left by a tap elsewhere", [&] {
         keys.typeWithInputMethod(QStringLiteral("women"), QStringLiteral("我们去海边看日落"));
         for (const QString& spelling : {QStringLiteral("b"), QStringLiteral("ba")}) text->setMarkedText(spelling);
         driver().tap(editor->leftCount());
         settle(0.3);
       }},
  };
  for (const auto& way : ways) {
    SCOPED_TRACE(way.name);
    text->setText(QString());
    editor->textViewDidChange(*text);
    driver().tap(text);
    settle(0.3);
    ASSERT_TRUE(text->isFirstResponder());
    way.type();
    settle(0.3);
    EXPECT_EQ(text->text().size(), 10);
    EXPECT_EQ(editor->leftCount()->text(), QStringLiteral("140"));
  }
}

TEST_F(KRDatingPagesTest, ScreenshotOfTheMemoryEditorWithoutPictures) {
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("海风"), 0);
  const auto editor = openMemoryEditor(std::make_shared<KRDatingViewController>(), QJsonValue(id));
  ASSERT_TRUE(editor);
  const auto strip = editor->imageCollection();
  // Without pictures the add cell comes first, "上传照片" beside it, in one row.
  ASSERT_TRUE(strip->cellAt(0));
  EXPECT_EQ(strip->imageViewArray().size(), 1u);
  const double a = (window()->bounds().width() - 120) * 0.25;
  EXPECT_DOUBLE_EQ(strip->frame().height(), 15 + (a + 20) - 5);
  EXPECT_EQ(editor->leftCount()->text(), QStringLiteral("148"));
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("date-memory.png")));
  const double scale = shot.width() / window()->bounds().width();
  const auto pixel = [&](const ui::View::Ptr& view, const ui::Point& p) {
    const ui::Point w = view->convertPointToView(p, nullptr);
    return QColor(shot.pixel(int(w.x * scale), int(w.y * scale)));
  };
  // The add cell's pale plus on white, the strip's white panel right of the text, the text card's white.
  const auto add = strip->cellAt(0);
  EXPECT_EQ(pixel(add, {add->bounds().width() / 2, add->bounds().height() / 2}), QColor(0xCC, 0xCC, 0xCC));
  EXPECT_EQ(pixel(strip, {strip->bounds().width() - 10, strip->bounds().height() / 2}), QColor(Qt::white));
  EXPECT_EQ(pixel(editor->contentTextView(), {editor->contentTextView()->bounds().width() - 4, 70}), QColor(Qt::white));
}

}  // namespace

// His list still shows the memory as it was when she saves a longer one. The editor he opens from his card shows
// the service's memory once it answers, and "完成" with nothing changed sends nothing: her words stay. Without an
// answer the old copy shows, and an unchanged "完成" still sends nothing.
TEST_F(KRDatingPagesTest, AMemoryEditorOpenedOnAnOldCopyNeverWritesTheOldTextBack) {
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("看海"));
  auto list = std::make_shared<KRDatingViewController>();
  open(list);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 1; }));
  partnerWrites(id, QStringLiteral("看海，还吃了冰淇淋"));
  ASSERT_EQ(list->datings()[0]->content().toString(), QStringLiteral("看海"));
  const int savesBefore = saves();

  driver().tap(memoryArea(cardAt(list->tableView(), 0)));
  auto editor = pushedEditor();
  ASSERT_TRUE(editor);
  ASSERT_TRUE(waitFor([&] { return editor->contentTextView()->text() == QStringLiteral("看海，还吃了冰淇淋"); }));
  EXPECT_EQ(editor->leftCount()->text(), QStringLiteral("141"));
  tapDone(nav_);
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == list; }));
  EXPECT_EQ(saves(), savesBefore);
  EXPECT_EQ(storedPlan(id)["content"].toString(), QStringLiteral("看海，还吃了冰淇淋"));
  // Come back to, the list shows what the service holds.
  ASSERT_TRUE(waitFor([&] { return list->datings()[0]->content().toString() == QStringLiteral("看海，还吃了冰淇淋"); }));

  // She changes it again and his editor gets no answer: the copy shows and nothing is sent.
  partnerWrites(id, QStringLiteral("她又改了"));
  settle();
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/lover/"), 500, 0));
  driver().tap(memoryArea(cardAt(list->tableView(), 0)));
  editor = pushedEditor();
  ASSERT_TRUE(editor);
  settle();
  EXPECT_EQ(editor->contentTextView()->text(), QStringLiteral("看海，还吃了冰淇淋"));
  tapDone(nav_);
  ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == list; }));
  EXPECT_EQ(saves(), savesBefore);
  EXPECT_EQ(storedPlan(id)["content"].toString(), QStringLiteral("她又改了"));
  EXPECT_FALSE(toastTexts().contains(QStringLiteral("成功")));
}

// A list left for the chat's invitation and a date made there, with a memory written in the chat's own list, shows
// on its return what the service holds: the new plan, the count and the memory.
TEST_F(KRDatingPagesTest, AListComeBackToShowsWhatTheServiceHolds) {
  const qint64 first = plan(2023, 11, 2);
  auto list = std::make_shared<KRDatingViewController>();
  open(list);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 1; }));
  const auto chat = KRNavManager::shareInstance()->createNavControllerWithRootController(std::make_shared<ui::ViewController>());
  nav_->presentViewController(chat, true);
  settle();
  plan(2023, 11, 20);
  partnerWrites(first, QStringLiteral("湖边散步"));
  chat->dismissViewControllerAnimated(true);
  ASSERT_TRUE(waitFor([&] { return list->datings().size() == 2; }));
  settle();
  EXPECT_EQ(list->datingCountLabel()->text(), QStringLiteral("2个约会"));
  EXPECT_EQ(list->datings()[1]->content().toString(), QStringLiteral("湖边散步"));
  EXPECT_EQ(list->tableView()->numberOfRowsInSection(0), 2);
}

// The red corner badge of a picture answers all over, its drawn centre first: a tap there removes the picture.
TEST_F(KRDatingPagesTest, APicturesCornerBadgeRemovesItWhereverItIsTapped) {
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("看海"), 3);
  auto list = std::make_shared<KRDatingViewController>();
  const auto editor = openMemoryEditor(list, QJsonValue(id));
  ASSERT_TRUE(editor);
  const auto strip = editor->imageCollection();
  const std::vector<ui::Point> onBadge{{0, 0}, {8, -8}, {-8, 8}};  // from the badge's centre, the picture's corner
  for (std::size_t i = 0; i < onBadge.size(); ++i) {
    const auto picture = strip->cellAt(0);
    ASSERT_TRUE(picture);
    const ui::Point corner{picture->bounds().width() + onBadge[i].x, onBadge[i].y};
    driver().tapAt(picture->convertPointToView(corner, nullptr));
    settle();
    EXPECT_EQ(editor->delPaths().size(), i + 1) << "tap " << i;
  }
  EXPECT_EQ(editor->delPaths(), QStringList({"p0.jpg", "p1.jpg", "p2.jpg"}));
  // Beside the badge the strip takes no tap.
  ASSERT_TRUE(strip->cellAt(0));
  const auto add = strip->cellAt(0);
  driver().tapAt(add->convertPointToView({add->bounds().width() + 15, -12}, nullptr));
  settle();
  EXPECT_FALSE(editor->presentedViewController());
}

// His editor was opened before she saved her memory of the date, or deleted the date, on her phone. His "完成"
// reads the date again first: her newer memory is shown to him and not overwritten, his own text stays in the
// editor, and his words are written only when he confirms; a deleted date is said to be deleted and nothing is
// written, however often he presses "完成".
TEST_F(KRDatingPagesTest, AMemoryEditorLeftOpenNeverWritesOverThePartnersNewerWords) {
  struct Case {
    const char* name;
    bool deletes;
    // Pressed on the first word; "再想想" leaves the editor for a second "完成".
    const char* answer;
  };
  const Case cases[] = {
      {"she saves, he confirms", false, "仍然保存"},
      {"she saves, he thinks again and saves again", false, "再想想"},
      {"she deletes the date", true, "好的"},
  };
  korrintest::KeyboardDriver keys(window());
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("看海"));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same date each time, as it was before either phone touched it.
    (void)standin_->database().change(
        "UPDATE records SET deleted = 0, body = json_set(body, '$.content', '看海'), last_update_timestamp = 1 "
        "WHERE id = ?",
        {id});
    auto list = std::make_shared<KRDatingViewController>();
    const auto editor = openMemoryEditor(list, QJsonValue(id));
    ASSERT_TRUE(editor);
    settle();
    driver().tap(editor->contentTextView());
    settle(0.3);
    ASSERT_TRUE(keys.type(QStringLiteral("，他也在")));
    const QString his = editor->contentTextView()->text();
    ASSERT_TRUE(his.endsWith(QStringLiteral("，他也在")));
    if (c.deletes) {
      partnerCalls("DELETE", id);
    } else {
      partnerCalls("PUT", id, {{"content", QStringLiteral("她的回忆")}});
    }
    const int before = saves();
    KRToast::clearHistory();

    tapDone(nav_);
    ASSERT_TRUE(waitFor([] { return !alertShown().isEmpty(); }));
    EXPECT_EQ(saves(), before);
    EXPECT_EQ(nav_->topViewController(), editor);
    EXPECT_EQ(editor->contentTextView()->text(), his);
    if (c.deletes) {
      EXPECT_TRUE(alertShown().startsWith(QStringLiteral("Ta 刚刚删除了这个约会"))) << alertShown().toStdString();
      EXPECT_EQ(storedPlan(id)["deleted"].toInt(), 1);
    } else {
      EXPECT_TRUE(alertShown().startsWith(QStringLiteral("Ta 刚刚修改过这段约会回忆"))) << alertShown().toStdString();
      EXPECT_TRUE(alertShown().contains(QStringLiteral("她的回忆")));
      EXPECT_EQ(storedPlan(id)["content"].toString(), QStringLiteral("她的回忆"));
    }
    ASSERT_TRUE(driver().tapAlertButton(QString::fromUtf8(c.answer)));
    settle();
    if (QString::fromUtf8(c.answer) != QStringLiteral("仍然保存")) {
      EXPECT_EQ(saves(), before);
      EXPECT_EQ(nav_->topViewController(), editor);
      EXPECT_EQ(editor->contentTextView()->text(), his);
      // The second "完成": written once he has seen hers; a deleted date is said to be gone again.
      tapDone(nav_);
      if (c.deletes) {
        ASSERT_TRUE(waitFor([] { return alertShown().startsWith(QStringLiteral("Ta 刚刚删除了这个约会")); }));
        ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("好的")));
        settle();
        EXPECT_EQ(saves(), before);
        EXPECT_EQ(storedPlan(id)["deleted"].toInt(), 1);
        EXPECT_FALSE(toastTexts().contains(QStringLiteral("抽风中..")));
        tapCancel(nav_);
        continue;
      }
    }
    ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == list; }));
    EXPECT_EQ(saves(), before + 1);
    EXPECT_EQ(storedPlan(id)["content"].toString(), his);
  }
}

// She changed the memory's pictures or its text on her phone while his editor was open and he changed the other.
// His "完成" names what she changed, not his part, and 仍然保存 keeps both: her pictures or words stay beside his.
TEST_F(KRDatingPagesTest, AMemoryEditorNamesThePartsThePartnerChangedAndKeepsThem) {
  struct Case {
    const char* name;
    // She removes the first of three pictures; else she writes her memory.
    bool herPictures;
    QString herLine;
    QString asked;
    QString keptText;
  };
  const Case cases[] = {
      {"she removes a picture, he writes", true, QStringLiteral("图片：现在共2张"),
       QStringLiteral("仍要保存你修改的回忆吗？"), QStringLiteral("看海，他也在")},
      {"she writes, he removes a picture", false, QStringLiteral("回忆：“她的回忆”"),
       QStringLiteral("仍要保存你修改的图片吗？"), QStringLiteral("她的回忆")},
  };
  korrintest::KeyboardDriver keys(window());
  const qint64 id = plan(2023, 11, 2, QStringLiteral("约吧"), QStringLiteral("看海"), 3);
  const auto first = standin_->database().queryOne("SELECT body FROM records WHERE id = ?", {id});
  ASSERT_TRUE(first);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The same date each time, as it was before either phone touched it.
    (void)standin_->database().change("UPDATE records SET body = ?, last_update_timestamp = 1 WHERE id = ?",
                                      {first->value("body"), id});
    auto list = std::make_shared<KRDatingViewController>();
    const auto editor = openMemoryEditor(list, QJsonValue(id));
    ASSERT_TRUE(editor);
    settle();
    // The service's record, not the list's copy from the last case, is the one the editor starts from.
    ASSERT_TRUE(waitFor([&] { return editor->images().size() == 3; }));
    if (c.herPictures) {
      driver().tap(editor->contentTextView());
      settle(0.3);
      ASSERT_TRUE(keys.type(QStringLiteral("，他也在")));
      partnerCalls("PUT", id, {{"del_paths", R"(["p0.jpg"])"}});
    } else {
      const auto picture = editor->imageCollection()->cellAt(0);
      ASSERT_TRUE(picture);
      driver().tapAt(picture->convertPointToView({picture->bounds().width(), 0}, nullptr));
      settle();
      ASSERT_EQ(editor->delPaths(), QStringList{QStringLiteral("p0.jpg")});
      partnerCalls("PUT", id, {{"content", QStringLiteral("她的回忆")}});
    }
    const int before = saves();

    tapDone(nav_);
    ASSERT_TRUE(waitFor([] { return !alertShown().isEmpty(); }));
    EXPECT_EQ(alertShown().split(QLatin1Char('\n')),
              (QStringList{QStringLiteral("Ta 刚刚修改过这段约会回忆："), c.herLine, c.asked}));
    EXPECT_EQ(saves(), before);
    ASSERT_TRUE(driver().tapAlertButton(QStringLiteral("仍然保存")));
    ASSERT_TRUE(waitFor([&] { return nav_->topViewController() == list; }));
    EXPECT_EQ(saves(), before + 1);
    const QJsonObject kept = storedPlan(id);
    EXPECT_EQ(kept["content"].toString(), c.keptText);
    QStringList pictures;
    for (const auto& image : kept["images"].toArray()) pictures << image.toObject()["path"].toString();
    EXPECT_EQ(pictures, (QStringList{QStringLiteral("p1.jpg"), QStringLiteral("p2.jpg")}));
  }
}
