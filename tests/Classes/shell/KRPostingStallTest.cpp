#include "tests/Classes/shell/MainInterfaceFixture.h"

#include "Classes/Http/KRHttpApi.h"
#include "Classes/Http/KRUnanswered.h"
#include "Classes/Model/KRRestText.h"
#include "Classes/notes/KRDraftMedia.h"
#include "Classes/shell/helpers/KRToast.h"

#include "Platform/Net/Reachability.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new MainInterfaceServices);

// A note whose post ends without an answer is a draft at once, and is looked up on the couple service as soon as
// it answers again: always one note there or one draft, never both.
class KRPostingStallTest : public MainInterface {
 protected:
  void SetUp() override {
    MainInterface::SetUp();
    ASSERT_TRUE(waitUntil([this] { return feed_->firstLoadEnded(); }));
    const auto feed = KRHttpApi::apiFeedCollectionWithData({})->request();
    ASSERT_TRUE(feed);
    feedPath_ = feed->url().path();
    standin_->service().clearCalls();
    KRToast::clearHistory();
    strip_.clear();
  }
  void TearDown() override {
    net::Reachability::clearSimulatedStatus();
    MainInterface::TearDown();
  }

  static std::shared_ptr<KRRestNote> textNote(const QString& text) {
    auto words = std::make_shared<KRRestText>();
    words->setContent(text);
    auto note = std::make_shared<KRRestNote>();
    note->setResource_type(static_cast<int>(KRNoteResourceTypeText));
    note->setResource({words});
    return note;
  }
  [[nodiscard]] int calls(const QString& method, const QString& pathEnd) const {
    int n = 0;
    for (const auto& call : standin_->service().calls()) {
      if (call.method == method && call.path.endsWith(pathEnd)) ++n;
    }
    return n;
  }
  [[nodiscard]] int notePosts() const { return calls(QStringLiteral("POST"), QStringLiteral("/note/")); }
  [[nodiscard]] int lookUps() const { return calls(QStringLiteral("GET"), QStringLiteral("/activity/")); }
  [[nodiscard]] int storedNotes(const QString& text) const {
    int n = 0;
    for (const auto& row : standin_->database().query("SELECT body FROM records WHERE kind = 'note' AND deleted = 0")) {
      n += row.value(QStringLiteral("body")).toString().contains(text) ? 1 : 0;
    }
    return n;
  }
  // The drafts box sends its only draft again.
  void sendTheDraftAgain() {
    const auto offered = KRDraftMedia::boxDrafts();
    ASSERT_EQ(offered.size(), 1u);
    drawer_->postNote(KRRestNote::initWithDraft(*offered.front()));
  }
  void expectTheDraftOffered() {
    ASSERT_TRUE(waitUntil([this] { return toastShown(KRDrawerManager::kKeptAsDraft); }));
    EXPECT_EQ(draftCount(), 1);
    EXPECT_EQ(KRDraftMedia::boxDrafts().size(), 1u);
  }

  QString feedPath_;
};

// The service holds the post past the phone's wait and stores it later. Meanwhile the note is a draft, and the
// box's second send of it (the look-ups held too) posts nothing; once the service answers, the draft goes and the
// feed hears of the note once.
TEST_F(KRPostingStallTest, ANoteTheServiceHeldPastTheWaitThenStoredEndsAsOneNoteAndNoDraft) {
  const QString text = QStringLiteral("等你回来再说");
  auto post = standin::Fault::delay(QStringLiteral("/api/v2/user/"), 2.0);
  post.method = QStringLiteral("POST");
  standin_->service().injectFault(post);
  drawer_->postNote(textNote(text));
  ASSERT_TRUE(runUntil([&] { return standin_->service().pendingFaults() == 0; }));
  // The look-ups that follow are held as well: the first one's, then the second send's.
  auto lookUp = standin::Fault::delay(feedPath_, 3.0);
  lookUp.method = QStringLiteral("GET");
  lookUp.count = 2;
  standin_->service().injectFault(lookUp);

  settle(KRHttpApi::kTimeoutInterval + 1);
  ASSERT_NO_FATAL_FAILURE(expectTheDraftOffered());
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 0);

  ASSERT_NO_FATAL_FAILURE(sendTheDraftAgain());
  ASSERT_TRUE(runUntil([&] { return standin_->service().pendingFaults() == 0; }));
  EXPECT_EQ(notePosts(), 1) << "sent again while the first post may still be stored";
  EXPECT_TRUE(KRDraftMedia::boxDrafts().empty());

  // The service stores the post it held; the held look-ups time out, and the next one finds the note.
  ASSERT_TRUE(waitUntil([&] { return storedNotes(text) == 1; }));
  settle(KRHttpApi::kTimeoutInterval + 1);
  ASSERT_TRUE(waitUntil([] { return draftCount() == 0; }));
  EXPECT_TRUE(KRDraftMedia::boxDrafts().empty());
  EXPECT_EQ(storedNotes(text), 1);
  EXPECT_EQ(notePosts(), 1);
  EXPECT_GE(lookUps(), 3);
  ASSERT_EQ(heardCount(kKRRefreshFeedNotification), 1);
  const auto data = heard_.front().userInfo.value(QStringLiteral("data")).toMap();
  EXPECT_TRUE(data.contains(QStringLiteral("id")));
  EXPECT_EQ(KRRestNote(QJsonValue::fromVariant(data)).text().toString(), text);
}

// The post never reached the service (no network): it stays one draft through the look-ups, which find nothing
// once the service answers; sent again from the box it reaches the service once.
TEST_F(KRPostingStallTest, ANoteTheServiceNeverGotStaysOneDraft) {
  const QString text = QStringLiteral("没发出去的那句");
  net::Reachability::setSimulatedStatus(net::NetworkStatus::NotReachable);
  drawer_->postNote(textNote(text));
  ASSERT_TRUE(waitForEnd());
  ASSERT_NO_FATAL_FAILURE(expectTheDraftOffered());
  EXPECT_EQ(notePosts(), 0);

  net::Reachability::clearSimulatedStatus();
  ASSERT_TRUE(waitUntil([&] { return lookUps() >= 1; }));
  // The few late looks for a post stored behind its look-up pass too.
  ASSERT_TRUE(waitUntil([&] { return lookUps() >= 1 + KRUnanswered::kLateStoreLooks; }));
  settle(KRUnanswered::kRetryPause + 1);
  EXPECT_EQ(draftCount(), 1);
  EXPECT_EQ(KRDraftMedia::boxDrafts().size(), 1u);
  EXPECT_EQ(storedNotes(text), 0);
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 0);

  ASSERT_NO_FATAL_FAILURE(sendTheDraftAgain());
  ASSERT_TRUE(waitForEnd());
  ASSERT_TRUE(waitUntil([] { return draftCount() == 0; }));
  EXPECT_EQ(storedNotes(text), 1);
  EXPECT_EQ(notePosts(), 1);
  EXPECT_EQ(heardCount(kKRRefreshFeedNotification), 1);
}

}  // namespace
