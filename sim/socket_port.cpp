#include "sim/socket_port.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace tw::sim {
namespace {

std::string Errno(const std::string& what) { return what + ": " + std::strerror(errno); }

bool AddressOf(const std::string& path, sockaddr_un& address, std::string& error) {
  address = {};
  address.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof address.sun_path) {
    error = path + ": not a usable socket path (at most " + std::to_string(sizeof address.sun_path - 1) + " bytes)";
    return false;
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return true;
}

// A socket file whose listener is gone refuses a connection; only such a
// file may be taken over.
bool IsDeadSocket(const std::string& path, const sockaddr_un& address) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  const int probe = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const bool refused =
      connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 && errno == ECONNREFUSED;
  close(probe);
  return refused;
}

}  // namespace

SocketPort::~SocketPort() {
  Drop();
  if (listener_ >= 0) close(listener_);
  struct stat st {};
  if (!path_.empty() && lstat(path_.c_str(), &st) == 0 && st.st_ino == inode_) unlink(path_.c_str());
}

bool SocketPort::Listen(const std::string& path, std::string& error) {
  sockaddr_un address;
  if (!AddressOf(path, address, error)) return false;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) {
    error = Errno("socket");
    return false;
  }
  auto bound = [&] { return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0; };
  bool ok = bound();
  if (!ok && errno == EADDRINUSE && IsDeadSocket(path, address)) ok = unlink(path.c_str()) == 0 && bound();
  if (!ok || listen(fd, 1) != 0) {
    error = errno == EADDRINUSE ? path + ": taken (another program listens there, or it is no socket)"
                                : Errno(path);
    close(fd);
    return false;
  }
  struct stat st {};
  if (lstat(path.c_str(), &st) == 0) inode_ = st.st_ino;
  listener_ = fd;
  path_ = path;
  return true;
}

std::size_t SocketPort::Serve(char* buffer, std::size_t size) {
  if (client_ < 0) {
    // One client at a time, as one device sits on a line; the next waits
    // in the backlog until this one goes.
    client_ = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    return 0;
  }
  const ssize_t n = read(client_, buffer, size);
  if (n > 0) return static_cast<std::size_t>(n);
  if (n == 0 || (errno != EAGAIN && errno != EINTR)) Drop();
  return 0;
}

void SocketPort::Drop() {
  if (client_ >= 0) close(client_);
  client_ = -1;
}

}  // namespace tw::sim
