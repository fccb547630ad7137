#pragma once

#include <QString>

#include <sys/types.h>

#include <string>
#include <vector>

namespace standin {

// Running a real server as a child of a test or the demo run.
namespace ChildProcess {

// A port on 127.0.0.1 free at the moment of asking: `preferred` when it is (a server coming back where it was),
// else the kernel's choice for port 0; 0 when none.
[[nodiscard]] quint16 pickLoopbackPort(quint16 preferred = 0);

// Forks and executes argv with stdout and stderr appended to `logPath`. With `dieWithParent` the child gets
// SIGTERM when the thread that started it ends, so a killed test never leaves it behind. -1 on failure.
pid_t spawn(const std::vector<std::string>& args, const QString& logPath, bool dieWithParent = true);

// Polls until a connection to 127.0.0.1:port succeeds; false when the child exits first or time runs out.
bool waitUntilAccepting(pid_t pid, quint16 port, int timeoutMs);

// SIGTERM, then waits for the child; SIGKILL after `graceMs`.
void stop(pid_t pid, int graceMs = 5000);

}  // namespace ChildProcess
}  // namespace standin
