/*
 * Checks the hardware address text and the two device identifiers against what the host and the
 * platform layer report.
 */
#include "Classes/shell/helpers/NSString+MacString.h"
#include "Platform/Foundation/Device.h"
#include "tests/support/TestCase.h"

#include <QRegularExpression>
#include <QStringList>

#include <net/if.h>

namespace {

class MacStringTest : public korrintest::TestCase {};

TEST_F(MacStringTest, MacAddressOfEn0OrNilWithTheFailureText) {
  captureConsole();
  const auto mac = NSString_MacString::macString();
  // Index 0 means the host has no en0. With en0 present the address may still be absent, and then
  // nothing is checked.
  if (::if_nametoindex("en0") == 0) {
    EXPECT_FALSE(mac.has_value());
    EXPECT_EQ(consoleLines(), QStringList{"Error: if_nametoindex error"});
  } else if (mac) {
    EXPECT_TRUE(QRegularExpression("^([0-9A-F]{2}:){5}[0-9A-F]{2}$").match(*mac).hasMatch()) << mac->toStdString();
  }
}

TEST_F(MacStringTest, AdvertisingAndVendorIdentifiers) {
  EXPECT_EQ(NSString_MacString::idfaString(), "");
  // The first read must come before this call, which changes what later reads return.
  fnd::Device::setAdvertisingIdentifier("1E2DFA89-496A-47FD-9941-DF1FC4E6484A");
  EXPECT_EQ(NSString_MacString::idfaString(), "1E2DFA89-496A-47FD-9941-DF1FC4E6484A");
  EXPECT_EQ(NSString_MacString::idfvString(), fnd::Device::identifierForVendor());
  EXPECT_FALSE(NSString_MacString::idfvString().isEmpty());
}

}  // namespace
