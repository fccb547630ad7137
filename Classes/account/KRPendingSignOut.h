#pragma once

#include <functional>

class KRUserInfo;

// A sign-out that must reach the service even if the program dies on the way: the lock's sign-out. The service
// first hears that the lock is off (retried until it takes it), only then the sign-out itself, each with the
// token of the account that signed out. What is pending is kept with the account state on disk from the first
// step, so the screens can leave for the start page at once and a later launch carries it on. Main thread only.
namespace KRPendingSignOut {

// Records the sign-out of the account the state holds now and archives it; false when the state holds no
// account. The account itself is left for the caller to clear.
bool record(KRUserInfo& info);
// True while a recorded sign-out is for the account the state holds (the program died before clearing it).
[[nodiscard]] bool isPendingFor(const KRUserInfo& info);
// True while any recorded sign-out has not reached the service.
[[nodiscard]] bool isPending();
// True while the lock of the account the state holds was never cleared on the service: its clear was refused
// with the session that signed out, and waits for this one.
[[nodiscard]] bool owesClearFor(const KRUserInfo& info);
// Sends such a clear with the session the state holds now, then calls `then` (answered either way); calls it at
// once when nothing is owed.
void clearWithNewSession(KRUserInfo& info, std::function<void()> then);
// The service has taken this account's settings as the phone holds them: an owed clear is no longer needed.
void settledFor(const KRUserInfo& info);
// Sends what is pending, one sign-out after another; a failed step is tried again later. Calling it again while
// a step is on its way does nothing.
void resume();
// Forgets the steps on their way (not the records): a new process, as far as this road knows.
void resetForTests();

}  // namespace KRPendingSignOut
