#include "Platform/UI/Photos/AssetsGroup.h"

#include "Platform/UI/Photos/Asset.h"
#include "Platform/UI/Photos/PhotoLibraryStore.h"

#include "Platform/Foundation/Locale.h"

namespace ui {

AssetsGroup::AssetsGroup(std::shared_ptr<PhotoLibraryStore> store, QString id)
    : store_(std::move(store)), id_(std::move(id)) {}

QString AssetsGroup::name() const {
  const auto g = store_->group(id_);
  if (!g) return {};
  // The system's own album is named in the phone's language, whatever name the library file keeps.
  if (g->type == PhotoLibraryStore::kSavedPhotosType && !g->editable) {
    return fnd::Locale::current().identifier().startsWith(QLatin1String("zh")) ? QStringLiteral("相机胶卷")
                                                                               : QStringLiteral("Camera Roll");
  }
  return g->name;
}

unsigned AssetsGroup::type() const {
  const auto g = store_->group(id_);
  return g ? g->type : 0;
}

bool AssetsGroup::isEditable() const {
  const auto g = store_->group(id_);
  return g && g->editable;
}

fnd::URL AssetsGroup::url() const {
  return *fnd::URL::URLWithString(QStringLiteral("assets-library://group/?id=") + id_);
}

std::vector<std::shared_ptr<Asset>> AssetsGroup::filteredAssets() const {
  std::vector<std::shared_ptr<Asset>> out;
  for (AssetRecord& record : store_->assetsOfGroup(id_)) {
    const bool passes = filter_ == AssetsFilter::AllAssets ||
                        (filter_ == AssetsFilter::AllPhotos) == (record.type == AssetType::Photo);
    if (passes) {
      out.push_back(std::make_shared<Asset>(store_, std::move(record)));
    }
  }
  return out;
}

int AssetsGroup::numberOfAssets() const { return int(filteredAssets().size()); }

Image::Ptr AssetsGroup::posterImage() const {
  const auto assets = filteredAssets();
  return assets.empty() ? nullptr : assets.back()->thumbnail();
}

void AssetsGroup::enumerateAssetsUsingBlock(const AssetsBlock& block) const {
  bool stop = false;
  int index = 0;
  for (const auto& asset : filteredAssets()) {
    block(asset, index++, stop);
    if (stop) {
      return;
    }
  }
  block(nullptr, -1, stop);
}

bool AssetsGroup::addAsset(const Asset& asset) const {
  return isEditable() && store_->addAssetToGroup(id_, asset.record().id, nullptr);
}

}  // namespace ui
