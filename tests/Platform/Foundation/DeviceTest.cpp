/*
 * Covers the device identifier and its stored file, version comparison, model settings, the
 * pasteboard and the fallbacks of localized strings. Several tests change process-wide Device or
 * Sandbox state through static setters and then read it back through the matching getters.
 */
#include "Platform/Foundation/Device.h"
#include "Platform/Foundation/Localization.h"
#include "Platform/Foundation/Pasteboard.h"
#include "Platform/Foundation/Sandbox.h"
#include "tests/support/TestCase.h"

#include <QFile>
#include <QTemporaryDir>
#include <QUuid>

namespace {

using fnd::Device;

class DeviceTest : public korrintest::TestCase {};

TEST_F(DeviceTest, IdentifierIsMadeOnceAndKeptInTheSandbox) {
  const QString id = Device::identifier();
  EXPECT_FALSE(QUuid::fromString(id).isNull());
  EXPECT_EQ(id, id.toUpper());
  EXPECT_EQ(Device::identifier(), id);
  QFile file(fnd::Sandbox::libraryPath() + "/korrin.device-id");
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(file.readAll()), id);
  EXPECT_NE(Device::identifierForVendor(), id);

  // A later run finds what an earlier run stored.
  QTemporaryDir other;
  // Moving the sandbox root must make identifier() read the file under the new root; an answer
  // remembered from the first root would return id instead of the earlier value. The file has to
  // be written and closed before that call.
  fnd::Sandbox::setRoot(other.path());
  const QString earlier = "0F8FAD5B-D9CB-469F-A165-70867728950E";
  QFile stored(fnd::Sandbox::libraryPath() + "/korrin.device-id");
  ASSERT_TRUE(stored.open(QIODevice::WriteOnly));
  stored.write(earlier.toUtf8());
  stored.close();
  EXPECT_EQ(Device::identifier(), earlier);
}

TEST_F(DeviceTest, SystemVersionComparesNumerically) {
  struct Case {
    const char* a;
    const char* b;
    int expected;
  } cases[] = {{"9.3", "9.3", 0}, {"9.10", "9.2", 1}, {"8.4.1", "9", -1},
               {"9.0", "9", 0},   {"10.0", "9.3", 1}, {"7", "7.0.1", -1}};
  // Parts compare as numbers, so 9.10 is above 9.2 although it sorts lower as text. Missing parts
  // count as zero: 9.0 equals 9, and 7 is below 7.0.1.
  for (const auto& c : cases) {
    EXPECT_EQ(Device::compareVersions(c.a, c.b), c.expected) << c.a << " vs " << c.b;
  }
  Device::setSystemVersion("8.0");
  // The system version is the left operand, so 8.0 against 7.1 gives 1.
  EXPECT_EQ(Device::compareSystemVersion("7.1"), 1);
  EXPECT_EQ(Device::systemVersion(), "8.0");
}

TEST_F(DeviceTest, ModelSettingsAndDefaults) {
  EXPECT_EQ(Device::model(), "iPhone");
  EXPECT_EQ(Device::userInterfaceIdiom(), fnd::UserInterfaceIdiom::Phone);
  Device::setModelIdentifier("iPad4,1");
  EXPECT_EQ(Device::model(), "iPad");
  EXPECT_EQ(Device::userInterfaceIdiom(), fnd::UserInterfaceIdiom::Pad);
  EXPECT_EQ(Device::advertisingIdentifier(), "");
  EXPECT_TRUE(Device::isCameraAvailable());
  Device::setCameraAvailable(false);
  EXPECT_FALSE(Device::isCameraAvailable());
}

TEST_F(DeviceTest, PasteboardAndLocalizedStrings) {
  auto board = fnd::Pasteboard::generalPasteboard();
  EXPECT_TRUE(board->string().isNull());
  board->setString("文字");
  board->setString("second");
  EXPECT_EQ(board->string(), "second");
  // The board keeps the order of its writes, while string() returns just the latest one.
  EXPECT_EQ(board->writes(), (QStringList{"文字", "second"}));

  EXPECT_EQ(fnd::Localization::localizedString("确定"), "确定");
  EXPECT_EQ(fnd::Localization::localizedStringFromTable("OK", "InfoPlist"), "OK");
  EXPECT_EQ(fnd::Localization::localizedStringWithDefaultValue("k", "t", "value"), "value");
  EXPECT_EQ(fnd::Localization::localizedStringWithDefaultValue("k", "t", ""), "k");
}

}  // namespace
