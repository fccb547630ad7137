#include "StoreFixture.h"

#include "Classes/DB/KRStoreCatalogue.h"
#include "Classes/DB/rows/KRComment.h"
#include "Classes/DB/rows/KRDraft.h"
#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRMessage.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/DB/rows/KRPlugin.h"
#include "Classes/DB/rows/KRQuote.h"
#include "Classes/DB/rows/OMBird.h"

using namespace KRStoreCatalogue;

namespace {

class StoreCatalogueTest : public StoreFixture {
 protected:
  void SetUp() override {
    StoreFixture::SetUp();
    engine = openEngine();
    ASSERT_TRUE(engine);
    ASSERT_TRUE(engine->inTransaction([](fnd::SqliteDatabase& db) {
      return db.executeStatements(QStringLiteral(
          // notes of one day (1000..1999) with every kind of status, one the day after, pictures
          "insert into note (id, event_happen_datetime, status, resource_type, content) values"
          " (1, 1000, 1, 1, 'morning'), (2, 1500, 19, 2, 'noon'), (3, 1600, 20, 1, 'hidden'),"
          " (4, 1700, 29, 5, 'hidden too'), (5, 1800, 30, 1, 'evening'), (6, 2000, 1, 1, 'next day');"
          "update note set resource = '[]';"
          "insert into favorite (id, date, status) values (1, 100, 1), (2, 100, 25), (3, 101, 30);"
          "insert into message (id, message_type, is_read, create_timestamp, expires, message_id, msg_to_content_id)"
          " values (1, 0, 0, 10, 0, 11, 0), (2, 0, 1, 20, 0, 12, 0), (3, 2, 0, 30, 0, 13, 6),"
          " (4, 5, 0, 40, 5000, 14, 1), (5, 4, 0, 50, 100, 15, 0);"
          "insert into comment (id, comment_to_note_id) values (2, 6), (1, 6), (3, 7);"
          "insert into draft (id, create_timestamp) values (1, 5), (2, 9);"
          "insert into quote (id, date, content) values (1, 100, 'a'), (2, 102, 'b'), (3, 103, 'c');"
          "insert into plugin (id, title, is_new) values (1, '晴川手札', 1), (2, 'weather', 1), (3, 'mall', 0);"
          "insert into bird (id, type, is_read, create_timestamp, msg_to_id) values"
          " (1, 1, 0, 10, 0), (2, 1, 1, 20, 0), (3, 1, 1, 30, 0), (4, 2, 0, 40, 7), (5, 3, 1, 50, 7),"
          " (6, 100, 0, 60, 0), (7, 1000, 1, 70, 0), (8, 1000, 0, 80, 0);"));
    }));
  }

  template <typename Row>
  std::vector<qint64> ids(const KRStoreConstraint& c) {
    std::vector<qint64> out;
    if (const auto rows = engine->selectModel<Row>(c)) {
      for (const auto& r : *rows) {
        out.push_back(r->id().toInteger());
      }
    }
    return out;
  }

  std::shared_ptr<KRStoreEngine> engine;
};

using Ids = std::vector<qint64>;

}  // namespace

TEST_F(StoreCatalogueTest, NotesForTheMemoriesLeaveOutHiddenStatusesAndKeepTheirOrder) {
  EXPECT_EQ(ids<KRNote>(memoryNotesOfDay(1000, 2000)), (Ids{5, 2, 1}));
  EXPECT_EQ(ids<KRNote>(memoryNotesOfDay(1000, 2000, 2)), (Ids{5, 2}));
  EXPECT_EQ(ids<KRNote>(memoryNotesOfDayBefore(1000, 1800)), (Ids{2}));
  EXPECT_EQ(engine->selectCountModel<KRNote>(memoryNoteCountOfDay(1000, 2000)), 3);
  EXPECT_EQ(ids<KRNote>(albumNotes()), (Ids{4, 2}));
  EXPECT_EQ(ids<KRNote>(notesAfterId(4)), (Ids{5, 6}));
  EXPECT_EQ(ids<KRNote>(memorySearch(QStringLiteral("ing"), 0)), (Ids{5, 1}));
  EXPECT_EQ(ids<KRNote>(memorySearch(QStringLiteral("ing"), 1)), Ids{});
}

TEST_F(StoreCatalogueTest, AnniversariesMessagesCommentsDraftsQuotesAndPlugins) {
  EXPECT_EQ(engine->selectOneModel<KRFavorite>(favoriteOfDay(100))->id().toInteger(), 1);
  EXPECT_EQ(ids<KRFavorite>(liveFavorites()), (Ids{1, 3}));
  EXPECT_TRUE(engine->deleteModel<KRFavorite>(favoritesOfDate(100)));
  EXPECT_EQ(ids<KRFavorite>(liveFavorites()), (Ids{3}));

  EXPECT_EQ(ids<KRMessage>(unreadMessagesOfType(0)), (Ids{1}));
  EXPECT_EQ(engine->selectCountModel<KRMessage>(messagesOfType(0)), 2);
  EXPECT_EQ(ids<KRMessage>(liveMessagesOfType(5, 1000)), (Ids{4}));
  EXPECT_EQ(ids<KRMessage>(liveMessagesOfType(4, 1000)), Ids{});
  EXPECT_EQ(engine->selectOneModel<KRMessage>(newestMessageOfType(0))->id().toInteger(), 2);
  EXPECT_EQ(ids<KRMessage>(messagesOfTypeUnreadFirst(0)), (Ids{1, 2}));
  EXPECT_EQ(engine->selectCountModel<KRMessage>(unreadMessagesOfTypes(2, 0)), 2);
  EXPECT_EQ(engine->selectCountModel<KRMessage>(unreadLiveMessagesOfTypes(5, 4, 60)), 2);
  EXPECT_EQ(engine->selectOneModel<KRMessage>(messageOfTypeWithMessageId(4, 15))->id().toInteger(), 5);
  EXPECT_EQ(engine->selectOneModel<KRMessage>(messageWithMessageId(QStringLiteral("14")))->id().toInteger(), 4);
  EXPECT_TRUE(engine->updateModel<KRMessage>(markRepliesToNoteRead(6)));
  EXPECT_TRUE(engine->updateModel<KRMessage>(markReadByRecord(1, 5)));
  EXPECT_TRUE(engine->updateModel<KRMessage>(markReadByMessageId(11, 0)));
  EXPECT_TRUE(engine->updateModel<KRMessage>(markReadByTypeAndMessageId(4, 15)));
  EXPECT_EQ(engine->selectCountModel<KRMessage>({QStringLiteral("where is_read = 0"), {}}), 0);
  EXPECT_TRUE(engine->deleteModel<KRMessage>(messagesOfTypeToDelete(0)));
  EXPECT_EQ(engine->selectCountModel<KRMessage>(), 3);

  EXPECT_EQ(ids<KRComment>(commentsOfNote(6)), (Ids{1, 2}));
  EXPECT_EQ(engine->selectOneModel<KRComment>(commentById(3))->id().toInteger(), 3);
  EXPECT_EQ(ids<KRDraft>(draftsNewestFirst()), (Ids{2, 1}));
  EXPECT_TRUE(engine->deleteModel<KRDraft>(draftById(2)));
  EXPECT_EQ(engine->selectOneModel<KRQuote>(quoteOfDay(102))->content().toString(), QStringLiteral("b"));
  EXPECT_EQ(ids<KRQuote>(quotesAfterDay(101)), (Ids{2, 3}));

  EXPECT_EQ(ids<KRPlugin>(pluginsWithoutBook()), (Ids{2, 3}));
  EXPECT_EQ(engine->selectOneModel<KRPlugin>(bookPlugin())->id().toInteger(), 1);
  EXPECT_EQ(engine->selectCountModel<KRPlugin>(newPlugins()), 2);
  EXPECT_TRUE(engine->updateModel<KRPlugin>(clearBookNewMark()));
  EXPECT_EQ(engine->selectCountModel<KRPlugin>(newPlugins()), 1);
}

TEST_F(StoreCatalogueTest, CommunityNotificationLists) {
  EXPECT_EQ(ids<OMBird>(unreadBirds(KRBirdList::Buds)), (Ids{1}));
  EXPECT_EQ(ids<OMBird>(readBirds(KRBirdList::Buds)), (Ids{3, 2}));
  EXPECT_EQ(ids<OMBird>(readBirds(KRBirdList::Buds, 1)), (Ids{3}));
  EXPECT_EQ(ids<OMBird>(readBirdsBefore(KRBirdList::Buds, 30)), (Ids{2}));
  EXPECT_EQ(ids<OMBird>(unreadBirds(KRBirdList::Replies)), (Ids{4}));
  EXPECT_EQ(ids<OMBird>(readBirds(KRBirdList::Replies)), (Ids{5}));
  EXPECT_EQ(ids<OMBird>(unreadBirds(KRBirdList::Notices)), (Ids{8, 6}));
  EXPECT_EQ(ids<OMBird>(readBirdsBefore(KRBirdList::Notices, 80)), (Ids{7}));
  EXPECT_EQ(engine->selectCountModel<OMBird>(unreadBirds(KRBirdList::Notices)), 2);
  EXPECT_EQ(engine->selectCountModel<OMBird>(unreadBirdsAll()), 4);
  EXPECT_EQ(engine->selectOneModel<OMBird>(newestBirdOfType(1000))->id().toInteger(), 8);
  EXPECT_EQ(engine->selectOneModel<OMBird>(birdById(QStringLiteral("6")))->type().toInteger(), 100);
  EXPECT_TRUE(engine->updateModel<OMBird>(markRepliesAboutTargetRead(7)));
  EXPECT_TRUE(engine->updateModel<OMBird>(markBirdRead(1)));
  EXPECT_TRUE(engine->updateModel<OMBird>(markAppealSent(1)));
  EXPECT_EQ(engine->selectOneModel<OMBird>(birdById(1))->msg_content_id().toInteger(), 1);
  EXPECT_TRUE(engine->updateModel<OMBird>(markBirdsRead(KRBirdList::Notices)));
  EXPECT_EQ(engine->selectCountModel<OMBird>(unreadBirdsAll()), 0);
  EXPECT_TRUE(engine->updateModel<OMBird>(markBirdsRead(KRBirdList::Buds)));
  EXPECT_TRUE(engine->updateModel<OMBird>(markBirdsRead(KRBirdList::Replies)));
}
