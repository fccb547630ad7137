#pragma once

// The community lists against the stand-in: a grove of our own per test, filled with trees at chosen times, and
// helpers that wait for a list's answer.
#include "tests/Classes/AppEnvironmentForTests.h"
#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/community/services/OMUserInfo.h"
#include "Platform/Net/Reachability.h"
#include "Platform/UI/Controllers/NavigationController.h"
#include "Platform/UI/Text/FixedTextMetrics.h"
#include "tests/standin/community/CommunityRoad.h"

#include <QDir>

#include <atomic>
#include <memory>

class CommunityLists : public CommunityScreen {
 protected:
  struct Answer {
    int successes = 0;
    int failures = 0;
    bool changed = false;
    [[nodiscard]] bool done() const { return successes + failures > 0; }
  };

  void SetUp() override {
    CommunityScreen::SetUp();
    // Cards are laid out off the main thread too; fixed metrics keep the font engine out of those threads.
    metrics_ = std::make_unique<ui::TextMetrics::Scope>(std::make_shared<ui::FixedTextMetrics>());
    OMUserInfo::shareInfo()->setUser(nullptr);
    QDir(OMCacheManager::shareManager()->cacheDirectory()).removeRecursively();
    static std::atomic<qint64> serial{1000};
    groveId_ = ++serial;
    community_->database().insert("INSERT INTO groves(id, name, \"desc\") VALUES(?, ?, ?)",
                                  {groveId_, QStringLiteral("林%1").arg(groveId_), QStringLiteral("一片林子")});
  }
  void TearDown() override {
    OMListSupport::waitForCacheWrites();
    OMUserInfo::shareInfo()->setUser(nullptr);
    CommunityScreen::TearDown();
    metrics_.reset();
  }

  // A tree in this test's grove; answers its id.
  qint64 plant(const QString& title, qint64 lastReply, qint64 recommend = 0, bool top = false) {
    return community_->database().insert(
        "INSERT INTO trees(block_id, user_id, title, content, top, create_timestamp, last_reply_timestamp, "
        "recommend_timestamp) VALUES(?, 1, ?, '内容', ?, ?, ?, ?)",
        {groveId_, title, top ? 1 : 0, lastReply, lastReply, recommend});
  }
  [[nodiscard]] std::shared_ptr<OMRestGrove> grove() const {
    return OMRestGrove::initWithDictionary(QJsonObject{{"id", groveId_}, {"name", QStringLiteral("林子")}});
  }

  template <class Call>
  std::shared_ptr<Answer> wait(Call&& call) {
    auto answer = std::make_shared<Answer>();
    call([answer](bool changed) { ++answer->successes, answer->changed = changed; },
         [answer](const fnd::Error&) { ++answer->failures; });
    EXPECT_TRUE(runUntil([&] { return answer->done(); }, 10));
    return answer;
  }

  [[nodiscard]] std::vector<standin::Service::RecordedCall> callsTo(const QString& path) const {
    std::vector<standin::Service::RecordedCall> out;
    for (const auto& c : community_->service().calls()) {
      if (c.path == path) out.push_back(c);
    }
    return out;
  }

  static QStringList titles(const OMListSupport::Cards& cards) {
    QStringList out;
    for (const auto& card : cards) {
      if (const auto tree = OMListSupport::treeOf(card)) out.append(tree->title().toString());
    }
    return out;
  }

  // The screen as the root of a navigation stack in the window.
  template <class Screen>
  std::shared_ptr<Screen> show(std::shared_ptr<Screen> screen) {
    nav_ = ui::NavigationController::withRootViewController(screen);
    window_->setRootViewController(nav_);
    advance(0.1);
    return screen;
  }
  // The screen on top of the stack once its push has run.
  template <class Screen>
  std::shared_ptr<Screen> top() {
    advance(0.6);
    return std::dynamic_pointer_cast<Screen>(nav_->topViewController());
  }
  void back() {
    nav_->popViewControllerAnimated(false);
    advance(0.5);
  }

  qint64 groveId_ = 0;
  std::unique_ptr<ui::TextMetrics::Scope> metrics_;
  std::shared_ptr<ui::NavigationController> nav_;
};
