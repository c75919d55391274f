// A unix socket a simulated module answers on, for a host end that takes
// one instead of a terminal: QEMU's serial devices, say, so that the module
// sits behind a real kernel driver in a guest.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

namespace tw::sim {

class SocketPort {
 public:
  SocketPort() = default;
  ~SocketPort();
  SocketPort(const SocketPort&) = delete;
  SocketPort& operator=(const SocketPort&) = delete;

  // Listens at `path`. A socket file there that nobody listens on any more
  // (left by a simulator that was killed) is replaced; a live one, or any
  // other file, is not.
  bool Listen(const std::string& path, std::string& error);
  // What to wait on: the client, or the listener while there is none.
  int PollFd() const { return client_ >= 0 ? client_ : listener_; }
  // After PollFd is ready: takes a waiting client, or reads what the client
  // sent. A client that hung up is let go and the next one is awaited.
  // Returns the count read, 0 when nothing was.
  std::size_t Serve(char* buffer, std::size_t size);
  // The client to answer, or -1: with nobody connected an answer is lost,
  // as on a line that nobody listens to.
  int client() const { return client_; }
  bool connected() const { return client_ >= 0; }

 private:
  void Drop();

  int listener_ = -1;
  int client_ = -1;
  std::string path_;
  ino_t inode_ = 0;  // of our socket file, so the file is removed only while it is ours
};

}  // namespace tw::sim
