#include "tests/Classes/settings/SettingsPagesFixture.h"

#include "Classes/Model/KRUserInfo.h"
#include "Classes/notes/KRCoverView.h"
#include "Classes/settings/KRChangeItemViewController.h"
#include "Classes/settings/KRProfileViewController.h"
#include "Classes/settings/KRShowOffViewController.h"

#include "Platform/UI/Controllers/NavigationBar.h"
#include "Platform/UI/Drawing/Image.h"
#include "Platform/UI/Views/ImageView.h"
#include "Platform/UI/Views/Label.h"
#include "Platform/UI/Views/Screen.h"

#include <cmath>

namespace {

const testing::Environment* const kServices = testing::AddGlobalTestEnvironment(new SettingsServices);

class ShowOffTest : public SettingsPages {
 protected:
  void SetUp() override {
    SettingsPages::SetUp();
    (void)kServices;
    openTab();
    standin_->service().clearCalls();
  }
  std::shared_ptr<KRShowOffViewController> open() { return pushed(std::make_shared<KRShowOffViewController>()); }
  [[nodiscard]] int statsCalls() const {
    int n = 0;
    for (const auto& c : standin_->service().calls()) n += c.path.endsWith(QStringLiteral("/stats/")) ? 1 : 0;
    return n;
  }
  [[nodiscard]] static QStringList texts(const KRShowOffViewController& page) {
    QStringList out;
    for (const auto& c : page.counters()) out << c->text();
    return out;
  }
};

TEST_F(ShowOffTest, CountersStartAtZeroAndFollowTheStatistics) {
  KRUserInfo::shareInfo()->me()->setNickname(QString());
  KRUserInfo::shareInfo()->setDeclaration(QString());
  const auto page = open();
  EXPECT_EQ(page->nickNameLabel()->text(), QStringLiteral("我们"));
  EXPECT_EQ(page->decleration()->text(), QStringLiteral("点击添加你们的恋爱宣言"));
  EXPECT_TRUE(page->loveDayLabel()->text().startsWith(QStringLiteral("相恋第")));
  EXPECT_EQ(texts(*page), (QStringList{"0个点滴", "0个约会", "0个纪念日", "0张照片", "0个视频", "0条语音"}));
  EXPECT_TRUE(waitUntil([&] { return statsCalls() == 1 && page->stats() != nullptr; }));

  page->setStats(std::make_shared<KRRestShowOff>(QJsonObject{{"note_count", 12},
                                                             {"dating_count", "3"},
                                                             {"favorite_count", 2},
                                                             {"image_count", 40},
                                                             {"video_count", QJsonValue::Null},
                                                             {"audio_count", 5}}));
  EXPECT_EQ(texts(*page), (QStringList{"12个点滴", "3个约会", "2个纪念日", "40张照片", "0个视频", "5条语音"}));

  KRUserInfo::shareInfo()->me()->setNickname(QStringLiteral("阿明"));
  KRUserInfo::shareInfo()->other()->setNickname(QStringLiteral("小暖"));
  page->refreshUserInfo();
  EXPECT_EQ(page->nickNameLabel()->text(), QStringLiteral("阿明 & 小暖"));

  const Shot shot = shoot(QStringLiteral("showoff.png"));
  ASSERT_FALSE(shot.image.isNull());
  EXPECT_TRUE(near(shot.at(page->infoView(), 5, page->infoView()->bounds().height() - 5), QColor(Qt::white)));
  const auto& photo = page->groupPhotoView();
  EXPECT_FALSE(near(shot.at(photo, 10, photo->bounds().height() - 10), QColor(Qt::white), 60));
}

TEST_F(ShowOffTest, ADownwardReleaseAsksAgainAndAnUpwardFlickDoesNot) {
  const auto page = open();
  ASSERT_TRUE(waitUntil([&] { return statsCalls() == 1; }));
  const double rest = page->groupPhotoView()->frame().height();
  ui::Point target(0, -80);
  page->scrollView()->setContentOffset(ui::Point(0, -40));
  EXPECT_EQ(page->groupPhotoView()->frame().height(), rest + 40);
  page->scrollViewWillEndDragging(*page->scrollView(), ui::Point(0, 300), &target);
  EXPECT_EQ(target, ui::Point(0, 0));
  EXPECT_FALSE(page->needsUpdate());
  page->scrollViewWillEndDragging(*page->scrollView(), ui::Point(0, -300), &target);
  EXPECT_TRUE(page->needsUpdate());
  ASSERT_TRUE(waitUntil([&] { return statsCalls() == 2; }));
  page->scrollView()->setContentOffset(ui::Point(0, 0));
  EXPECT_FALSE(page->needsUpdate());
  EXPECT_EQ(page->groupPhotoView()->frame().height(), rest);
}

TEST_F(ShowOffTest, TheBarDarkensOverThePhotoAndTheSkinComesBackOnLeaving) {
  const auto& bar = *nav_->navigationBar();
  const auto skinned = bar.backgroundImageForBarMetrics(ui::BarMetrics::Default);
  const auto page = open();
  const auto shown = bar.backgroundImageForBarMetrics(ui::BarMetrics::Default);
  ASSERT_NE(shown, nullptr);
  ASSERT_NE(shown, skinned);
  EXPECT_NEAR(shown->size().width, ui::Screen::mainScreen().bounds().width(), 1);
  EXPECT_NEAR(shown->size().height, 64, 1);
  const QImage& fade = shown->cgImage();
  EXPECT_NEAR(fade.pixelColor(fade.width() / 2, 0).alphaF(), 0.6, 0.03);
  EXPECT_LT(fade.pixelColor(fade.width() / 2, fade.height() - 1).alphaF(), 0.03);
  EXPECT_EQ(fade.pixelColor(fade.width() / 2, 0).black(), 255);
  nav_->popViewControllerAnimated(false);
  settle();
  EXPECT_EQ(bar.backgroundImageForBarMetrics(ui::BarMetrics::Default), skinned);
}

TEST_F(ShowOffTest, TapsOnPeopleAndTheProfileButtonOpenOurInformationAndCountersDoNothing) {
  const auto page = open();
  driver().tap(page->counters()[4]);
  settle();
  EXPECT_EQ(nav_->topViewController(), page);
  driver().tap(page->meAvatar());
  settle();
  EXPECT_NE(top<KRProfileViewController>(), nullptr);
  nav_->popViewControllerAnimated(false);
  settle();

  // The profile button of the bar, too.
  const auto& right = nav_->navigationBar()->rightViews();
  ASSERT_EQ(right.size(), 1u);
  driver().tap(right.front());
  settle();
  EXPECT_NE(top<KRProfileViewController>(), nullptr);
}

TEST_F(ShowOffTest, AFailedPhotoUploadShowsTheEarlierPhoto) {
  const auto page = open();
  const auto earlier = ui::Image::imageWithColor(ui::Color::white(), ui::Size(10, 10));
  page->groupPhotoView()->setImage(earlier);
  store_->uploadService().injectFault(standin::Fault::httpStatus(QString(), 500, 500));
  page->uploadGroupPhoto(ui::Image::imageWithColor(ui::Color::red(), ui::Size(900, 900)));
  EXPECT_NE(page->groupPhotoView()->image(), earlier);
  ASSERT_TRUE(waitUntil([&] { return page->groupPhotoView()->image() == earlier; }));
  EXPECT_TRUE(toastShown(QStringLiteral("上传合影失败")));
  EXPECT_TRUE(KRUserInfo::shareInfo()->group_photo().isEmpty());

  page->uploadGroupPhoto(ui::Image::imageWithColor(ui::Color::red(), ui::Size(900, 900)));
  ASSERT_TRUE(waitUntil([&] { return !KRUserInfo::shareInfo()->group_photo().isEmpty(); }));
  const QJsonObject record = QJsonDocument::fromJson(KRUserInfo::shareInfo()->group_photo().toUtf8()).object();
  EXPECT_EQ(record.value(QStringLiteral("width")).toString(), QStringLiteral("480"));
  EXPECT_TRUE(store_->hasObject(standin::CloudStore::kNoteBucket, record.value(QStringLiteral("path")).toString()));
  settle();
  EXPECT_EQ(nav_->topViewController(), settings_);
}

TEST_F(ShowOffTest, AnUploadThatEndsUnderTheNicknameEditorClosesNothing) {
  KRUserInfo::shareInfo()->setGroup_photo(QString());
  const auto page = open();
  // The upload answers slowly; meanwhile the person opens our information and the nickname editor over the page
  // and starts typing.
  store_->uploadService().injectFault(standin::Fault::delay(QString(), 1.0));
  page->uploadGroupPhoto(ui::Image::imageWithColor(ui::Color::red(), ui::Size(900, 900)));
  driver().tap(page->meAvatar());
  settle();
  const auto profile = top<KRProfileViewController>();
  ASSERT_NE(profile, nullptr);
  tapCell(rowOf(*profile->tableView(), 1, 1));
  const auto editor = top<KRChangeItemViewController>();
  ASSERT_NE(editor, nullptr);
  ASSERT_TRUE(keys().type(QStringLiteral("阿树")));
  ASSERT_TRUE(waitUntil([&] { return !KRUserInfo::shareInfo()->group_photo().isEmpty(); }));
  settle();
  // Everything stays as the person left it, the typed text included.
  EXPECT_EQ(nav_->topViewController(), editor);
  EXPECT_EQ(nav_->viewControllers().size(), 4u);
  EXPECT_TRUE(editor->textView()->text().endsWith(QStringLiteral("阿树")));
  store_->uploadService().clearFaults();
}

TEST_F(ShowOffTest, TheFeedCoversPhotoOpensThePageWithItsPictures) {
  // A record that is not JSON counts as no photo.
  KRUserInfo::shareInfo()->setGroup_photo(QStringLiteral("{broken"));
  driver().tap(menu_->tabBar()->items()[0]);
  settle();
  const auto feedNav = std::dynamic_pointer_cast<ui::NavigationController>(drawer_->viewControllers().at(0));
  ASSERT_NE(feedNav, nullptr);
  const auto cover = UIScrollView_KRScrollCover::coverView(*feed_->tableView());
  ASSERT_NE(cover, nullptr);
  const auto photo = cover->imageView();
  driver().tapAt(photo->convertPointToView(photo->bounds().center(), nullptr));
  settle();
  const auto page = std::dynamic_pointer_cast<KRShowOffViewController>(feedNav->topViewController());
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->groupPhotoView()->image(), ui::Image::named(KRShowOffViewController::kDefaultPhoto));
  for (const auto& icon : page->icons()) {
    ASSERT_NE(icon->image(), nullptr);
    EXPECT_EQ(icon->frame().width(), std::floor(ui::Screen::mainScreen().bounds().width() * 0.125));
  }
  ASSERT_NE(page->loveIcon()->image(), nullptr);
  EXPECT_EQ(page->loveIcon()->frame().width(), 15);
  EXPECT_LT(page->loveIcon()->frame().maxX(), page->loveDayLabel()->frame().midX());

  KRToast::dismiss();
  settle();
  window_->layoutIfNeeded();
  const QImage image = driver().screenshot(tempPath(QStringLiteral("showoff-pictures.png")));
  ASSERT_FALSE(image.isNull());
  const double scale = image.width() / window_->bounds().width();
  const auto probe = [&](const ui::View::Ptr& v, double x, double y) {
    const auto p = v->convertPointToView(ui::Point(x, y), nullptr);
    return QColor(image.pixel(int(p.x * scale), int(p.y * scale)));
  };
  // The notes icon is a pink disc, the photos icon a green one, the default photo is not the plain backdrop.
  const auto& icons = page->icons();
  const QColor notes = probe(icons[0], 4, icons[0]->bounds().height() / 2);
  EXPECT_TRUE(near(notes, QColor(0xFF, 0x8F, 0xAB), 40)) << notes.name().toStdString();
  const QColor photos = probe(icons[3], 4, icons[3]->bounds().height() / 2);
  EXPECT_TRUE(near(photos, QColor(0x81, 0xC7, 0x84), 40)) << photos.name().toStdString();
  const auto& group = page->groupPhotoView();
  const QColor top = probe(group, 2, group->bounds().height() - 2);
  EXPECT_FALSE(near(top, QColor(Qt::white), 60)) << top.name().toStdString();
  feedNav->popViewControllerAnimated(false);
  settle();
}

}  // namespace
