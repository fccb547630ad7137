#pragma once

#include "Classes/layout/KRLayoutInfo.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class OMRestGrove;
class OMRestTree;

// What the community's list screens share: reading lists out of replies, the cache writes and card building.
namespace OMListSupport {

using Cards = std::vector<std::shared_ptr<KRLayoutInfo>>;

// The array under `key` of a reply's data; nothing when the data or the member is missing or not an array.
[[nodiscard]] std::optional<QJsonArray> arrayIn(const QJsonValue& data, const QString& key);
// A next page's "posts", or nothing once `success` has been answered: true for a page a first page has made stale
// (the list was replaced meanwhile), false for a page with no posts (the end of the list).
[[nodiscard]] std::optional<QJsonArray> nextPagePosts(const QJsonValue& data, bool stale,
                                                      const std::function<void(bool)>& success);
// Writes (or, for nothing or an empty array, removes) one cache file. Writes run one at a time on one serial
// queue, so a file ends as the last request asked, never as an older reply finishing late.
void writeCache(const std::optional<QJsonArray>& array, int type, const QJsonObject& info);
// Runs other cache work (pictures put in the image cache) on the same queue, after the writes asked before it.
void afterCacheWrites(std::function<void()> work);
// Waits for the writes asked so far (tests, benchmarks).
void waitForCacheWrites();
// One tree per dictionary, each given a copy of the grove when there is one; other entries are skipped.
[[nodiscard]] std::vector<std::shared_ptr<OMRestTree>> trees(const QJsonArray& array,
                                                             const std::shared_ptr<OMRestGrove>& grove = nullptr);
enum class CardKind { GroveTree, RecommendTree };
[[nodiscard]] Cards cards(const QJsonArray& array, CardKind kind, const std::shared_ptr<OMRestGrove>& grove = nullptr);
// The tree a card shows, when it shows one.
[[nodiscard]] std::shared_ptr<OMRestTree> treeOf(const std::shared_ptr<KRLayoutInfo>& card);
// {"id": the grove's id}: the cache info of a grove's lists.
[[nodiscard]] QJsonObject groveInfo(const std::shared_ptr<OMRestGrove>& grove);
// A time stamp as the decimal text the service pages by; empty for none.
[[nodiscard]] QString stampText(const QJsonValue& stamp);

// Row `row` of a table whose row 0 is a head card and whose other rows are the loaded cards, then the cards sent
// in this visit; nothing for row 0 or past the end.
template <class Card>
[[nodiscard]] std::shared_ptr<Card> cardBelowHead(const std::vector<std::shared_ptr<Card>>& loaded,
                                                  const std::vector<std::shared_ptr<Card>>& sent, int row) {
  if (row < 1) return nullptr;
  const std::size_t index = std::size_t(row - 1);
  if (index < loaded.size()) return loaded[index];
  return index - loaded.size() < sent.size() ? sent[index - loaded.size()] : nullptr;
}

}  // namespace OMListSupport
