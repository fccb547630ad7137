/*
 * Checks resource lookup by name, type and folder in a small tree that the fixture writes to a
 * temporary directory and sets as the resources path. The main bundle looks in that path, so it
 * has to be asked for after SetUp(). The last test covers the version texts, which are shared by
 * the whole process.
 */
#include "Platform/Foundation/Bundle.h"

#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

namespace {

using fnd::Bundle;

class BundleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The resources path is shared by the process. It is saved here and put back in TearDown(), or
    // later tests would search a directory that is deleted with the fixture.
    previous_ = fnd::Sandbox::resourcesPath();
    fnd::Sandbox::setResourcesPath(dir_.path());
    fnd::FileManager::createDirectory(dir_.filePath(QStringLiteral("pink.bundle")), false);
    fnd::FileManager::writeAtomically(dir_.filePath(QStringLiteral("origin.sqlite")), "db");
    fnd::FileManager::writeAtomically(dir_.filePath(QStringLiteral("quotes.plist")), "q");
    fnd::FileManager::writeAtomically(dir_.filePath(QStringLiteral("pink.bundle/conf.plist")), "c");
  }
  void TearDown() override { fnd::Sandbox::setResourcesPath(previous_); }
  QTemporaryDir dir_;
  QString previous_;
};

TEST_F(BundleTest, FindsResourcesByNameTypeAndFolder) {
  const Bundle main = Bundle::mainBundle();
  EXPECT_EQ(main.pathForResource(QStringLiteral("origin"), QStringLiteral("sqlite")),
            dir_.filePath(QStringLiteral("origin.sqlite")));
  // Without a type, the name is taken with its own ending.
  EXPECT_EQ(main.pathForResource(QStringLiteral("quotes.plist"), QString()),
            dir_.filePath(QStringLiteral("quotes.plist")));
  // The type counts: origin exists, but as sqlite.
  EXPECT_FALSE(main.pathForResource(QStringLiteral("origin"), QStringLiteral("plist")).has_value());
  // A folder is found just as a file is, and its path makes a bundle of its own. The checks below
  // reach conf.plist both through that bundle and by naming the folder.
  const auto theme = main.pathForResource(QStringLiteral("pink"), QStringLiteral("bundle"));
  ASSERT_TRUE(theme.has_value());
  EXPECT_EQ(Bundle(*theme).pathForResource(QStringLiteral("conf"), QStringLiteral("plist")),
            dir_.filePath(QStringLiteral("pink.bundle/conf.plist")));
  EXPECT_EQ(main.pathForResource(QStringLiteral("conf"), QStringLiteral("plist"), QStringLiteral("pink.bundle")),
            dir_.filePath(QStringLiteral("pink.bundle/conf.plist")));
  EXPECT_EQ(main.pathsForResourcesOfType(QStringLiteral("bundle")), QStringList{*theme});
}

TEST_F(BundleTest, PropertyListFromAResource) {
  const QVariantList quotes{QVariantMap{{QStringLiteral("content"), QStringLiteral("一日不见，如三秋兮")}}};
  // Writes a real property list over the short text from SetUp(), so both the lookup and the
  // parsing are tested.
  ASSERT_TRUE(fnd::PropertyList::writeFile(quotes, dir_.filePath(QStringLiteral("quotes.plist"))));
  const auto path = Bundle::mainBundle().pathForResource(QStringLiteral("quotes"), QStringLiteral("plist"));
  ASSERT_TRUE(path.has_value());
  EXPECT_EQ(fnd::PropertyList::readFile(*path), QVariant(quotes));
}

TEST_F(BundleTest, NamesThatClimbOutFindNothing) {
  const Bundle inner(dir_.filePath(QStringLiteral("pink.bundle")));
  // origin.sqlite does exist one level up, so the empty result comes from refusing to leave the
  // bundle. The same file is then tried through the folder argument and by its absolute path.
  EXPECT_FALSE(inner.pathForResource(QStringLiteral("../origin"), QStringLiteral("sqlite")).has_value());
  EXPECT_FALSE(
      inner.pathForResource(QStringLiteral("origin"), QStringLiteral("sqlite"), QStringLiteral("..")).has_value());
  EXPECT_FALSE(inner.pathForResource(dir_.filePath(QStringLiteral("origin")), QStringLiteral("sqlite")).has_value());
  EXPECT_FALSE(inner.pathForResource(QString(), QStringLiteral("plist")).has_value());
}

TEST_F(BundleTest, VersionTextsAreSettable) {
  EXPECT_EQ(Bundle::shortVersionString(), QStringLiteral(KORRIN_PROJECT_VERSION));
  Bundle::setShortVersionString(QStringLiteral("2.3"));
  Bundle::setBundleVersion(QStringLiteral("57"));
  EXPECT_EQ(Bundle::shortVersionString(), QStringLiteral("2.3"));
  EXPECT_EQ(Bundle::bundleVersion(), QStringLiteral("57"));
  // The texts outlive the test, so they are put back here. The checks above are EXPECT and not
  // ASSERT, which lets these lines run after a failed check too.
  Bundle::setShortVersionString(QStringLiteral(KORRIN_PROJECT_VERSION));
  Bundle::setBundleVersion(QStringLiteral("1"));
}

}  // namespace
