/*
 * Checks in which environments SessionBusWouldAutolaunch says yes. Each row describes a bus
 * address, a runtime directory and what lies at "bus" inside it; the test builds that in a
 * temporary directory and passes the values in as arguments, leaving the process environment
 * alone. A set address settles the answer, and otherwise only a socket owned by the given user
 * counts as a bus.
 */
#include "session_bus.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <QTemporaryDir>
#include <cstring>
#include <fstream>

namespace {

enum class BusPath { kNone, kSocket, kRegularFile };

struct AutolaunchCase {
  // Also becomes the test's name, where gtest accepts only letters, digits and underscores,
  // without duplicates.
  const char* name;
  // An empty string is expected to act like null.
  const char* address;  // DBUS_SESSION_BUS_ADDRESS; null: not set
  bool runtime_dir_set;
  BusPath bus;
  bool other_owner;  // the socket belongs to another user
  bool autolaunches;
};

class SessionBusAutolaunch : public ::testing::TestWithParam<AutolaunchCase> {};

TEST_P(SessionBusAutolaunch, OnlyWhereNoBusIsReachable) {
  const AutolaunchCase& c = GetParam();
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string bus_path = dir.filePath(QStringLiteral("bus")).toStdString();
  int listener = -1;
  if (c.bus == BusPath::kSocket) {
    listener = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // sun_path is a short fixed array. Strictly less leaves room for the terminating zero copied
    // below; a very long temporary path stops the test here.
    ASSERT_LT(bus_path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, bus_path.c_str(), bus_path.size() + 1);
    // Binding creates the socket file. Nothing listens on it, so the expected answers cannot
    // depend on a connection succeeding.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  } else if (c.bus == BusPath::kRegularFile) {
    std::ofstream(bus_path) << "not a socket";
  }
  const std::string runtime_dir = dir.path().toStdString();
  // Changing a file's owner needs privileges, so the other user is played by asking on behalf of a
  // different uid.
  const unsigned uid = ::getuid() + (c.other_owner ? 1U : 0U);
  EXPECT_EQ(
      SessionBusWouldAutolaunch(c.address, c.runtime_dir_set ? runtime_dir.c_str() : nullptr, uid),
      c.autolaunches);
  if (listener >= 0) ::close(listener);
}

INSTANTIATE_TEST_SUITE_P(
    Environments, SessionBusAutolaunch,
    ::testing::Values(
        AutolaunchCase{"AddressSet", "unix:path=/run/user/1000/bus", false, BusPath::kNone, false,
                       false},
        AutolaunchCase{"AddressSetOverUserBus", "unix:path=/x", true, BusPath::kSocket, false,
                       false},
        AutolaunchCase{"NothingSet", nullptr, false, BusPath::kNone, false, true},
        AutolaunchCase{"EmptyAddress", "", false, BusPath::kNone, false, true},
        AutolaunchCase{"UserBusSocket", nullptr, true, BusPath::kSocket, false, false},
        AutolaunchCase{"UserBusOfAnotherUser", nullptr, true, BusPath::kSocket, true, true},
        AutolaunchCase{"BusIsNotASocket", nullptr, true, BusPath::kRegularFile, false, true},
        AutolaunchCase{"RuntimeDirWithoutBus", nullptr, true, BusPath::kNone, false, true}),
    [](const auto& p) { return std::string(p.param.name); });

}  // namespace
