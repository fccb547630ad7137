#include "tests/Classes/account/AccountScreenFixture.h"

#include "Classes/account/KRLoveDateViewController.h"
#include "Classes/shell/KRRefreshNames.h"
#include "Classes/shell/NSDate+Extension.h"
#include "Classes/shell/NSNotification+KRNotification.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/UI/Controls/Button.h"
#include "Platform/UI/Input/DatePicker.h"
#include "Platform/UI/Input/TextField.h"

#include <QColor>

namespace {

// Every refresh notification posted while it lives, as "name op type".
struct RefreshPosts {
  RefreshPosts() {
    for (const QString& name : {kKRRefreshProfileNotification, kKRRefreshFeedNotification,
                                kKRRefreshMemoryNotification, kKRRefreshAlbumNotification}) {
      ids.push_back(fnd::NotificationCenter::defaultCenter().addObserver(name, [this](const fnd::Notification& n) {
        posts.append(QStringLiteral("%1 %2 %3")
                         .arg(n.name())
                         .arg(NSNotification_KRNotification::operation(n).value_or(0))
                         .arg(NSNotification_KRNotification::type(n).value_or(0)));
      }));
    }
  }
  ~RefreshPosts() {
    for (auto id : ids) fnd::NotificationCenter::defaultCenter().removeObserver(id);
  }
  RefreshPosts(const RefreshPosts&) = delete;
  RefreshPosts& operator=(const RefreshPosts&) = delete;
  QStringList posts;
  std::vector<fnd::NotificationCenter::ObserverId> ids;
};

class LoveDateTest : public AccountScreens {
 protected:
  // The page pushed over a root screen, as the our-information screen pushes it.
  std::shared_ptr<KRLoveDateViewController> open() {
    mount(std::make_shared<KRSecondViewController>());
    auto page = std::make_shared<KRLoveDateViewController>();
    nav_->pushViewController(page, false);
    settle();
    standin_->service().clearCalls();
    return page;
  }
  void storeDate(const QString& text) {
    KRUserInfo::shareInfo()->lover()->setFell_in_love_date(text);
  }
  [[nodiscard]] int loverPuts() const {
    int n = 0;
    for (const auto& c : standin_->service().calls()) n += c.method == "PUT" && c.path.startsWith("/api/v2/lover/");
    return n;
  }
  [[nodiscard]] QString serviceDate() {
    const auto out = call(KRHttpApi::apiLoverWithData({}, QStringLiteral("GET")));
    return out->data.toObject().value(QStringLiteral("fell_in_love_date")).toString();
  }
  static fnd::Date today() { return fnd::Date(fnd::Clock::now()); }
};

TEST_F(LoveDateTest, WithoutAStoredDayTheWheelOpensOnTodayAndSavingSendsItAndTellsTheOtherScreens) {
  auto page = open();
  EXPECT_EQ(page->title(), QStringLiteral("设置相恋时间"));
  const QString todayText = NSDate_Extension::getDateString(today());
  EXPECT_EQ(NSDate_Extension::getDateString(page->datePicker()->date()), todayText);
  EXPECT_EQ(page->lovedateField()->text(), todayText + "  " + NSDate_Extension::toLunar(today()));
  EXPECT_FALSE(page->lovedateField()->isEnabled());
  // The wheel offers no day after today.
  page->datePicker()->spinToDate(today().dateByAddingTimeInterval(5 * 86400));
  EXPECT_EQ(NSDate_Extension::getDateString(page->datePicker()->date()), todayText);

  RefreshPosts posts;
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitFor([&] { return toastShown(QStringLiteral("修改成功")); }));
  EXPECT_EQ(toastTexts().first(), QStringLiteral("修改中..."));
  EXPECT_EQ(loverPuts(), 1);
  EXPECT_EQ(serviceDate(), todayText);
  EXPECT_EQ(KRUserInfo::shareInfo()->lover()->fell_in_love_date().toString(), todayText);
  // Archived at once: a fresh read of the archive has it.
  KRUserInfo restored;
  ASSERT_TRUE(restored.unarchiveFromDisk());
  EXPECT_EQ(restored.lover()->fell_in_love_date().toString(), todayText);
  EXPECT_EQ(posts.posts, (QStringList{kKRRefreshProfileNotification + " 0 0", kKRRefreshFeedNotification + " 4 9",
                                      kKRRefreshMemoryNotification + " 4 5"}));
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
}

TEST_F(LoveDateTest, AChosenDayIsShownWithItsLunarDateAndSavedAsTheServiceDay) {
  storeDate(QStringLiteral("2014-02-14"));
  auto page = open();
  const auto stored = *NSDate_Extension::dateFromDateString(QStringLiteral("2014-02-14"));
  EXPECT_TRUE(NSDate_Extension::dateIsSameDay(page->datePicker()->date(), stored));
  EXPECT_EQ(page->lovedateField()->text(), "2014-02-14  " + NSDate_Extension::toLunar(stored));

  const auto chosen = *NSDate_Extension::dateFromDateString(QStringLiteral("2015-05-20"));
  page->datePicker()->spinToDate(chosen);
  EXPECT_TRUE(page->lovedateField()->text().startsWith(QStringLiteral("2015-05-20  ")));
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitFor([&] { return toastShown(QStringLiteral("修改成功")); }));
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 1u);
  EXPECT_EQ(serviceDate(), QStringLiteral("2015-05-20"));
}

TEST_F(LoveDateTest, TheStoredDayAndTheEpochAreAnsweredWithoutARequest) {
  storeDate(QStringLiteral("2014-02-14"));
  auto page = open();
  // Moved away and back to the stored day.
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2016-01-01")));
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2014-02-14")));
  driver().tap(page->doneButton());
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("修改成功")});
  // The wheel's earliest moment is the epoch itself.
  KRToast::clearHistory();
  page->datePicker()->spinToDate(fnd::Date(-86400.0 * 400));
  EXPECT_EQ(page->datePicker()->date().timeIntervalSince1970(), 0);
  driver().tap(page->doneButton());
  EXPECT_EQ(toastTexts(), QStringList{QStringLiteral("日期超出范围")});
  standin_test::spin(200);
  EXPECT_EQ(loverPuts(), 0);
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
}

TEST_F(LoveDateTest, AFailedSaveStoresNothingAndStays) {
  storeDate(QStringLiteral("2014-02-14"));
  auto page = open();
  standin_->service().injectFault(standin::Fault::httpStatus(QStringLiteral("/api/v2/lover/"), 500, 500,
                                                             QStringLiteral("服务器繁忙")));
  RefreshPosts posts;
  page->datePicker()->spinToDate(*NSDate_Extension::dateFromDateString(QStringLiteral("2015-05-20")));
  driver().tap(page->doneButton());
  ASSERT_TRUE(waitFor([&] { return KRToast::history().size() >= 2; }));
  EXPECT_EQ(KRToast::history().back().kind, KRToast::Kind::Error);
  EXPECT_FALSE(toastShown(QStringLiteral("修改成功")));
  EXPECT_EQ(KRUserInfo::shareInfo()->lover()->fell_in_love_date().toString(), QStringLiteral("2014-02-14"));
  EXPECT_TRUE(posts.posts.isEmpty());
  settle();
  EXPECT_EQ(nav_->viewControllers().size(), 2u);
  EXPECT_TRUE(page->lovedateField()->text().startsWith(QStringLiteral("2015-05-20")));
}

TEST_F(LoveDateTest, Screenshot) {
  storeDate(QStringLiteral("2014-02-14"));
  auto page = open();
  KRToast::dismiss();
  settle();
  const QImage shot = driver().screenshot(tempPath(QStringLiteral("lovedate.png")));
  ASSERT_FALSE(shot.isNull());
  const double s = shot.width() / 375.0;
  const auto at = [&](const ui::View::Ptr& v, double dx, double dy) {
    const auto p = v->convertPointToView(ui::Point(dx, dy), nullptr);
    return QColor(shot.pixel(int(p.x * s), int(p.y * s)));
  };
  // The field box is white inside its grey border, on the page's light background.
  const auto box = page->lovedateField()->superview();
  EXPECT_EQ(at(box, box->bounds().width() - 4, 20), QColor(Qt::white));
  EXPECT_EQ(at(page->view(), 5, 140), QColor(0xF2, 0xF2, 0xF2));
  // The field's text darkens its left part.
  bool dark = false;
  for (int x = 2; x < 80 && !dark; ++x) dark = at(page->lovedateField(), x, 18).lightness() < 140;
  EXPECT_TRUE(dark);
}

}  // namespace
