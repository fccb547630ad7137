#pragma once

// A signed-in couple's store with notes and anniversaries written as the synchronisation writes them.
#include "tests/Classes/AppEnvironmentForTests.h"
#include "tests/support/TestCase.h"
#include "tests/support/UIDriver.h"
#include "tests/standin/StandinTestSupport.h"

#include "Classes/DB/KRStoreEngine.h"

#include "Classes/DB/rows/KRFavorite.h"
#include "Classes/DB/rows/KRNote.h"
#include "Classes/Model/KRRestFavorite.h"
#include "Classes/Model/KRRestLover.h"
#include "Classes/Model/KRRestNote.h"
#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"
#include "Classes/shell/helpers/NSDate+Extension.h"

#include <QJsonArray>
#include <QJsonObject>

// Couples seeded so far, one per test, whatever the fixture's base.
inline int memoryCouples = 0;

// On a window with a driver, so the screens' tests share it; Base may add more (the voice output).
template <typename Base = korrintest::UITestCase>
class MemoryFixtureOn : public Base {
 protected:
  void SetUp() override {
    Base::SetUp();
    // A signed-in couple: the store reads its account from the session.
    auto info = KRUserInfo::shareInfo();
    // The memories synchronise on opening: with a token of a couple of its own the stand-in answers, bringing
    // nothing, so the store holds what the test writes.
    auto& service = standin_test::coupleStandin();
    const auto couple =
        service.seedCouple(QStringLiteral("memories%1@korrin.test").arg(++memoryCouples), standin_test::md5(QStringLiteral("pw")));
    info->setAccess_token(service.issueTokens(couple.maleId).accessToken);
    info->setMe(std::make_shared<KRRestUser>(QJsonValue(QJsonObject{{"id", 1001}, {"gender", 1}})));
    info->setOther(std::make_shared<KRRestUser>(QJsonValue(QJsonObject{{"id", 1002}, {"gender", 2}})));
    info->setLover(std::make_shared<KRRestLover>(QJsonValue(QJsonObject{{"fell_in_love_date", "2015-03-01"}})));
  }
  void TearDown() override {
    KRUserInfo::shareInfo()->clear();
    if (const auto engine = KRStoreEngine::shareInstance()) engine->closeDB();
    Base::TearDown();
  }

  static std::shared_ptr<KRStoreEngine> openEngine() { return KRStoreEngine::shareInstance(); }

  static qint64 dayStart(int day) { return NSDate_Extension::dateNumberToTimestamp(day); }

  static std::shared_ptr<KRRestNote> note(qint64 id, qint64 time, const QString& text = QStringLiteral("note"),
                                          int status = 10) {
    return std::make_shared<KRRestNote>(QJsonValue(QJsonObject{{"id", id},
                                                               {"event_happen_datetime", time},
                                                               {"resource_type", 1},
                                                               {"status", status},
                                                               {"resource", QJsonObject{{"content", text}}}}));
  }
  static std::shared_ptr<KRRestNote> pictures(qint64 id, qint64 time, int count, int status = 10,
                                              const QString& text = QStringLiteral("photos")) {
    QJsonArray images;
    for (int i = 0; i < count; ++i) {
      images.append(QJsonObject{{"host", "img.test"}, {"path", QStringLiteral("p%1_%2.jpg").arg(id).arg(i)}});
    }
    return std::make_shared<KRRestNote>(QJsonValue(QJsonObject{{"id", id},
                                                               {"event_happen_datetime", time},
                                                               {"resource_type", 5},
                                                               {"status", status},
                                                               {"resource", QJsonObject{{"images", images}, {"description", text}}}}));
  }
  void store(const std::shared_ptr<KRRestNote>& n) { ASSERT_TRUE(openEngine()->insertModel(n->toDBModel())); }

  static std::shared_ptr<KRRestFavorite> favorite(qint64 id, const QString& date, int type = 20,
                                                  const QString& desc = QStringLiteral("纪念"), int status = 10) {
    return std::make_shared<KRRestFavorite>(QJsonValue(QJsonObject{
        {"id", id}, {"date", date}, {"favorite_type", type}, {"type", type}, {"description", desc}, {"status", status}}));
  }
  void store(const std::shared_ptr<KRRestFavorite>& f) { ASSERT_TRUE(openEngine()->insertModel(f->toDBModel())); }
  static QString dateText(int day) { return NSDate_Extension::getDateString(NSDate_Extension::dateFromNumber(day)); }
};

using MemoryFixture = MemoryFixtureOn<>;
