/*
 * Builds small archives with minizip in a temporary folder, unpacks them through Zip::unzipFile,
 * and checks the returned error together with what is left on disk. The fixture gives each test
 * its own folder and lists its whole content, so leftovers show up as well as wrong results. The
 * tests together ask for all or nothing: a good archive replaces the destination completely, and a
 * bad one changes nothing in it. Archives are made before the call and the destination is
 * inspected after it.
 */
#include "Platform/Foundation/Zip.h"

#include "Platform/Foundation/FileManager.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>

#include <zip.h>

#include <utility>
#include <vector>

namespace {

using fnd::FileManager;
using fnd::Zip;
using Entries = std::vector<std::pair<QByteArray, QByteArray>>;

// Writes an archive whose entry names are taken verbatim, hostile ones included.
void makeZip(const QString& path, const Entries& entries, bool stored = false) {
  zipFile zf = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
  // A fatal ASSERT returns from this helper only, which is why it returns void; the calling test
  // goes on to its own checks.
  ASSERT_NE(zf, nullptr);
  for (const auto& [name, data] : entries) {
    zip_fileinfo info{};
    // Method 0 with level 0 keeps the data as it is, so a test can find the payload in the
    // archive's bytes; otherwise it is deflated.
    ASSERT_EQ(zipOpenNewFileInZip64(zf, name.constData(), &info, nullptr, 0, nullptr, 0, nullptr,
                                    stored ? 0 : Z_DEFLATED, stored ? 0 : Z_DEFAULT_COMPRESSION, 0),
              ZIP_OK);
    // An entry without data is still opened and closed: this is how both the folder entry
    // "images/" and the empty file get into the archive.
    if (!data.isEmpty()) {
      ASSERT_EQ(zipWriteInFileInZip(zf, data.constData(), static_cast<unsigned>(data.size())), ZIP_OK);
    }
    ASSERT_EQ(zipCloseFileInZip(zf), ZIP_OK);
  }
  ASSERT_EQ(zipClose(zf, nullptr), ZIP_OK);
}

class ZipTest : public ::testing::Test {
 protected:
  // Filter rules belong to the whole process, so TearDown has to replace them or the category
  // would stay silent for tests that run later.
  void SetUp() override { QLoggingCategory::setFilterRules(QStringLiteral("korrin.zip.warning=false")); }
  void TearDown() override { QLoggingCategory::setFilterRules(QString()); }
  QString path(const QString& name) const { return dir_.filePath(name); }
  // Everything under the temporary folder, hidden staging folders included.
  QStringList allFiles() const {
    QStringList out;
    // QDir::Hidden is needed to see names that start with a dot. The iterator promises no order,
    // hence the sort before lists are compared.
    QDirIterator it(dir_.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) out.append(QDir(dir_.path()).relativeFilePath(it.next()));
    out.sort();
    return out;
  }
  QTemporaryDir dir_;
};

TEST_F(ZipTest, UnpacksNestedEntriesAndReplacesTheDestination) {
  const QString archive = path(QStringLiteral("pkg.zip"));
  makeZip(archive, {{"conf.json", R"({"name":"猫"})"},
                    {"images/", {}},
                    {"images/a.png", QByteArray(100000, 'x')},
                    {"./deep/dir/中文.txt", "字"},
                    {"empty.txt", {}}});
  const QString target = path(QStringLiteral("expression/pkg"));
  FileManager::createDirectory(target, true);
  // This name is not in the archive, so its absence afterwards shows that the folder was replaced
  // and not merged into.
  FileManager::writeAtomically(target + QStringLiteral("/stale.txt"), "old");

  fnd::Error error;
  ASSERT_TRUE(Zip::unzipFile(archive, target, &error)) << error.localizedDescription().toStdString();
  EXPECT_EQ(FileManager::contentsAtPath(target + QStringLiteral("/conf.json")), QByteArray(R"({"name":"猫"})"));
  EXPECT_EQ(FileManager::fileSize(target + QStringLiteral("/images/a.png")), 100000);
  EXPECT_EQ(FileManager::contentsAtPath(target + QStringLiteral("/deep/dir/中文.txt")), QByteArray("字"));
  EXPECT_EQ(FileManager::fileSize(target + QStringLiteral("/empty.txt")), 0);
  EXPECT_FALSE(FileManager::fileExists(target + QStringLiteral("/stale.txt")));
  EXPECT_EQ(FileManager::contentsOfDirectory(path(QStringLiteral("expression"))), QStringList{QStringLiteral("pkg")});
}

TEST_F(ZipTest, EntriesEscapingTheDestinationFailTheWholeArchive) {
  // The names climb at the start, in the middle or with backslashes, or are absolute.
  // "ok/../../evil.txt" goes one folder down and two up, so it ends beside the destination.
  const QByteArray hostile[] = {
      "../evil.txt", "/tmp/evil.txt", "ok/../../evil.txt", "C:/evil.txt", "..\\evil.txt", "a\\..\\..\\evil.txt", ".."};
  for (const QByteArray& name : hostile) {
    const QString archive = path(QStringLiteral("bad.zip"));
    QFile::remove(archive);
    // The acceptable entry comes first, so an unpacker that wrote straight into the destination
    // would already have left good.txt there.
    makeZip(archive, {{"good.txt", "fine"}, {name, "evil"}});
    const QString target = path(QStringLiteral("out/pkg"));
    fnd::Error error;
    EXPECT_FALSE(Zip::unzipFile(archive, target, &error)) << name.toStdString();
    EXPECT_EQ(error.code, Zip::kBadEntry) << name.toStdString();
    EXPECT_FALSE(FileManager::fileExists(target)) << name.toStdString();
    // The parent "out" may remain, but it must be empty, without staging folders.
    EXPECT_EQ(allFiles(), (QStringList{QStringLiteral("bad.zip"), QStringLiteral("out")})) << name.toStdString();
  }
  // The absolute name points outside the temporary folder, where allFiles cannot see it.
  EXPECT_FALSE(QFile::exists(QStringLiteral("/tmp/evil.txt")));
}

TEST_F(ZipTest, DamagedArchivesFailAndLeaveTheOldUnpackAlone) {
  const QString target = path(QStringLiteral("pkg"));
  FileManager::createDirectory(target, false);
  FileManager::writeAtomically(target + QStringLiteral("/conf.json"), "previous");

  const QString good = path(QStringLiteral("good.zip"));
  const QByteArray payload = QByteArray("payload-").repeated(64);
  makeZip(good, {{"conf.json", "new"}, {"big.bin", payload}}, /*stored=*/true);
  const QByteArray bytes = *FileManager::contentsAtPath(good);

  QByteArray flipped = bytes;
  const auto at = flipped.indexOf(payload);
  ASSERT_GE(at, 0);
  // Offset 100 falls on an "o" of the repeated eight-byte word, so one byte changes while sizes
  // and structure stay valid.
  flipped[at + 100] = 'X';  // the stored CRC no longer matches
  const std::pair<QString, QByteArray> cases[] = {
      {QStringLiteral("random.zip"), QByteArray("PK\x03\x04 this is not really a zip file at all",
                                                sizeof("PK\x03\x04 this is not really a zip file at all") - 1)},
      {QStringLiteral("truncated.zip"), bytes.left(bytes.size() / 2)},
      {QStringLiteral("crc.zip"), flipped},
      {QStringLiteral("empty.zip"), QByteArray()},
  };
  for (const auto& [name, data] : cases) {
    FileManager::writeAtomically(path(name), data);
    fnd::Error error;
    EXPECT_FALSE(Zip::unzipFile(path(name), target, &error)) << name.toStdString();
    EXPECT_EQ(error.domain, Zip::kErrorDomain);
    EXPECT_FALSE(error.localizedDescription().isEmpty());
    EXPECT_EQ(FileManager::contentsAtPath(target + QStringLiteral("/conf.json")), QByteArray("previous"));
  }
  EXPECT_FALSE(Zip::unzipFile(path(QStringLiteral("missing.zip")), target));
  const QStringList left = allFiles();
  // The target lies at the top level, so a staging folder beside it would give a path that begins
  // with a dot.
  for (const QString& f : left) EXPECT_FALSE(f.startsWith(QLatin1Char('.'))) << f.toStdString();
  // After all the failures the same target must still accept a good archive.
  EXPECT_TRUE(Zip::unzipFile(good, target));
  EXPECT_EQ(FileManager::contentsAtPath(target + QStringLiteral("/conf.json")), QByteArray("new"));
}

}  // namespace
