/*
 * Repeats a look-up on the main queue until the post is found, the service refuses, the caller
 * loses interest or the late looks run out. The three callbacks live in one shared Settling, which
 * the pending closures keep alive between looks.
 */
#include "Classes/Http/KRUnanswered.h"

#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Net/URLError.h"

#include <memory>
#include <utility>

namespace KRUnanswered {

bool isUnanswered(const fnd::Error& error) {
  if (error.domain != fnd::kURLErrorDomain) return false;
  switch (error.code) {
    case net::kURLErrorTimedOut:
    case net::kURLErrorNetworkConnectionLost:
    case net::kURLErrorCannotConnectToHost:
    case net::kURLErrorNotConnectedToInternet:
      return true;
    default:
      return false;
  }
}

namespace {

struct Settling {
  Look look;
  std::function<bool()> wanted;
  std::function<void()> found;
};

// Only a "not found" answer uses up `late`: starting from 3, the fourth such answer ends the
// search. A failure without an answer passes `late` on unchanged.
void lookAgain(const std::shared_ptr<Settling>& settling, int late) {
  if (!settling->wanted()) return;
  settling->look(
      [settling, late](bool found) {
        // Asked again here because the caller's interest may have ended while the look-up was
        // under way.
        if (!settling->wanted()) return;
        if (found) {
          settling->found();
        } else if (late > 0) {
          fnd::DispatchQueue::mainQueue()->after(kRetryPause, [settling, late] { lookAgain(settling, late - 1); });
        }
      },
      [settling, late](const fnd::Error& error) {
        if (!isUnanswered(error)) return;
        // A refusal at once (nobody listening) would be asked again in a tight loop; a time-out has waited.
        const double pause = error.code == net::kURLErrorTimedOut ? 0 : kRetryPause;
        fnd::DispatchQueue::mainQueue()->after(pause, [settling, late] { lookAgain(settling, late); });
      });
}

}  // namespace

void settleWhenAnswered(Look look, std::function<bool()> wanted, std::function<void()> found, int late) {
  lookAgain(std::make_shared<Settling>(Settling{std::move(look), std::move(wanted), std::move(found)}), late);
}

}  // namespace KRUnanswered
