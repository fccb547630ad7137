/*
 * Runs the file manager's static functions against real files: folder creation and queries, copy,
 * move and removal, atomic writes and copies, and file modes. The fixture gives a test its own
 * temporary folder, so names such as "target" can be used again between tests. The tests of
 * failing writes share one path: put known contents in place, make a step fail or the disk full,
 * then check the error, the old bytes and the folder listing, where a leftover temporary file
 * would show. The full-disk test mounts its own small file system in place of the fixture.
 */
#include "Platform/Foundation/FileManager.h"
#include "tests/Platform/Foundation/FileFaults.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/stat.h>

namespace {

using fnd::FileManager;

// gtest builds a new fixture object for each test, so dir_ is a fresh folder, and QTemporaryDir
// removes it with its contents when the test ends.
class FileManagerTest : public ::testing::Test {
 protected:
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Writes with plain QFile, so the setup does not lean on the code under test. ASSERT_TRUE leaves
  // only put() itself: after a failed open the calling test carries on. The data reaches the file
  // when f is destroyed, so a caller can read it as soon as put() returns.
  void put(const QString& name, const QByteArray& data) const {
    QFile f(path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
  }
  QTemporaryDir dir_;
};

TEST_F(FileManagerTest, DirectoriesListsAndQueries) {
  fnd::Error error;
  // Without the flag for intermediate folders the missing parent "a" makes this fail, and it
  // counts as a failed write, not as a missing file.
  EXPECT_FALSE(FileManager::createDirectory(path(QStringLiteral("a/b")), false, &error));
  EXPECT_EQ(error.code, FileManager::kWriteFailed);
  EXPECT_TRUE(FileManager::createDirectory(path(QStringLiteral("a/b")), true));
  // With the flag set, a folder that is already there is a success; without it the same path gives
  // kFileExists.
  EXPECT_TRUE(FileManager::createDirectory(path(QStringLiteral("a/b")), true));
  EXPECT_FALSE(FileManager::createDirectory(path(QStringLiteral("a/b")), false, &error));
  EXPECT_EQ(error.code, FileManager::kFileExists);
  EXPECT_TRUE(FileManager::createDirectory(path(QStringLiteral("a/c")), false));
  put(QStringLiteral("a/f.txt"), "12345");
  put(QStringLiteral("a/.hidden"), "");

  EXPECT_TRUE(FileManager::isDirectory(path(QStringLiteral("a"))));
  EXPECT_FALSE(FileManager::isDirectory(path(QStringLiteral("a/f.txt"))));
  EXPECT_TRUE(FileManager::fileExists(path(QStringLiteral("a/f.txt"))));
  EXPECT_FALSE(FileManager::fileExists(path(QStringLiteral("nope"))));
  EXPECT_FALSE(FileManager::fileExists(QString()));
  EXPECT_EQ(FileManager::fileSize(path(QStringLiteral("a/f.txt"))), 5);
  EXPECT_FALSE(FileManager::fileSize(path(QStringLiteral("a"))).has_value());
  // The exact list pins three things: hidden entries are included, "." and ".." are not, and the
  // order is by name.
  EXPECT_EQ(
      FileManager::contentsOfDirectory(path(QStringLiteral("a"))),
      (QStringList{QStringLiteral(".hidden"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("f.txt")}));
  // The path exists but is no folder, and that is still reported as kNoSuchFile.
  EXPECT_FALSE(FileManager::contentsOfDirectory(path(QStringLiteral("a/f.txt")), &error).has_value());
  EXPECT_EQ(error.code, FileManager::kNoSuchFile);
}

TEST_F(FileManagerTest, CopyMoveRemoveRefuseWhatWouldBeLost) {
  FileManager::createDirectory(path(QStringLiteral("src/inner")), true);
  put(QStringLiteral("src/inner/x"), "x");
  put(QStringLiteral("other"), "keep");

  EXPECT_TRUE(FileManager::copyItem(path(QStringLiteral("src")), path(QStringLiteral("copy"))));
  EXPECT_EQ(FileManager::contentsAtPath(path(QStringLiteral("copy/inner/x"))), QByteArray("x"));
  fnd::Error error;
  // Copy and move both refuse a destination that exists; "keep" is read back after the two
  // attempts.
  EXPECT_FALSE(FileManager::copyItem(path(QStringLiteral("src/inner/x")), path(QStringLiteral("other")), &error));
  EXPECT_EQ(error.code, FileManager::kFileExists);
  EXPECT_FALSE(FileManager::moveItem(path(QStringLiteral("copy")), path(QStringLiteral("other"))));
  EXPECT_EQ(FileManager::contentsAtPath(path(QStringLiteral("other"))), QByteArray("keep"));

  // This can only succeed if the refused move above left its source where it was.
  EXPECT_TRUE(FileManager::moveItem(path(QStringLiteral("copy")), path(QStringLiteral("moved"))));
  EXPECT_FALSE(FileManager::fileExists(path(QStringLiteral("copy"))));
  EXPECT_TRUE(FileManager::fileExists(path(QStringLiteral("moved/inner/x"))));
  EXPECT_FALSE(FileManager::moveItem(path(QStringLiteral("nothing")), path(QStringLiteral("x")), &error));
  EXPECT_EQ(error.code, FileManager::kNoSuchFile);

  // Removing a link to a directory removes the link only.
  ASSERT_TRUE(QFile::link(path(QStringLiteral("src")), path(QStringLiteral("link"))));
  EXPECT_TRUE(FileManager::removeItem(path(QStringLiteral("link"))));
  EXPECT_TRUE(FileManager::fileExists(path(QStringLiteral("src/inner/x"))));
  EXPECT_TRUE(FileManager::removeItem(path(QStringLiteral("src"))));
  EXPECT_FALSE(FileManager::fileExists(path(QStringLiteral("src"))));
  EXPECT_FALSE(FileManager::removeItem(path(QStringLiteral("src")), &error));
  EXPECT_EQ(error.code, FileManager::kNoSuchFile);
}

TEST_F(FileManagerTest, AtomicWriteReplacesWholeOrNotAtAll) {
  const QString target = path(QStringLiteral("data.bin"));
  EXPECT_TRUE(FileManager::writeAtomically(target, "first"));
  // Here 14 bytes replace 5, and further down "third" puts 5 in place of 14: a writer that reused
  // the old file without cutting it would leave a tail.
  EXPECT_TRUE(FileManager::writeAtomically(target, "second, longer"));
  EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray("second, longer"));

  fnd::Error error;
  // A parent that is a file, or a directory in the way: nothing written, nothing left behind.
  EXPECT_FALSE(
      FileManager::writeAtomically(target + QStringLiteral("/child"), "x", FileManager::Protection::Default, &error));
  EXPECT_EQ(error.domain, FileManager::kErrorDomain);
  FileManager::createDirectory(path(QStringLiteral("dir")), false);
  EXPECT_FALSE(FileManager::writeAtomically(path(QStringLiteral("dir")), "x"));
  // QDir::Files leaves out the folder "dir", and QDir::Hidden brings in dot files, so a temporary
  // file with a hidden name would be seen too.
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("data.bin")});
  EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray("second, longer"));

  // Through a link: the file it names gets the contents, the link stays a link.
  ASSERT_TRUE(QFile::link(target, path(QStringLiteral("link"))));
  EXPECT_TRUE(FileManager::writeAtomically(path(QStringLiteral("link")), "third"));
  // A rename onto the link's own path would turn it into a regular file, so the write has to go to
  // the place the link points to.
  EXPECT_TRUE(QFileInfo(path(QStringLiteral("link"))).isSymLink());
  EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray("third"));
  EXPECT_FALSE(FileManager::contentsAtPath(path(QStringLiteral("dir")), &error).has_value());
}

TEST_F(FileManagerTest, OwnerOnlyProtection) {
  const QString target = path(QStringLiteral("secret"));
  put(QStringLiteral("secret"), "old");
  // Group and others may read the old file. Since replacing under the default protection keeps the
  // old mode, this start shows that OwnerOnly overrides it.
  QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::ReadGroup);
  ASSERT_TRUE(FileManager::writeAtomically(target, "new", FileManager::Protection::OwnerOnly));
  const auto perms = QFileInfo(target).permissions();
  EXPECT_TRUE(perms.testFlag(QFile::ReadOwner));
  EXPECT_FALSE(perms.testFlag(QFile::ReadGroup));
  EXPECT_FALSE(perms.testFlag(QFile::ReadOther));
  EXPECT_FALSE(perms.testFlag(QFile::WriteOther));
}

// Permission bits of the file behind the path, or -1 if stat fails, which equals no expected mode.
// The mask drops the file type, so 0100600 becomes 0600.
int modeOf(const QString& path) {
  struct stat st {};
  return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

using korrintest::WriteFault;

TEST_F(FileManagerTest, AFailedStepKeepsTheOldFileAndLeavesNoTemporaryOne) {
  using Step = FileManager::WriteStep;
  const QString target = path(QStringLiteral("account"));
  // These steps come no later than the rename, so a failure leaves the target untouched.
  // SyncFolder comes after the new contents are in place and is tested separately below.
  const struct {
    Step step;
    int errorNumber;
  } cases[] = {
      {Step::Create, ENOSPC}, {Step::Write, ENOSPC}, {Step::Sync, EIO}, {Step::Close, EIO}, {Step::Rename, EXDEV}};
  for (const auto& c : cases) {
    // Runs with no fault set, so each round starts from "old" at mode 0600; it would fail if the
    // previous round's fault were still active.
    ASSERT_TRUE(FileManager::writeAtomically(target, "old", FileManager::Protection::OwnerOnly));
    fnd::Error error;
    {
      // The inner scope ends the fault before the checks and before the next round's write.
      const WriteFault fault(c.step, c.errorNumber);
      EXPECT_FALSE(FileManager::writeAtomically(target, "new", FileManager::Protection::OwnerOnly, &error))
          << int(c.step);
      // The copy runs into the same fault, and "copy" must not appear in the listing below. It is
      // given no error object, so the one checked next is still that of the write.
      EXPECT_FALSE(FileManager::copyFileAtomically(target, path(QStringLiteral("copy")))) << int(c.step);
    }
    EXPECT_EQ(error.code, FileManager::kWriteFailed);
    // All the cases share the code kWriteFailed; the system's text for the errno is what tells a
    // full disk from an I/O error.
    EXPECT_TRUE(error.localizedDescription().contains(qt_error_string(c.errorNumber)))
        << error.localizedDescription().toStdString();
    EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray("old")) << int(c.step);
    EXPECT_EQ(modeOf(target), 0600);
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("account")})
        << int(c.step);
  }

  // A folder that cannot be synced: the new contents are in place, but the caller hears that they may not
  // outlive a power cut.
  fnd::Error error;
  {
    const WriteFault fault(Step::SyncFolder, EIO);
    EXPECT_FALSE(FileManager::writeAtomically(target, "new", FileManager::Protection::Default, &error));
  }
  // The word "folder" sets this failure apart from the ones above, after which the old contents
  // still stand.
  EXPECT_TRUE(error.localizedDescription().contains(QStringLiteral("folder")));
  EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("account")});
  EXPECT_TRUE(FileManager::writeAtomically(target, "newer"));
  EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray("newer"));
}

TEST_F(FileManagerTest, DefaultModesFollowTheUmaskOrTheReplacedFile) {
  // The umask is inherited from whatever starts the tests. Fixing it makes the expected mode
  // exact: 0666 without the bits of 022 is 0644.
  const mode_t saved = ::umask(022);
  const QString fresh = path(QStringLiteral("fresh"));
  ASSERT_TRUE(FileManager::writeAtomically(fresh, "x"));
  EXPECT_EQ(modeOf(fresh), 0644);
  // Replacing keeps the mode a file was given; owner-only always ends at 0600.
  ASSERT_TRUE(QFile::setPermissions(fresh, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
  ASSERT_TRUE(FileManager::writeAtomically(fresh, "y"));
  // 0640 is neither the 0644 that the umask would give nor 0600, so it shows the mode was taken
  // from the replaced file.
  EXPECT_EQ(modeOf(fresh), 0640);
  const QString copy = path(QStringLiteral("copy"));
  ASSERT_TRUE(FileManager::copyFileAtomically(fresh, copy, FileManager::Protection::OwnerOnly));
  EXPECT_EQ(modeOf(copy), 0600);
  EXPECT_EQ(FileManager::contentsAtPath(copy), QByteArray("y"));

  ::umask(saved);
}

TEST_F(FileManagerTest, CopyReplacesWholeAndRefusesWhatIsNotAFile) {
  // 307207 bytes: the extra 7 make the last read a short one for a buffer of round size, so a copy
  // that wrote whole buffers would come out too long.
  const QByteArray big(300 * 1024 + 7, 'b');  // more than one read
  ASSERT_TRUE(FileManager::writeAtomically(path(QStringLiteral("big")), big));
  ASSERT_TRUE(FileManager::writeAtomically(path(QStringLiteral("target")), "old"));
  EXPECT_TRUE(FileManager::copyFileAtomically(path(QStringLiteral("big")), path(QStringLiteral("target"))));
  EXPECT_EQ(FileManager::contentsAtPath(path(QStringLiteral("target"))), big);
  fnd::Error error;
  // Neither a missing source nor a folder as source may cost the target its contents; the last
  // check covers both.
  EXPECT_FALSE(FileManager::copyFileAtomically(path(QStringLiteral("missing")), path(QStringLiteral("target")),
                                               FileManager::Protection::Default, &error));
  EXPECT_EQ(error.code, FileManager::kNoSuchFile);
  EXPECT_FALSE(FileManager::copyFileAtomically(dir_.path(), path(QStringLiteral("target"))));
  EXPECT_EQ(FileManager::contentsAtPath(path(QStringLiteral("target"))), big);
}

TEST(FileManagerFullDisk, AFullFileSystemKeepsTheOldFileAndSaysSo) {
  const korrintest::SmallFileSystem disk;
  if (!disk.mounted()) {
    GTEST_SKIP() << disk.reason().toStdString();
  }
  const QString target = disk.path() + QStringLiteral("/korrin");
  ASSERT_TRUE(FileManager::writeAtomically(target, "old account", FileManager::Protection::OwnerOnly));
  ASSERT_TRUE(disk.fill());

  fnd::Error error;
  // The 11-byte old file already holds a page with room for 100 bytes, so overwriting in place
  // could succeed. The refusal shows that the new contents go to a separate file first.
  EXPECT_FALSE(FileManager::writeAtomically(target, QByteArray(100, 'n'), FileManager::Protection::OwnerOnly, &error));
  EXPECT_TRUE(error.localizedDescription().contains(qt_error_string(ENOSPC)))
      << error.localizedDescription().toStdString();
  EXPECT_FALSE(FileManager::writeAtomically(target, QByteArray(64 * 1024, 'n')));
  EXPECT_FALSE(FileManager::copyFileAtomically(disk.path() + QStringLiteral("/filler"), target));
  EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray("old account"));
  EXPECT_EQ(QDir(disk.path()).entryList(QDir::Files | QDir::Hidden),
            (QStringList{QStringLiteral("filler"), QStringLiteral("korrin")}));

  // With the space free again, the same 100-byte write that was refused goes through.
  disk.release();
  EXPECT_TRUE(FileManager::writeAtomically(target, QByteArray(100, 'n'), FileManager::Protection::OwnerOnly));
  EXPECT_EQ(FileManager::contentsAtPath(target), QByteArray(100, 'n'));
}

}  // namespace
