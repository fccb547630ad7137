/*
 * Checks who gets called when a notification is posted, in what order and on which thread.
 * Observers are registered with a name, an optional sender and an optional queue, and they write
 * to local logs or counters that the test compares after posting. Two tests post from other
 * threads while an observer is removed or its owner destroyed, because a callback must not run
 * once removal has returned. Queue delivery depends on draining the main queue, since a post from
 * another thread just schedules the call.
 */
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Foundation/Thread.h"
#include "tests/support/TestCase.h"

#include <QStringList>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using fnd::Notification;
using fnd::NotificationCenter;

class NotificationCenterTest : public korrintest::TestCase {
 protected:
  NotificationCenter& center = NotificationCenter::defaultCenter();
};

TEST_F(NotificationCenterTest, DeliversSynchronouslyInOrderWithNameAndObjectFilters) {
  auto sender = std::make_shared<int>(1);
  auto stranger = std::make_shared<int>(2);
  QStringList log;
  center.addObserver("a", [&](const Notification& n) { log << "first:" + n.userInfo().value("k").toString(); });
  // Passing a sender limits the observer to posts from that object. The first post comes from
  // stranger, so "fromSender" is missing from the log until sender itself posts.
  center.addObserver(
      "a", [&](const Notification&) { log << "fromSender"; }, sender);
  // An observer registered without a name hears posts of every name, still in its place in
  // registration order.
  center.addObserver({}, [&](const Notification& n) { log << "any:" + n.name(); });
  center.addObserver("b", [&](const Notification&) { log << "b"; });

  center.postNotificationName("a", stranger, {{"k", "v"}});
  EXPECT_EQ(log, (QStringList{"first:v", "any:a"}));
  log.clear();
  center.post(Notification("a", sender));
  EXPECT_EQ(log, (QStringList{"first:", "fromSender", "any:a"}));
}

TEST_F(NotificationCenterTest, RemovedOrOrphanedObserversAreNotCalled) {
  struct Owner {
    int calls = 0;
    void onPing(const Notification&) { ++calls; }
  };
  auto owner = std::make_shared<Owner>();
  auto other = std::make_shared<Owner>();
  int plain = 0;
  const auto token = center.addObserver("ping", [&](const Notification&) { ++plain; });
  center.addObserver(owner, &Owner::onPing, "ping");
  // Captures a raw pointer because a shared_ptr inside the stored callback could keep the owner
  // alive. The owner passed as first argument is what ties the registration to its lifetime.
  center.addObserver(owner, "pong", [o = owner.get()](const Notification&) { ++o->calls; });
  center.addObserver(other, &Owner::onPing, "ping");

  center.postNotificationName("ping");
  center.postNotificationName("pong");
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(owner->calls, 2);

  center.removeObserver(token);
  // Removes the "pong" registration alone, so the next two posts raise the count from 2 to 3
  // through "ping". Removal without a name, further down, drops everything this owner still has.
  center.removeObserver(owner.get(), "pong");
  center.postNotificationName("ping");
  center.postNotificationName("pong");
  EXPECT_EQ(plain, 1);
  EXPECT_EQ(owner->calls, 3);

  center.removeObserver(owner.get());
  center.postNotificationName("ping");
  EXPECT_EQ(owner->calls, 3);
  EXPECT_EQ(other->calls, 3);

  other.reset();                        // never removed, only gone
  center.postNotificationName("ping");  // ASan would flag a call into it
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringAPostIsNotCalledLaterInThatPost) {
  QStringList log;
  // Both ids exist before the lambda that captures them by reference. second is still 0 when the
  // first observer is registered and gets its real value before the post runs the callback.
  NotificationCenter::ObserverId second = 0;
  NotificationCenter::ObserverId self = 0;
  self = center.addObserver("x", [&](const Notification&) {
    log << "first";
    center.removeObserver(second);
    center.removeObserver(self);
  });
  second = center.addObserver("x", [&](const Notification&) { log << "second"; });
  center.addObserver("x", [&](const Notification&) { log << "third"; });
  // In the first post the first observer removes both itself and the second, so "third" follows
  // directly; in the second post just "third" is left.
  center.postNotificationName("x");
  center.postNotificationName("x");
  EXPECT_EQ(log, (QStringList{"first", "third", "third"}));
}

TEST_F(NotificationCenterTest, NoCallAfterRemovalReturnsWhilePostingOnOtherThreads) {
  for (int round = 0; round < 50; ++round) {
    std::atomic<bool> removed{false};
    std::atomic<int> lateCalls{0};
    std::atomic<int> calls{0};
    std::atomic<bool> stop{false};
    // The yield widens the gap between entering the callback and checking the flag. A call still
    // running after removeObserver has returned would see removed set and be counted as late, so
    // removal has to wait for calls in progress.
    const auto id = center.addObserver("race", [&](const Notification&) {
      ++calls;
      std::this_thread::yield();
      if (removed.load()) {
        ++lateCalls;
      }
    });
    std::vector<std::thread> posters;
    for (int t = 0; t < 3; ++t) {
      posters.emplace_back([&] {
        while (!stop.load()) {
          center.postNotificationName("race");
        }
      });
    }
    // Waits for three calls so that the removal happens while posting is really under way.
    while (calls.load() < 3) {
      std::this_thread::yield();
    }
    center.removeObserver(id);
    removed = true;
    // Posting goes on for a moment after the removal, giving a late call the chance to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    stop = true;
    for (auto& t : posters) {
      t.join();
    }
    // Checked after the joins, because an assertion returns from the test and destroying a thread
    // that is still joinable would end the process.
    ASSERT_EQ(lateCalls.load(), 0) << "round " << round;
  }
}

TEST_F(NotificationCenterTest, OwnerDestroyedOnAnotherThreadWhilePostsRun) {
  struct Owner {
    std::atomic<int> calls{0};
  };
  for (int round = 0; round < 20; ++round) {
    auto owner = std::make_shared<Owner>();
    center.addObserver(owner, "tick", [o = owner.get()](const Notification&) { ++o->calls; });
    std::atomic<bool> stop{false};
    std::thread poster([&] {
      while (!stop.load()) {
        center.postNotificationName("tick");
      }
    });
    while (owner->calls.load() == 0) {
      std::this_thread::yield();
    }
    // The last strong reference held by the test moves into the thread, so it is released there
    // while posts continue. There is no expectation to check: the test passes if no call touches
    // the destroyed owner.
    std::thread([o = std::move(owner)]() mutable { o.reset(); }).join();
    stop = true;
    poster.join();
  }
}

TEST_F(NotificationCenterTest, QueueDeliveryRunsOnThatQueueUnlessRemovedFirst) {
  std::vector<bool> onMain;
  const auto id = center.addObserver(
      "q", [&](const Notification&) { onMain.push_back(fnd::Thread::isMainThread()); }, {},
      fnd::DispatchQueue::mainQueue());
  std::thread([&] { center.postNotificationName("q"); }).join();
  // The poster has already been joined, so an empty list shows that the call was queued for the
  // main queue and not made on the posting thread.
  EXPECT_TRUE(onMain.empty());
  drainMainQueue();
  EXPECT_EQ(onMain, std::vector<bool>{true});

  center.postNotificationName("q");  // already on the main queue: delivered at once
  EXPECT_EQ(onMain.size(), 2U);

  std::thread([&] { center.postNotificationName("q"); }).join();
  // The post is already queued at this point but has not run. Removal must cancel it too, so
  // draining leaves the count at 2.
  center.removeObserver(id);
  drainMainQueue();
  EXPECT_EQ(onMain.size(), 2U);
}

TEST_F(NotificationCenterTest, AttachedValuesTravelWithTheNotification) {
  Notification n("n", {}, {{"ids", QVariantList{1, 2}}});
  // Attached values are kept apart from userInfo: both observers can read the 4, yet userInfo
  // never gains the key.
  n.setAttachedValue("operation", 4);
  QVariantList seen;
  center.addObserver("n", [&](const Notification& got) { seen << got.attachedValue("operation"); });
  center.addObserver("n", [&](const Notification& got) { seen << got.attachedValue("operation"); });
  center.post(n);
  EXPECT_EQ(seen, (QVariantList{4, 4}));
  EXPECT_FALSE(n.attachedValue("type").isValid());
  EXPECT_FALSE(n.userInfo().contains("operation"));
  // Attaching an invalid QVariant makes the key read like one that was never set.
  n.setAttachedValue("operation", QVariant());
  EXPECT_FALSE(n.attachedValue("operation").isValid());
}

}  // namespace
