#include "Classes/community/OMListSupport.h"

#include "Classes/Model/community/OMRestTree.h"
#include "Classes/community/services/OMCacheManager.h"
#include "Classes/layout/KRLayoutManager.h"
#include "Platform/Foundation/DispatchQueue.h"
#include "Platform/Foundation/Numbers.h"

namespace OMListSupport {
namespace {

std::shared_ptr<fnd::DispatchQueue> writeQueue() {
  static const auto queue = fnd::DispatchQueue::createSerial(QStringLiteral("korrin.community.listcache"));
  return queue;
}

}  // namespace

std::optional<QJsonArray> nextPagePosts(const QJsonValue& data, bool stale,
                                        const std::function<void(bool)>& success) {
  if (stale) {
    if (success) success(true);
    return std::nullopt;
  }
  auto posts = arrayIn(data, QStringLiteral("posts"));
  if (!posts || posts->isEmpty()) {
    if (success) success(false);
    return std::nullopt;
  }
  return posts;
}

std::optional<QJsonArray> arrayIn(const QJsonValue& data, const QString& key) {
  if (!data.isObject()) return std::nullopt;
  const QJsonValue member = data.toObject().value(key);
  if (!member.isArray()) return std::nullopt;
  return member.toArray();
}

void writeCache(const std::optional<QJsonArray>& array, int type, const QJsonObject& info) {
  writeQueue()->async([array, type, info] {
    const auto cache = OMCacheManager::shareManager();
    if (array && !array->isEmpty()) {
      cache->writeToCache(*array, type, info);
    } else {
      cache->removeCacheWithType(type, info);
    }
  });
}

void afterCacheWrites(std::function<void()> work) { writeQueue()->async(std::move(work)); }

void waitForCacheWrites() {
  writeQueue()->sync([] {});
}

std::vector<std::shared_ptr<OMRestTree>> trees(const QJsonArray& array, const std::shared_ptr<OMRestGrove>& grove) {
  std::vector<std::shared_ptr<OMRestTree>> out;
  out.reserve(std::size_t(array.size()));
  for (const auto& entry : array) {
    auto tree = OMRestTree::initWithDictionary(entry);
    if (!tree) continue;
    if (grove) tree->setBlock(grove->copy());
    out.push_back(std::move(tree));
  }
  return out;
}

Cards cards(const QJsonArray& array, CardKind kind, const std::shared_ptr<OMRestGrove>& grove) {
  const auto layout = KRLayoutManager::shareManager();
  Cards out;
  for (const auto& tree : trees(array, grove)) {
    out.push_back(kind == CardKind::GroveTree ? layout->layoutWithGroveTreeModel(*tree)
                                              : layout->layoutWithRecommendTreeModel(*tree));
  }
  return out;
}

std::shared_ptr<OMRestTree> treeOf(const std::shared_ptr<KRLayoutInfo>& card) {
  return card ? std::dynamic_pointer_cast<OMRestTree>(card->model()) : nullptr;
}

QJsonObject groveInfo(const std::shared_ptr<OMRestGrove>& grove) {
  return QJsonObject{{QStringLiteral("id"), grove ? grove->id() : QJsonValue()}};
}

QString stampText(const QJsonValue& stamp) {
  if (stamp.isDouble()) {
    const auto n = fnd::integerFromJson<qint64>(stamp);
    return n ? QString::number(*n) : QString();
  }
  if (stamp.isString()) return stamp.toString();
  return {};
}

}  // namespace OMListSupport
