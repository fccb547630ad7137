#include "tests/support/UIDriver.h"

#include "Classes/Http/KRHttpClient.h"
#include "Classes/Http/community/OMHttpClient.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/KREnvironmentViewController.h"
#include "Classes/shell/widgets/KRNavManager.h"

#include "Platform/Foundation/UserDefaults.h"

#include <QColor>

namespace {

class KREnvironmentViewControllerTest : public korrintest::UITestCase {
 protected:
  void SetUp() override {
    UITestCase::SetUp();
    fnd::UserDefaults::standardUserDefaults()->registerDefaults(KRAppDelegate::registeredDefaults());
    page_ = std::make_shared<KREnvironmentViewController>();
    window()->setRootViewController(KRNavManager::shareInstance()->createNavControllerWithRootController(page_));
    advance(1);
  }
  void TearDown() override {
    window()->setRootViewController(nullptr);
    page_.reset();
    UITestCase::TearDown();
  }

  [[nodiscard]] ui::TableViewCell::Ptr cell(int row, int section) const {
    return page_->tableView()->cellForRowAtIndexPath(ui::IndexPath::indexPathForRow(row, section));
  }
  [[nodiscard]] std::vector<QString> checked(int section) const {
    std::vector<QString> out;
    for (int row = 0; row < page_->tableView()->numberOfRowsInSection(section); ++row) {
      const auto c = cell(row, section);
      if (c && c->accessoryType() == ui::TableViewCellAccessoryType::Checkmark) out.push_back(c->textLabel()->text());
    }
    return out;
  }

  std::shared_ptr<KREnvironmentViewController> page_;
};

TEST_F(KREnvironmentViewControllerTest, ListsBothServicesAndMovesTheCheckMarkButNeverTheClients) {
  EXPECT_EQ(page_->title(), QStringLiteral("环境选择"));
  const QStringList couple = KRHttpClient::domainArray();
  const QStringList community = OMHttpClient::domainArray();
  ASSERT_EQ(page_->tableView()->numberOfSections(), 2);
  ASSERT_EQ(page_->tableView()->numberOfRowsInSection(0), couple.size());
  ASSERT_EQ(page_->tableView()->numberOfRowsInSection(1), community.size());
  ASSERT_GE(couple.size(), 3);
  // Before any choice the registered defaults tick the first host of each.
  EXPECT_EQ(checked(0), std::vector<QString>{couple[0]});
  EXPECT_EQ(checked(1), std::vector<QString>{community[0]});

  const QString production = KRHttpClient::client_API()->domain();
  driver().tap(cell(2, 0));
  advance(1);
  EXPECT_EQ(fnd::UserDefaults::standardUserDefaults()->stringForKey(KREnvironmentViewController::kCoupleKey),
            couple[2]);
  EXPECT_EQ(checked(0), std::vector<QString>{couple[2]});
  EXPECT_EQ(checked(1), std::vector<QString>{community[0]});
  // Only the page's marks move: requests stay on the production host.
  EXPECT_EQ(KRHttpClient::client_API()->domain(), production);

  driver().tap(cell(1, 1));
  advance(1);
  EXPECT_EQ(checked(1), std::vector<QString>{community[1]});
  EXPECT_EQ(fnd::UserDefaults::standardUserDefaults()->stringForKey(KREnvironmentViewController::kCommunityKey),
            community[1]);

  // The check mark is drawn on the chosen row.
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("environment.png")));
  const double s = shot.width() / window()->bounds().width();
  const auto rowRect = page_->tableView()->rectForRowAtIndexPath(ui::IndexPath::indexPathForRow(2, 0));
  const ui::Rect inWindow = page_->tableView()->convertRectToView(rowRect, window().get());
  // A white row: its left edge is white; somewhere along its right end the mark is drawn in another colour.
  EXPECT_EQ(QColor(shot.pixel(int((inWindow.origin.x + 4) * s), int(inWindow.midY() * s))), QColor(Qt::white));
  bool mark = false;
  for (double x = inWindow.maxX() - 40; x < inWindow.maxX() - 2 && !mark; x += 0.5) {
    mark = QColor(shot.pixel(int(x * s), int(inWindow.midY() * s))) != QColor(Qt::white);
  }
  EXPECT_TRUE(mark);
}

}  // namespace
