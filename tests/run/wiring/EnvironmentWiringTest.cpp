// The program's own set-up (AppSetup::wire, as main() runs it) leaves no lower layer without its host: each asks
// the application through one interface, and the application answers every method of it (app/AppEnvironment).
#include "app/AppEnvironment.h"
#include "app/AppSetup.h"

#include "Classes/layout/KRLayoutHost.h"
#include "Classes/shell/KRAppDelegate.h"
#include "Classes/shell/services/KRServicesHost.h"
#include "Libraries/KRLibrariesHost/KRLibrariesHost.h"

#include "tests/support/TestCase.h"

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

}  // namespace
