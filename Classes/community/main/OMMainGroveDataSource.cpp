#include "Classes/community/main/OMMainGroveDataSource.h"

#include "Classes/Http/community/OMHttpApi.h"
#include "Classes/community/OMListSupport.h"
#include "Classes/community/groves/OMGroveCell.h"
#include "Classes/community/main/OMMainCoverCell.h"
#include "Classes/community/services/OMCacheManager.h"

namespace {

template <class T>
std::vector<std::shared_ptr<T>> models(const QJsonArray& array) {
  std::vector<std::shared_ptr<T>> out;
  for (const auto& entry : array) {
    if (auto model = T::initWithDictionary(entry)) out.push_back(std::move(model));
  }
  return out;
}

}  // namespace

std::optional<OMMainGroveDataSource::Content> OMMainGroveDataSource::readCache() {
  const auto cache = OMCacheManager::shareManager();
  const auto banners = cache->readFromCacheWithType(OMCacheManager::OMCacheTypeBanner, {});
  const auto groves = cache->readFromCacheWithType(OMCacheManager::OMCacheTypeGrove, {});
  if ((!banners || banners->isEmpty()) && (!groves || groves->isEmpty())) return std::nullopt;
  Content content;
  if (banners) content.banners = models<OMRestBanner>(*banners);
  if (groves) content.groves = models<OMRestGrove>(*groves);
  return content;
}

void OMMainGroveDataSource::apply(Content content) {
  bannerModels_ = std::move(content.banners);
  groveModels_ = std::move(content.groves);
}

bool OMMainGroveDataSource::fetchFromCache() {
  auto content = readCache();
  if (!content) return false;
  apply(std::move(*content));
  return true;
}

void OMMainGroveDataSource::fetchBannerSuccess(Success success, Failure failure) {
  OMHttpApi::apiBanner()->requestWithSuccess(
      [weak = weak_from_this(), success](const QJsonValue& data) {
        const auto self = weak.lock();
        if (!self) return;
        const auto banners = OMListSupport::arrayIn(data, QStringLiteral("banners"));
        if (!banners || banners->isEmpty()) {
          if (success) success(false);
          return;
        }
        OMListSupport::writeCache(*banners, OMCacheManager::OMCacheTypeBanner, {});
        self->bannerModels_ = models<OMRestBanner>(*banners);
        if (success) success(true);
      },
      [failure](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
        if (failure) failure(error);
      });
}

void OMMainGroveDataSource::fetchGroveSuccess(Success success, Failure failure) {
  OMHttpApi::apiGroveCollection()->requestWithSuccess(
      [weak = weak_from_this(), success](const QJsonValue& data) {
        const auto self = weak.lock();
        if (!self) return;
        const auto groves = OMListSupport::arrayIn(data, QStringLiteral("blocks"));
        if (!groves) {
          if (success) success(false);
          return;
        }
        OMListSupport::writeCache(*groves, OMCacheManager::OMCacheTypeGrove, {});
        self->groveModels_ = models<OMRestGrove>(*groves);
        if (success) success(true);
      },
      [failure](const fnd::Error& error, const std::optional<QJsonValue>&, bool*) {
        if (failure) failure(error);
      });
}

int OMMainGroveDataSource::numberOfRowsInSection(ui::TableView&, int) {
  return int(groveModels_.size()) + 1;
}

ui::TableViewCell::Ptr OMMainGroveDataSource::cellForRowAtIndexPath(ui::TableView& tableView,
                                                                    const ui::IndexPath& indexPath) {
  if (indexPath.row == 0) {
    auto cell = std::dynamic_pointer_cast<OMMainCoverCell>(
        tableView.dequeueReusableCellWithIdentifier(QLatin1String(kCoverIdentifier)));
    if (!cell) cell = OMMainCoverCell::make(QLatin1String(kCoverIdentifier));
    coverCell_ = cell;
    return cell;
  }
  auto cell = std::dynamic_pointer_cast<OMGroveCell>(
      tableView.dequeueReusableCellWithIdentifier(QLatin1String(kGroveIdentifier)));
  if (!cell) cell = OMGroveCell::make(QLatin1String(kGroveIdentifier));
  const std::size_t index = std::size_t(indexPath.row - 1);
  cell->setModel(index < groveModels_.size() ? groveModels_[index] : nullptr);
  return cell;
}
