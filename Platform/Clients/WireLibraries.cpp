#include "Platform/Clients/WireLibraries.h"

#include <QtGlobal>

#include <dlfcn.h>

#include <mutex>

namespace clients::wire {

namespace {

// The runtime names of the libraries whose headers the clients are compiled against.
constexpr const char* kFiles[] = {"libstrophe.so.0", "libmosquitto.so.1"};

void* handle(Library library) {
  static std::once_flag once[2];
  static void* handles[2] = {};
  const auto index = static_cast<int>(library);
  std::call_once(once[index], [index] {
    // Local: the libraries' names stay out of the global scope, as a module's do.
    handles[index] = ::dlopen(kFiles[index], RTLD_NOW | RTLD_LOCAL);
    if (handles[index] == nullptr) {
      const char* why = ::dlerror();
      qFatal("%s cannot be opened: %s", kFiles[index], why ? why : "no reason given");
    }
  });
  return handles[index];
}

}  // namespace

void* address(Library library, const char* name) {
  void* lib = handle(library);
  ::dlerror();
  void* found = ::dlsym(lib, name);
  if (found == nullptr) {
    const char* why = ::dlerror();
    qFatal("%s has no %s: %s", kFiles[static_cast<int>(library)], name, why ? why : "no reason given");
  }
  return found;
}

}  // namespace clients::wire
