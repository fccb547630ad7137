/*
 * Checks that operation and type codes attached to a notification survive the trip through the
 * notification centre. The first two tests post notifications to observers that read both codes
 * back into one shared list; the last changes the codes directly. The codes travel apart from
 * name, object and user info, and either may be absent.
 */
#include "Classes/shell/helpers/KRRefreshNames.h"
#include "Classes/shell/helpers/KRRefreshOperation.h"
#include "Classes/shell/helpers/KRRefreshType.h"
#include "Classes/shell/helpers/NSNotification+KRNotification.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "tests/support/TestCase.h"

#include <optional>
#include <utility>
#include <vector>

namespace {

namespace KRN = NSNotification_KRNotification;
using Codes = std::pair<std::optional<int>, std::optional<int>>;

class KRNotificationTest : public korrintest::TestCase {
 protected:
  // One entry per delivery, operation first and type second, in the order the observers ran.
  std::vector<Codes> seen;
  void observe(const QString& name) {
    fnd::NotificationCenter::defaultCenter().addObserver(
        name, [this](const fnd::Notification& n) { seen.emplace_back(KRN::operation(n), KRN::type(n)); });
  }
};

TEST_F(KRNotificationTest, EveryObserverReadsTheCodesBack) {
  observe(kKRRefreshFeedNotification);
  observe(kKRRefreshFeedNotification);
  const QVariantMap data{{"data", QVariantMap{{"id", 12}}}};
  const auto n =
      KRN::notificationWithName(kKRRefreshFeedNotification, KRRefreshOperationNotePosted, KRRefreshTypeNote, data);
  EXPECT_EQ(n.name(), "com.norvale.korrin.refresh.feed");
  EXPECT_EQ(n.object(), nullptr);
  EXPECT_EQ(n.userInfo(), data);  // the codes are not in the user info
  fnd::NotificationCenter::defaultCenter().post(n);
  // Registering twice for one name gives two deliveries of a single post, and reading the codes
  // does not use them up.
  EXPECT_EQ(seen, (std::vector<Codes>{{6, 1}, {6, 1}}));
}

TEST_F(KRNotificationTest, AbsentCodesReadBackAsAbsent) {
  observe(kKRRefreshDatingNotification);
  observe(kKRRefreshSettingsNotification);
  fnd::NotificationCenter::defaultCenter().post(
      KRN::notificationWithName(kKRRefreshDatingNotification, KRRefreshOperationReload, std::nullopt));
  fnd::NotificationCenter::defaultCenter().post(
      KRN::notificationWithName(kKRRefreshDatingNotification, std::nullopt, std::nullopt));
  fnd::NotificationCenter::defaultCenter().postNotificationName(kKRRefreshSettingsNotification);  // plain post
  // The empty last pair comes from the plain post, which never went through the helper and so has
  // no codes to read.
  EXPECT_EQ(seen, (std::vector<Codes>{{4, std::nullopt}, {std::nullopt, std::nullopt}, {}}));
}

TEST_F(KRNotificationTest, SettersChangeAndClearTheCodes) {
  auto n = KRN::notificationWithName(kKRRefreshMemoryNotification, KRRefreshOperationCreated, KRRefreshTypeMemory);
  KRN::setOperation(n, KRRefreshOperationDeleted);
  KRN::setType(n, std::nullopt);
  EXPECT_EQ(KRN::operation(n), 2);
  EXPECT_EQ(KRN::type(n), std::nullopt);
  KRN::setType(n, 0);  // zero is a code, not absence
  EXPECT_EQ(KRN::type(n), 0);
}

}  // namespace
