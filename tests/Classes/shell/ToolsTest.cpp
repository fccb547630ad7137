#include "Classes/shell/Tools.h"

#include "Classes/Model/KRRestUser.h"
#include "Classes/Model/KRUserInfo.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Clock.h"
#include "Platform/Foundation/Crypto.h"
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/Locale.h"
#include "Platform/Foundation/Sandbox.h"
#include "Platform/Foundation/TimeZone.h"
#include "tests/support/TestCase.h"

#include <QRegularExpression>
#include <QSet>

namespace {

QString sha1(const QString& text) { return fnd::Crypto::sha1Hex(text.toUtf8()); }
QString md5(const QString& text) { return fnd::Crypto::md5Hex(text.toUtf8()); }

// 2015-01-02 10:00 in Shanghai.
constexpr double kNow = 1420164000;

class ToolsTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    TestCase::SetUp();
    ASSERT_TRUE(fnd::TimeZone::setCurrent("Asia/Shanghai"));
    fnd::Locale::setCurrent(fnd::Locale("zh_CN"));
    fnd::Clock::setVirtualNow(kNow);
  }
  void TearDown() override {
    KRUserInfo::shareInfo()->setMe(nullptr);
    Tools::setCommunityUserHashIDProvider(nullptr);
    fnd::TimeZone::setCurrent(savedZone_);
    fnd::Locale::setCurrent(savedLocale_);
    TestCase::TearDown();
  }

 private:
  fnd::TimeZone savedZone_ = fnd::TimeZone::current();
  fnd::Locale savedLocale_ = fnd::Locale::current();
};

bool matches(const QString& text, const QString& pattern) {
  return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

}  // namespace

TEST_F(ToolsTest, DirectoriesLiveInDocumentsAndAreMadeWhenMissing) {
  EXPECT_EQ(Tools::getDocumentPath(), fnd::Sandbox::documentsPath());
  EXPECT_EQ(Tools::expressionPath(), fnd::Sandbox::documentsPath() + "/expression");
  EXPECT_TRUE(fnd::FileManager::isDirectory(Tools::expressionPath()));
  EXPECT_EQ(Tools::resourcePath(), fnd::Sandbox::documentsPath() + "/resource");
  EXPECT_TRUE(fnd::FileManager::isDirectory(fnd::Sandbox::documentsPath() + "/resource"));
}

TEST_F(ToolsTest, CacheFilesOfLinksKeepTheTextAndLowerTheExtension) {
  const auto upper = *fnd::URL::URLWithString("http://cdn.example.com/a/Photo.JPG");
  const auto lower = *fnd::URL::URLWithString("http://cdn.example.com/a/Photo.jpg");
  const QString upperPath = Tools::locationPathWithURL(upper);
  EXPECT_EQ(upperPath, Tools::resourcePath() + "/" + md5("http://cdn.example.com/a/Photo.JPG") + ".jpg");
  EXPECT_NE(upperPath, Tools::locationPathWithURL(lower));
  EXPECT_TRUE(Tools::locationPathWithURL(lower).endsWith(".jpg"));
  EXPECT_EQ(Tools::locationPathWithURL(*fnd::URL::URLWithString("http://cdn.example.com/a/voice")),
            Tools::resourcePath() + "/" + md5("http://cdn.example.com/a/voice"));

  EXPECT_EQ(Tools::defaultHeadPathWith("", 1), std::nullopt);
  EXPECT_EQ(Tools::defaultHeadPathWith("lily", 2), Tools::resourcePath() + "/" + md5("lily2"));
}

TEST_F(ToolsTest, CoupleObjectNamesByKindAndAccount) {
  const QString deviceOwner = sha1(fnd::Device::identifier() + sha1("velkrun"));
  struct Case {
    int kind;
    QString prefix;
    QString extension;
  };
  const std::vector<Case> cases = {{1, "image", "jpg"},  {2, "avatar", "jpg"}, {3, "audio", "amr"}, {4, "video", "mp4"},
                                   {5, "photos", "jpg"}, {0, "", ""},          {6, "", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind);
    const QString name = Tools::getKRResourceNameWith(static_cast<KRResourceFileKind>(c.kind), 1);
    EXPECT_TRUE(matches(name, QString("%1_%2[0-9a-f]{32}\\.%3").arg(c.prefix, deviceOwner, c.extension)))
        << name.toStdString();
  }

  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", 10086}, {"nickname", "a"}}));
  EXPECT_TRUE(
      Tools::getKRResourceNameWith(KRResourceFileKindImage, 1).startsWith("image_" + sha1("10086" + sha1("velkrun"))));
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"id", "u-7"}}));
  EXPECT_TRUE(
      Tools::getKRResourceNameWith(KRResourceFileKindAudio, 1).startsWith("audio_" + sha1("u-7" + sha1("velkrun"))));
  KRUserInfo::shareInfo()->setMe(std::make_shared<KRRestUser>(QJsonObject{{"nickname", "a"}}));
  EXPECT_TRUE(Tools::getKRResourceNameWith(KRResourceFileKindImage, 1).startsWith("image_" + deviceOwner));
  EXPECT_EQ(Tools::deviceIdentifier(), Tools::deviceIdentifier());
  EXPECT_EQ(Tools::deviceIdentifier(), fnd::Device::identifier());
}

TEST_F(ToolsTest, CommunityObjectNames) {
  const QString deviceOwner = sha1(fnd::Device::identifier() + sha1("triveldon"));
  EXPECT_TRUE(matches(Tools::getOMResourceNameWith(1, 1), "image_" + deviceOwner + "[0-9a-f]{32}\\.jpg"));
  EXPECT_TRUE(matches(Tools::getOMResourceNameWith(2, 1), "avatar_" + deviceOwner + "[0-9a-f]{32}\\.jpg"));
  EXPECT_TRUE(matches(Tools::getOMResourceNameWith(3, 1), "_" + deviceOwner + "[0-9a-f]{32}\\."));
  const QString hashID = sha1("77" + sha1("triveldon"));
  Tools::setCommunityUserHashIDProvider([hashID] { return hashID; });
  EXPECT_TRUE(Tools::getOMResourceNameWith(2, 1).startsWith("avatar_" + hashID));
}

// Index and second alone collide (index 2 now equals index 1 a second later, and many uploads share a
// second); every name must be new.
TEST_F(ToolsTest, ObjectNamesNeverRepeat) {
  const auto timePart = [](const QString& name) { return name.mid(name.indexOf('_') + 41, 32); };
  const QString twoNow = timePart(Tools::getKRResourceNameWith(KRResourceFileKindImage, 2));
  const QString oneNow = timePart(Tools::getKRResourceNameWith(KRResourceFileKindImage, 1));
  fnd::Clock::setVirtualNow(kNow + 1);
  const QString oneLater = timePart(Tools::getKRResourceNameWith(KRResourceFileKindImage, 1));
  EXPECT_NE(twoNow, oneLater);
  EXPECT_NE(oneNow, twoNow);

  QSet<QString> names;
  for (int i = 0; i < 10000; ++i) {
    names.insert(Tools::getKRResourceNameWith(KRResourceFileKindPhotos, 1 + i % 9));
  }
  EXPECT_EQ(names.size(), 10000);
  for (const QString& name : names) {
    ASSERT_TRUE(matches(name, "photos_[0-9a-f]{72}\\.jpg"));
  }
}

TEST_F(ToolsTest, FeedbackPictureNameAndVersion) {
  const QString owner = sha1(fnd::Device::identifier() + sha1("velkrun"));
  EXPECT_EQ(Tools::getFeedbackImageName(), "Feedback_Image_iPhone_" + owner + "_1420164000.jpg");
  EXPECT_EQ(Tools::appVersion(), fnd::Bundle::shortVersionString());
}

TEST_F(ToolsTest, RelativeTimeTexts) {
  const auto now = static_cast<qint64>(kNow);
  struct Case {
    qint64 ago;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {0, "刚刚"},        {59, "刚刚"},       {-500, "刚刚"},      {60, "1分钟前"},
      {3599, "59分钟前"}, {3600, "1小时前"},  {86399, "23小时前"}, {86400, "一天前"},
      {172800, "两天前"}, {259200, "三天前"}, {345599, "三天前"},  {345600, "12-29"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tools::translateTimestampToRelativeTime(now - c.ago), QString::fromUtf8(c.expected)) << c.ago;
  }
  EXPECT_EQ(Tools::translateTimestampToRelativeTime(0), std::nullopt);
  EXPECT_EQ(Tools::translateTimestampToExplicitTime(0), std::nullopt);
  EXPECT_FALSE(Tools::createTimeInOneHour(0));
  EXPECT_TRUE(Tools::createTimeInOneHour(now - 3599));
  EXPECT_FALSE(Tools::createTimeInOneHour(now - 3600));
  EXPECT_TRUE(Tools::createTimeInOneHour(now + 7200));
}

TEST_F(ToolsTest, ExplicitTimeTextsTakeTheYearTestFirst) {
  // Now is 2 January 2015, 10:00 in Shanghai.
  struct Case {
    qint64 at;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {1420163700, "今天 09:55"},            // 2015-01-02 09:55
      {1420117500, "昨天 21:05"},            // 2015-01-01 21:05
      {1420031100, "2014年12月31日 21:05"},  // not 前天: another year
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tools::translateTimestampToExplicitTime(c.at), QString::fromUtf8(c.expected));
  }
  fnd::Clock::setVirtualNow(1426125600);  // 2015-03-12 10:00
  EXPECT_EQ(Tools::translateTimestampToExplicitTime(1425953220), QString::fromUtf8("前天 10:07"));
  EXPECT_EQ(Tools::translateTimestampToExplicitTime(1425866820), QString::fromUtf8("03月09日 10:07"));
}
