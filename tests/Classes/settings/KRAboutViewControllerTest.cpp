#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/discover/KRWebViewController.h"

#include "Classes/settings/KRAboutViewController.h"
#include "Classes/shell/services/KRSkinManager.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Controllers/NavigationItem.h"
#include "Platform/UI/Controls/BarButtonItem.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

class AboutPageTest : public SettingsPages {
 protected:
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    shortVersion_ = fnd::Bundle::shortVersionString();
    build_ = fnd::Bundle::bundleVersion();
    fnd::Bundle::setShortVersionString(QStringLiteral("2.3"));
    fnd::Bundle::setBundleVersion(QStringLiteral("57"));
    openTab();
  }
  void TearDown() override {
    fnd::Bundle::setShortVersionString(shortVersion_);
    fnd::Bundle::setBundleVersion(build_);
    SettingsPages::TearDown();
  }
  QString shortVersion_;
  QString build_;

  // The address (without the token the service's own pages get) and title of the in-app browser on top.
  [[nodiscard]] QString pageOnTop() const {
    const auto page = std::dynamic_pointer_cast<KRWebViewController>(nav_->topViewController());
    return page ? page->url().section(QStringLiteral("?access_token="), 0, 0) + QStringLiteral("|") + page->title()
                : QString();
  }
};

TEST_F(AboutPageTest, TheRowOpensTheVersionJoinUsAndAgreementPages) {
  tapSettingsRow(2, 1);
  const auto about = top<KRAboutViewController>();
  ASSERT_NE(about, nullptr);
  EXPECT_EQ(pageEvents().filter(QStringLiteral("4_settings_")), QStringList{QStringLiteral("4_settings_click_about|")});
  EXPECT_EQ(about->title(), QStringLiteral("关于云笺集"));
  EXPECT_EQ(about->versionLabel()->text(), QStringLiteral("云笺集 V2.3(57)"));

  const auto& table = about->tableView();
  EXPECT_EQ(table->frame(), ui::Rect(0, about->versionLabel()->frame().maxY() + 42, 375, 44));
  EXPECT_FALSE(table->isScrollEnabled());
  ASSERT_EQ(about->numberOfRowsInSection(*table, 0), 1);
  const auto row = rowOf(*table, 0, 0);
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->textLabel()->text(), QStringLiteral("加入我们"));
  EXPECT_EQ(row->accessoryType(), ui::TableViewCellAccessoryType::None);
  EXPECT_TRUE(row->imageView()->image());

  const Shot shot = shoot(QStringLiteral("about.png"));
  ASSERT_FALSE(shot.image.isNull());
  // The hairline over the row, the skin's background beside the version.
  EXPECT_TRUE(near(shot.at(about->view(), 200, table->frame().minY() - 0.25), QColor(0xC8, 0xC8, 0xC8), 12));
  EXPECT_TRUE(near(shot.at(about->view(), 4, about->versionLabel()->frame().minY() - 10), QColor(0xF2, 0xF2, 0xF2), 6));
  bool inked = false;
  for (int x = 100; x < 275 && !inked; ++x) {
    inked = shot.at(about->view(), x, about->versionLabel()->frame().midY()).lightness() < 160;
  }
  EXPECT_TRUE(inked);

  const auto buttons = nav_->navigationBar()->rightViews();
  ASSERT_FALSE(buttons.empty());
  driver().tap(buttons.front());
  settle();
  EXPECT_EQ(pageOnTop(), QStringLiteral("http://admin.korrin-media.example/protocal.html|用户协议"));
  nav_->popViewControllerAnimated(false);
  settle();

  tapCell(row);
  EXPECT_EQ(pageOnTop(), QStringLiteral("http://www.korrin.norvale.example/join_us.html|加入我们"));
}

}  // namespace
