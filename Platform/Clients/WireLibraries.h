#pragma once

// The chat's XMPP library (libstrophe) and the push client's MQTT library (libmosquitto), with OpenSSL under
// both, are opened when a client first calls them rather than linked: binding them cost every start about 5 ms
// before its first frame, for connections that are only made after it. A call names the function of the
// library's header, STROPHE(xmpp_conn_new)(ctx); its address comes from the library, looked up once per place.

namespace clients::wire {

enum class Library { Strophe, Mosquitto };

// The function's address in the library, opened on first use. A library or a name that cannot be found ends the
// program with the loader's words, as a missing linked library ends it at start.
[[nodiscard]] void* address(Library library, const char* name);

template <class Function>
[[nodiscard]] Function function(Library library, const char* name) {
  return reinterpret_cast<Function>(address(library, name));
}

}  // namespace clients::wire

#define KR_WIRE_FUNCTION(library, name)                                                                          \
  ([] {                                                                                                          \
    static const auto found = ::clients::wire::function<decltype(&::name)>(::clients::wire::Library::library, #name); \
    return found;                                                                                                \
  }())
#define STROPHE(name) KR_WIRE_FUNCTION(Strophe, name)
#define MOSQUITTO(name) KR_WIRE_FUNCTION(Mosquitto, name)
