#pragma once

// Failing writes for tests: a real file system small enough to fill, and injected failures of one step of
// every atomic write.

#include "Platform/Foundation/FileManager.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

namespace korrintest {

// Every atomic write fails at one step while this lives.
class WriteFault final {
 public:
  WriteFault(fnd::FileManager::WriteStep step, int errorNumber) {
    fnd::FileManager::setWriteFaultForTests(step, errorNumber);
  }
  ~WriteFault() { fnd::FileManager::setWriteFaultForTests(fnd::FileManager::WriteStep::Create, 0); }
  WriteFault(const WriteFault&) = delete;
  WriteFault& operator=(const WriteFault&) = delete;
};

// A tmpfs mounted under a fresh temporary folder. Mounting needs root; elsewhere mounted() is false and
// reason() says why, for GTEST_SKIP.
class SmallFileSystem final {
 public:
  explicit SmallFileSystem(int kilobytes = 64) {
    if (::geteuid() != 0) {
      reason_ = QStringLiteral("mounting a small tmpfs needs root");
      return;
    }
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k,mode=0755";
    if (!dir_.isValid() || ::mount("tmpfs", QFile::encodeName(dir_.path()).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                                   options.constData()) != 0) {
      reason_ = QStringLiteral("could not mount a tmpfs: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
      return;
    }
    mounted_ = true;
  }
  ~SmallFileSystem() {
    if (mounted_) {
      ::umount2(QFile::encodeName(dir_.path()).constData(), MNT_DETACH);
    }
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  [[nodiscard]] bool mounted() const { return mounted_; }
  [[nodiscard]] QString reason() const { return reason_; }
  [[nodiscard]] QString path() const { return dir_.path(); }

  // Takes every free block into the file "filler"; true once a write was refused for want of space.
  bool fill() const {
    const int fd = ::open(QFile::encodeName(path() + QStringLiteral("/filler")).constData(),
                          O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0) {
      return false;
    }
    const QByteArray chunk(4096, 'f');
    bool full = false;
    for (int i = 0; i < (1 << 18); ++i) {
      if (::write(fd, chunk.constData(), static_cast<size_t>(chunk.size())) < 0) {
        full = errno == ENOSPC;
        break;
      }
    }
    ::close(fd);
    return full;
  }
  void release() const { QFile::remove(path() + QStringLiteral("/filler")); }

 private:
  QTemporaryDir dir_;
  bool mounted_ = false;
  QString reason_;
};

}  // namespace korrintest
