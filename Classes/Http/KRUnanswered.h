#pragma once

#include "Platform/Foundation/Error.h"

#include <functional>

// A post of ours that ended without an answer (timed out, the connection lost) may still be stored by the couple
// service once it answers again. Its look-up is asked again for as long as the service gives no answer, and a few
// times more while it answers without the post: a service that held the post may answer a look-up before it
// stores the post. Main thread only.
namespace KRUnanswered {

inline constexpr double kRetryPause = 5;
inline constexpr int kLateStoreLooks = 3;

// Whether the failure says nothing of what the service did: it gave no answer.
[[nodiscard]] bool isUnanswered(const fnd::Error& error);

// One look-up: it reports `answered` (whether the post is on the service) or `failed`.
using Answered = std::function<void(bool found)>;
using Failed = std::function<void(const fnd::Error& error)>;
using Look = std::function<void(const Answered& answered, const Failed& failed)>;

// Runs `look` until the post is found (then `found`), the service refuses, or the late looks are spent.
// `wanted` is asked before each look and after each answer; once false the rest is dropped quietly.
void settleWhenAnswered(Look look, std::function<bool()> wanted, std::function<void()> found,
                        int late = kLateStoreLooks);

}  // namespace KRUnanswered
