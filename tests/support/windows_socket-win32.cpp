// Winsock's header must come before windows.h.
#include <winsock2.h>

#include "windows_socket.h"

#include <stdexcept>
#include <string>

namespace {

// The static's initializer runs once per process and its result is kept, so later calls cost
// nothing, and after a failed start each of them throws again.
void startWinsock() {
  static const bool started = [] {
    WSADATA data{};
    return WSAStartup(MAKEWORD(2, 2), &data) == 0;
  }();
  if (!started) {
    throw std::runtime_error("cannot start Winsock");
  }
}

// Without WSA_FLAG_OVERLAPPED, so that plain ReadFile and WriteFile work.
SOCKET makeTcpSocket() {
  const SOCKET made = WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0, 0);
  if (made == INVALID_SOCKET) {
    throw std::runtime_error("cannot create a socket, error " + std::to_string(WSAGetLastError()));
  }
  return made;
}

// Never returns normally. The error code is read first, because closesocket may replace it.
void fail(const char* what, std::initializer_list<SOCKET> sockets) {
  const int error = WSAGetLastError();
  for (const SOCKET socket : sockets) {
    closesocket(socket);
  }
  throw std::runtime_error(std::string("cannot ") + what + ", error " + std::to_string(error));
}

// A listener on a free loopback port; `address` gets the port.
SOCKET listenOnLoopback(sockaddr_in& address) {
  const SOCKET listener = makeTcpSocket();
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // Port 0 lets the system pick a free one; getsockname then writes the chosen port into
  // `address`, which the caller needs in order to connect.
  address.sin_port = 0;
  int length = sizeof(address);
  if (bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
      getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
      listen(listener, 1) != 0) {
    fail("listen on the loopback", {listener});
  }
  return listener;
}

// Closes `peer` so that it sends a reset rather than an orderly end.
void resetAndClose(SOCKET peer) {
  // Lingering on with a time of 0 makes closesocket drop the connection with a reset.
  const linger abortive{1, 0};
  setsockopt(
      peer, SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abortive), sizeof(abortive));
  closesocket(peer);
}

}  // namespace

// One thread can play both sides: the listener's backlog completes the handshake, so connect
// returns before accept is called. The returned end is the caller's to close.
HANDLE makeResetSocket() {
  startWinsock();
  sockaddr_in address{};
  const SOCKET listener = listenOnLoopback(address);
  const SOCKET end = makeTcpSocket();
  if (connect(end, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
    fail("connect on the loopback", {listener, end});
  }
  const SOCKET peer = accept(listener, nullptr, nullptr);
  closesocket(listener);
  if (peer == INVALID_SOCKET) {
    fail("accept on the loopback", {end});
  }
  // Only the accepted side is reset; `end` stays open and learns of it through its own connection.
  resetAndClose(peer);
  // NOLINTNEXTLINE(performance-no-int-to-ptr): a socket is a handle
  auto* handle = reinterpret_cast<HANDLE>(end);
  if (SetHandleInformation(handle, HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT) == 0) {
    closesocket(end);
    throw std::runtime_error("cannot make a socket inheritable");
  }
  return handle;
}
