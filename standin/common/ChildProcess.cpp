/*
 * Starts a server program as a child process, waits for it to listen and ends it again. The usual
 * order is pickLoopbackPort, spawn with that port in the arguments, waitUntilAccepting, then stop.
 * No state is kept between the calls: the caller holds the pid and the port.
 */
#include "standin/common/ChildProcess.h"

#include <QFile>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace standin::ChildProcess {
namespace {

sockaddr_in loopback(quint16 port) {
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  addr.sin_port = htons(port);
  return addr;
}

}  // namespace

quint16 pickLoopbackPort(quint16 preferred) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return 0;
  }
  if (preferred != 0) {
    // As the servers bind: the connections an earlier listener left closing do not hold the port.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in wanted = loopback(preferred);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&wanted), sizeof wanted) == 0) {
      ::close(fd);
      return preferred;
    }
    ::close(fd);
    // The second call asks for no particular port, so it cannot recurse again.
    return pickLoopbackPort(0);
  }
  sockaddr_in addr = loopback(0);
  socklen_t len = sizeof addr;
  // Binding to port 0 makes the kernel choose a port, and getsockname reads back which one.
  const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
                  ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) == 0;
  ::close(fd);
  return ok ? ntohs(addr.sin_port) : 0;
}

pid_t spawn(const std::vector<std::string>& args, const QString& logPath, bool dieWithParent) {
  // Only async-signal-safe calls may follow the fork in a threaded process: everything is made before it.
  std::vector<char*> argv;
  // The pointers refer to the caller's strings, and execvp needs the null entry at the end.
  for (const auto& a : args) {
    argv.push_back(const_cast<char*>(a.c_str()));
  }
  argv.push_back(nullptr);
  const QByteArray log = QFile::encodeName(logPath);
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid != 0) {
    return pid;
  }
  if (dieWithParent) {
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);
    // A parent that died before prctl took effect sends no signal any more; the changed parent pid
    // reveals it.
    if (::getppid() != parent) {
      ::_exit(127);
    }
  }
  // The log's descriptor closes on exec, but its dup2 copies stay open for the program. If the log
  // cannot be opened, the inherited outputs remain.
  const int fd = ::open(log.constData(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  if (fd >= 0) {
    ::dup2(fd, STDOUT_FILENO);
    ::dup2(fd, STDERR_FILENO);
  }
  const int null = ::open("/dev/null", O_RDONLY);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
  }
  ::execvp(argv[0], argv.data());
  ::_exit(127);
}

bool waitUntilAccepting(pid_t pid, quint16 port, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    // This also reaps the child, so the pid no longer refers to it afterwards.
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      return false;  // it exited: a bad configuration or a taken port
    }
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in addr = loopback(port);
    const bool ok = fd >= 0 && ::connect(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
    if (fd >= 0) {
      ::close(fd);
    }
    if (ok) {
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

void stop(pid_t pid, int graceMs) {
  // kill() takes 0 and negative numbers as process groups or every process, so a failed spawn's -1
  // must not reach it.
  if (pid <= 0) {
    return;
  }
  ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
  int status = 0;
  // 0 means still running; the child's pid or an error ends the loop.
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

}  // namespace standin::ChildProcess
