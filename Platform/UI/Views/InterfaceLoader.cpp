#include "Platform/UI/Views/InterfaceLoader.h"

#include <QHash>

#include <mutex>

namespace ui {

namespace {
std::mutex& registryMutex() {
  static std::mutex m;
  return m;
}
QHash<QString, InterfaceLoader::Factory>& registry() {
  static QHash<QString, InterfaceLoader::Factory> r;
  return r;
}
}  // namespace

void InterfaceLoader::registerInterface(const QString& name, Factory factory) {
  std::lock_guard<std::mutex> lock(registryMutex());
  registry().insert(name, std::move(factory));
}

bool InterfaceLoader::hasInterface(const QString& name) {
  std::lock_guard<std::mutex> lock(registryMutex());
  return registry().contains(name);
}

std::vector<View::Ptr> InterfaceLoader::loadNibNamed(const QString& name, const std::shared_ptr<Responder>& owner) {
  Factory factory;
  {
    std::lock_guard<std::mutex> lock(registryMutex());
    factory = registry().value(name);
  }
  // Run outside the lock: a factory may load nested interfaces.
  return factory ? factory(owner) : std::vector<View::Ptr>{};
}

}  // namespace ui
