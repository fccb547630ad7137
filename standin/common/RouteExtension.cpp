/*
 * Collects route registrars by service name and runs the matching ones, in order of registration,
 * on a given service.
 */
#include "standin/common/RouteExtension.h"

namespace standin {

std::vector<RouteExtension::Entry>& RouteExtension::entries() {
  // Built on first use, so extensions made during static initialisation in other source files find
  // it ready.
  static std::vector<Entry> all;
  return all;
}

RouteExtension::RouteExtension(std::string serviceName, Registrar registrar) {
  entries().push_back({std::move(serviceName), std::move(registrar)});
}

void RouteExtension::installAll(const std::string& serviceName, Service& service, Database& database) {
  for (const auto& entry : entries()) {
    if (entry.serviceName == serviceName) {
      entry.registrar(service, database);
    }
  }
}

}  // namespace standin
