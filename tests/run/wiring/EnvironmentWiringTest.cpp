// The program's own set-up (AppSetup::wire, as main() runs it) leaves no lower layer without its host: each asks
// the application through one interface, and the application answers every method of it (app/AppEnvironment).
#include "app/AppEnvironment.h"
#include "app/AppSetup.h"

#include "Classes/layout/KRLayoutHost.h"
#include "Classes/shell/helpers/NSDate+Extension.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/services/KRServicesHost.h"
#include "Libraries/KRLibrariesHost/KRLibrariesHost.h"

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/DateFormatter.h"
#include "Platform/Foundation/Locale.h"

#include "tests/Classes/account/ConfigurationScope.h"
#include "tests/support/TestCase.h"

#include <QJsonObject>
#include <QLocale>

namespace {

class EnvironmentWiringTest : public korrintest::TestCase {};

TEST_F(EnvironmentWiringTest, TheSetUpInstallsTheApplicationAsEveryLowerLayersHost) {
  KRServicesHost::install(nullptr);
  KRLayoutHost::install(nullptr);
  KRLibrariesHost::install(nullptr);
  const auto delegate = std::make_shared<KRAppDelegate>();
  AppSetup::wire(delegate);
  AppEnvironment& application = AppEnvironment::shared();
  EXPECT_EQ(KRServicesHost::current(), static_cast<KRServicesHost*>(&application));
  EXPECT_EQ(KRLayoutHost::current(), static_cast<KRLayoutHost*>(&application));
  EXPECT_EQ(KRLibrariesHost::current(), static_cast<KRLibrariesHost*>(&application));
}

// The phone's locale comes from the configuration's "device" section, whatever the host speaks: the platform's
// weekday names and the morning and afternoon marks of a time text follow it. Without one the host's stays.
TEST_F(EnvironmentWiringTest, TheConfiguredLocaleIsWhatThePlatformsTextsSpeak) {
  const QLocale qtDefault;
  const fnd::Date sundayEvening(1797761100);  // 2026-12-20 18:05 in Shanghai
  struct Case {
    const char* configured;
    const char* expectedLocale;
    const char* weekday;
    const char* time;
  };
  for (const Case& c : {Case{"zh_CN", "zh_CN", "周日", "2026年12月20日 下午18:05"},
                        Case{"", "en_US", "Sun", "2026年12月20日 PM18:05"}}) {
    SCOPED_TRACE(c.configured);
    fnd::Locale::setCurrent(fnd::Locale(QStringLiteral("en_US")));  // the host's
    ConfigurationScope configuration;
    configuration.set(QStringLiteral("device"), QJsonObject{{QStringLiteral("locale"), QString::fromLatin1(c.configured)}});
    AppSetup::applyDeviceLocale();
    EXPECT_EQ(fnd::Locale::current().identifier(), QString::fromLatin1(c.expectedLocale));
    EXPECT_EQ(fnd::DateFormatter(QStringLiteral("ccc")).stringFromDate(sundayEvening), QString::fromUtf8(c.weekday));
    EXPECT_EQ(NSDate_Extension::getDateStringFromDateTimestamp(sundayEvening.timeIntervalSince1970()),
              QString::fromUtf8(c.time));
  }
  QLocale::setDefault(qtDefault);
}

}  // namespace
