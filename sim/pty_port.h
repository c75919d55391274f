// The pseudo-terminal a simulated module answers on, and the symbolic link
// that publishes it among the virtual serial ports.
#pragma once

#include <string>

namespace tw::sim {

class Pty {
 public:
  Pty() = default;
  ~Pty();
  Pty(const Pty&) = delete;
  Pty& operator=(const Pty&) = delete;

  // Raw, no echo, non-blocking master.
  bool Open(std::string& error);
  int master() const { return master_; }
  const std::string& slavePath() const { return slavePath_; }
  // Clears an exclusive-use flag that a client left on the port; see the
  // measurements in pty_port.cpp.
  void ReleaseExclusive();
  // The output rate the client last set on its side, or -1 (see line_rate.c).
  // Before any client sets one it is the pty's default, 38400.
  int LineRate() const;

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// $XDG_RUNTIME_DIR/tarnwick/ports, or $TMPDIR/tarnwick-<uid>/ports (/tmp
// without TMPDIR) when there is no usable runtime directory; created with mode 0700. Empty on failure.
std::string PortDirectory(std::string& error);

enum class Publish { Done, Taken, Failed };

// Makes `path` a link to `target`, and holds a lock beside it while this
// process lives. A link left by a simulator that is gone (its lock free) is
// replaced, as is any link whose target is gone; anything else is Taken.
Publish PublishLinkAt(const std::string& path, const std::string& target, std::string& error);

// Publishes as dir/base, or dir/base-2, dir/base-3, … when taken. Returns the
// link's path, empty on failure.
std::string PublishLink(const std::string& dir, const std::string& base,
                        const std::string& target, std::string& error);

// Removes the link only while it still points at `target`: a later
// simulator may have taken the name over.
void RemoveLink(const std::string& path, const std::string& target);

}  // namespace tw::sim
