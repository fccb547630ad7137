# The network module. Qt's network library brings nine libraries with it (Kerberos, libproxy, the resolver); linked
# into the program, every start would map and bind them before the first frame, though no exchange goes out before
# it. The net layer's side of Qt Network (Platform/Net/Wire) is a module of our own instead, which korrin_net opens
# at the first exchange (Platform/Net/NetWire). The layer sees Qt Network's headers for its error codes only.
korrin_opened_module(korrin_net_wire korrin_net Platform/Net/Wire Platform/Net/NetWire.cpp KORRIN_NET_WIRE_MODULE)
target_link_libraries(korrin_net_wire PRIVATE Qt6::Core Qt6::Network)
target_include_directories(korrin_net SYSTEM PUBLIC $<TARGET_PROPERTY:Qt6::Network,INTERFACE_INCLUDE_DIRECTORIES>)
