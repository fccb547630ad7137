#pragma once

#include <functional>
#include <string>
#include <vector>

namespace standin {

class Database;
class Service;

// Lets a source file add routes to a named stand-in (e.g. "couple") without touching that stand-in's files:
//   static standin::RouteExtension sync("couple", [](standin::Service& s, standin::Database& db) { ... });
// Every stand-in of that name installs the extensions when it is made.
class RouteExtension final {
 public:
  using Registrar = std::function<void(Service& service, Database& database)>;

  RouteExtension(std::string serviceName, Registrar registrar);
  static void installAll(const std::string& serviceName, Service& service, Database& database);

 private:
  struct Entry {
    std::string serviceName;
    Registrar registrar;
  };
  static std::vector<Entry>& entries();
};

}  // namespace standin
