/*
 * Checks a key-value store kept in property list files under the sandbox's preferences directory.
 * Setters change the value in memory and write the file straight away, and getters convert the
 * stored value or fall back to registered defaults. Tests often open a second object on the same
 * path, because only that shows what reached the disk and not what the first object remembers.
 * Named suites are shared instances with a file of their own.
 */
#include "Platform/Foundation/UserDefaults.h"

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/FileManager.h"
#include "Platform/Foundation/PropertyList.h"
#include "Platform/Foundation/Sandbox.h"
#include "tests/Platform/Foundation/FileFaults.h"
#include "tests/support/TestCase.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QFile>
#include <QLoggingCategory>

#include <cerrno>
#include <thread>
#include <vector>

#include <sys/stat.h>

namespace {

using fnd::UserDefaults;

class UserDefaultsTest : public korrintest::TestCase {
 protected:
  void SetUp() override {
    korrintest::TestCase::SetUp();
    QLoggingCategory::setFilterRules(QStringLiteral("korrin.*.warning=false"));
  }
  void TearDown() override {
    // Logging rules apply to the whole process, so leaving the filter in place would silence these
    // warnings in later tests too.
    QLoggingCategory::setFilterRules(QString());
    korrintest::TestCase::TearDown();
  }
};

TEST_F(UserDefaultsTest, TypedValuesPersistAcrossALaunch) {
  auto defaults = UserDefaults::standardUserDefaults();
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->filePath(),
            sandboxRoot() + QStringLiteral("/Library/Preferences/") + fnd::Bundle::bundleIdentifier() + ".plist");
  defaults->setBool(true, QStringLiteral("b"));
  // This is 2^53 + 1, the first whole number a double cannot hold. Had it passed through one on
  // its way to the file, it would come back ending in 992.
  defaults->setInteger(9007199254740993LL, QStringLiteral("i"));
  defaults->setDouble(2.75, QStringLiteral("d"));
  defaults->setString(QStringLiteral("中文"), QStringLiteral("s"));
  const QVariantMap object{{QStringLiteral("list"), QVariantList{1, QStringLiteral("x")}},
                           {QStringLiteral("data"), QByteArray("\x01\x02", 2)},
                           {QStringLiteral("when"), QDateTime::fromSecsSinceEpoch(1400000000, Qt::UTC)}};
  EXPECT_TRUE(defaults->setObject(object, QStringLiteral("o")));
  EXPECT_TRUE(defaults->synchronize());

  // A fresh object over the same file is what the next launch sees.
  const UserDefaults relaunched(defaults->filePath());
  EXPECT_TRUE(relaunched.boolForKey(QStringLiteral("b")));
  EXPECT_EQ(relaunched.integerForKey(QStringLiteral("i")), 9007199254740993LL);
  EXPECT_EQ(relaunched.doubleForKey(QStringLiteral("d")), 2.75);
  EXPECT_EQ(relaunched.stringForKey(QStringLiteral("s")), QStringLiteral("中文"));
  const auto map = relaunched.dictionaryForKey(QStringLiteral("o"));
  ASSERT_TRUE(map.has_value());
  EXPECT_EQ(map->value(QStringLiteral("data")).toByteArray(), QByteArray("\x01\x02", 2));
  EXPECT_EQ(map->value(QStringLiteral("when")).toDateTime().toSecsSinceEpoch(), 1400000000);
  EXPECT_EQ(map->value(QStringLiteral("list")).toList().size(), 2);
  EXPECT_FALSE(relaunched.objectForKey(QStringLiteral("missing")).isValid());
}

TEST_F(UserDefaultsTest, SettingTheStoredValueAgainLeavesTheFileAlone) {
  auto defaults = UserDefaults::standardUserDefaults();
  // Tells whether the file was replaced: an atomic write puts a new file in place, which has
  // another inode. A failed stat gives 0, so the assertion below rules that out before 0 could be
  // compared with 0.
  const auto inode = [&] {
    struct stat info {};
    return ::stat(QFile::encodeName(defaults->filePath()).constData(), &info) == 0 ? info.st_ino : ino_t(0);
  };
  defaults->setString(QStringLiteral("a@b.c"), QStringLiteral("lastLoginEmail"));
  defaults->setBool(true, QStringLiteral("flag"));
  const ino_t written = inode();
  ASSERT_NE(written, ino_t(0));
  // Each write replaces the file; the same values again replace nothing.
  defaults->setString(QStringLiteral("a@b.c"), QStringLiteral("lastLoginEmail"));
  defaults->setBool(true, QStringLiteral("flag"));
  EXPECT_EQ(inode(), written);
  // A value of another type is another value; a removed file is written again.
  defaults->setInteger(1, QStringLiteral("flag"));
  // The number 1 and true convert to each other, so a loose comparison would call them equal and
  // skip this write. The type has to count as part of the value.
  EXPECT_NE(inode(), written);
  EXPECT_NE(UserDefaults(defaults->filePath()).objectForKey(QStringLiteral("flag")).metaType().id(), QMetaType::Bool);
  ASSERT_TRUE(QFile::remove(defaults->filePath()));
  // The value in memory is still the same here, so comparing values alone would skip the write and
  // leave no file.
  defaults->setString(QStringLiteral("a@b.c"), QStringLiteral("lastLoginEmail"));
  EXPECT_EQ(UserDefaults(defaults->filePath()).stringForKey(QStringLiteral("lastLoginEmail")), QStringLiteral("a@b.c"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerButAreNeverStored) {
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->registerDefaults({{QStringLiteral("volume"), 5}, {QStringLiteral("name"), QStringLiteral("reg")}});
  EXPECT_EQ(defaults->integerForKey(QStringLiteral("volume")), 5);
  defaults->setInteger(7, QStringLiteral("volume"));
  EXPECT_EQ(defaults->integerForKey(QStringLiteral("volume")), 7);
  // Removal deletes only the stored 7, which uncovers the registered 5 again.
  defaults->removeObjectForKey(QStringLiteral("volume"));
  EXPECT_EQ(defaults->integerForKey(QStringLiteral("volume")), 5);
  // Setting an invalid variant acts as a removal and not as storing a null, so the registered name
  // still answers.
  defaults->setObject(QVariant(), QStringLiteral("name"));
  EXPECT_EQ(defaults->stringForKey(QStringLiteral("name")), QStringLiteral("reg"));

  const auto file = fnd::PropertyList::readFile(defaults->filePath());
  ASSERT_TRUE(file.has_value());
  // The file exists because values were written and removed, yet it holds an empty dictionary:
  // registered values stay in memory.
  EXPECT_TRUE(file->toMap().isEmpty());
  // The combined view does include registered values, unlike the file.
  EXPECT_EQ(defaults->dictionaryRepresentation().value(QStringLiteral("volume")), QVariant(5));
}

TEST_F(UserDefaultsTest, RefusedValuesChangeNothing) {
  auto defaults = UserDefaults::standardUserDefaults();
  defaults->setString(QStringLiteral("kept"), QStringLiteral("k"));
  const auto before = fnd::FileManager::contentsAtPath(defaults->filePath());
  // One null inside a list makes the whole list unacceptable. The key must keep its old value,
  // where a bare invalid variant would have removed it.
  EXPECT_FALSE(defaults->setObject(QVariantList{1, QVariant()}, QStringLiteral("k")));
  // This variant is valid and holds a null pointer, so it is refused as an unsupported type and
  // not taken as a removal.
  EXPECT_FALSE(defaults->setObject(QVariant::fromValue(nullptr), QStringLiteral("other")));
  EXPECT_EQ(defaults->stringForKey(QStringLiteral("k")), QStringLiteral("kept"));
  EXPECT_FALSE(defaults->objectForKey(QStringLiteral("other")).isValid());
  // Comparing the bytes also catches a rewrite that would keep k but add something for the refused
  // key.
  EXPECT_EQ(fnd::FileManager::contentsAtPath(defaults->filePath()), before);
}

TEST_F(UserDefaultsTest, ReadsConvertLikeThePhonePlatform) {
  auto d = UserDefaults::standardUserDefaults();
  d->setObject(QStringLiteral("12abc"), QStringLiteral("text12"));
  d->setObject(QStringLiteral("YES"), QStringLiteral("yes"));
  d->setObject(QStringLiteral("0"), QStringLiteral("zero"));
  d->setObject(2.9, QStringLiteral("real"));
  d->setObject(5, QStringLiteral("five"));
  d->setObject(QVariantList{}, QStringLiteral("list"));
  // Only the leading digits are read, so 12abc gives 12, and the boolean read of the same text is
  // true.
  EXPECT_EQ(d->integerForKey(QStringLiteral("text12")), 12);
  EXPECT_TRUE(d->boolForKey(QStringLiteral("text12")));
  EXPECT_TRUE(d->boolForKey(QStringLiteral("yes")));
  EXPECT_FALSE(d->boolForKey(QStringLiteral("zero")));
  // Reading a real as an integer drops the fraction, so 2.9 gives 2 and not 3.
  EXPECT_EQ(d->integerForKey(QStringLiteral("real")), 2);
  EXPECT_EQ(d->stringForKey(QStringLiteral("five")), QStringLiteral("5"));
  EXPECT_EQ(d->stringForKey(QStringLiteral("real")), QStringLiteral("2.9"));
  // Numbers turn into text but containers do not, so the string read is empty while the array read
  // of the same key succeeds, even for an empty list.
  EXPECT_FALSE(d->stringForKey(QStringLiteral("list")).has_value());
  EXPECT_TRUE(d->arrayForKey(QStringLiteral("list")).has_value());
  EXPECT_FALSE(d->arrayForKey(QStringLiteral("five")).has_value());
  EXPECT_FALSE(d->dataForKey(QStringLiteral("five")).has_value());
  // An unconvertible value reads as zero, the same kind of fallback as false for the missing key
  // below.
  EXPECT_EQ(d->integerForKey(QStringLiteral("list")), 0);
  EXPECT_FALSE(d->boolForKey(QStringLiteral("missing")));
}

TEST_F(UserDefaultsTest, NamedSuitesAreSeparateSharedFiles) {
  const QString group = QStringLiteral("group.norvale.korrin.together.widget");
  auto widget = UserDefaults::suite(group);
  ASSERT_TRUE(widget);
  // The same name returns the same instance, so two callers share one set of values in memory and
  // cannot overwrite each other's file with stale ones.
  EXPECT_EQ(widget, UserDefaults::suite(group));
  EXPECT_NE(widget, UserDefaults::standardUserDefaults());
  widget->setObject(QByteArray("archive"), QStringLiteral("korrin.together.widget"));
  EXPECT_FALSE(UserDefaults::standardUserDefaults()->objectForKey(QStringLiteral("korrin.together.widget")).isValid());
  EXPECT_TRUE(fnd::FileManager::fileExists(sandboxRoot() + "/Library/Preferences/" + group + ".plist"));
  // The name becomes part of a file path, so an empty name, a slash or a parent step gives null
  // and no file outside the preferences directory.
  for (const QString& bad : {QString(), QStringLiteral(".."), QStringLiteral("a/b"), QStringLiteral("../x")}) {
    EXPECT_FALSE(UserDefaults::suite(bad)) << bad.toStdString();
  }
}

TEST_F(UserDefaultsTest, AnOwnerOnlySuiteStaysSoAndAFailedWriteIsReported) {
  const auto modeOf = [](const QString& path) {
    // Keeps only the permission bits; -1 stands for a failed stat and can never equal a real mode.
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
  };
  // A fixed mask makes the mode check meaningful: with 022 an ordinary new file would be 0644, so
  // 0600 can only come from the requested protection. The mask belongs to the process and is put
  // back afterwards.
  const mode_t savedMask = ::umask(022);
  auto secret = UserDefaults::suite(QStringLiteral("secret"), fnd::FileManager::Protection::OwnerOnly);
  ASSERT_TRUE(secret->setObject(QStringLiteral("one"), QStringLiteral("k")));
  EXPECT_EQ(modeOf(secret->filePath()), 0600);
  // A later caller that does not ask for it does not loosen it.
  ASSERT_TRUE(UserDefaults::suite(QStringLiteral("secret"))->setObject(QStringLiteral("two"), QStringLiteral("k")));
  EXPECT_EQ(modeOf(secret->filePath()), 0600);
  ::umask(savedMask);

  {
    // Makes the write step fail as a full disk would, for as long as this block lasts.
    const korrintest::WriteFault fault(fnd::FileManager::WriteStep::Write, ENOSPC);
    EXPECT_FALSE(secret->setObject(QStringLiteral("three"), QStringLiteral("k")));
    // Synchronizing tries the unsaved value again, so it fails too while the fault is in place.
    EXPECT_FALSE(secret->synchronize());
  }
  // A fresh reader still finds the previous value, since a failed write must leave the old file
  // whole.
  EXPECT_EQ(UserDefaults(secret->filePath()).stringForKey(QStringLiteral("k")), QStringLiteral("two"));
  // The value is kept and written once the disk takes it.
  EXPECT_EQ(secret->stringForKey(QStringLiteral("k")), QStringLiteral("three"));
  EXPECT_TRUE(secret->synchronize());
  EXPECT_EQ(UserDefaults(secret->filePath()).stringForKey(QStringLiteral("k")), QStringLiteral("three"));
}

TEST_F(UserDefaultsTest, UnreadableFileStartsEmptyAndIsReplaced) {
  const QString path = sandboxRoot() + QStringLiteral("/Library/Preferences/broken.plist");
  fnd::FileManager::createDirectory(sandboxRoot() + QStringLiteral("/Library/Preferences"), true);
  // The text breaks off after a key, before its value and the closing tags, so it cannot be
  // parsed.
  ASSERT_TRUE(fnd::FileManager::writeAtomically(path, "<plist><dict><key>a</key>"));
  auto broken = UserDefaults::suite(QStringLiteral("broken"));
  // Nothing is salvaged from the damaged text, and the suite is still usable: the next write
  // replaces the file with a proper one.
  EXPECT_FALSE(broken->objectForKey(QStringLiteral("a")).isValid());
  broken->setInteger(1, QStringLiteral("a"));
  EXPECT_EQ(UserDefaults(path).integerForKey(QStringLiteral("a")), 1);
}

TEST_F(UserDefaultsTest, ConcurrentWritersLoseNothing) {
  auto defaults = UserDefaults::suite(QStringLiteral("threads"));
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([defaults, t] {
      for (int i = 0; i < 40; ++i) {
        // Every thread writes keys of its own, so a missing key can only mean a lost update. The
        // read beside it mixes lookups with the writes.
        defaults->setInteger(i, QStringLiteral("t%1.%2").arg(t).arg(i));
        (void)defaults->integerForKey(QStringLiteral("t0.0"));
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const UserDefaults reread(defaults->filePath());
  // 4 threads with 40 keys each make 160. Reading through a new object proves that the last file
  // written holds them all, not just the shared memory.
  EXPECT_EQ(reread.dictionaryRepresentation().size(), 160);
  EXPECT_EQ(reread.integerForKey(QStringLiteral("t3.39")), 39);
}

}  // namespace
