#pragma once

// With no session bus, libdbus answers a request for one by running "dbus-launch
// --autolaunch", and the daemon that starts stays behind after the program ends. Nothing this
// program does needs a bus that no other program is on, so it keeps libdbus from starting one.

inline constexpr const char* kSessionBusVariable = "DBUS_SESSION_BUS_ADDRESS";
// Names no transport, so a connection to it fails at once instead of autolaunching.
inline constexpr const char* kNoSessionBusAddress = "disabled:";

// Whether libdbus would autolaunch a bus: no address is set and there is no per-user bus socket
// (XDG_RUNTIME_DIR/bus, a socket owned by `uid`). Null means the variable is not set.
bool SessionBusWouldAutolaunch(const char* bus_address, const char* runtime_dir, unsigned uid);

// Sets the session bus address to kNoSessionBusAddress where a bus would be autolaunched; a
// desktop's own session bus is left as it is. Call before the toolkit starts.
void KeepSessionBusFromAutolaunching();

// True once KeepSessionBusFromAutolaunching has set the address: the programs this one starts
// get the environment without it, as the user gave it.
bool SessionBusAddressOverridden();
