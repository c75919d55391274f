#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>
#include <map>

#include "platform/device_watch.h"
#include "platform/port_list.h"

namespace tw::platform {
namespace {

// Entries made, removed or renamed: a device node, a udev link, a
// simulator's published link. Attribute changes (a node's group set after
// it appeared) are not asked for, so a plug is a few events, not dozens.
constexpr std::uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF;

class InotifyWatch final : public DeviceWatch {
 public:
  explicit InotifyWatch(std::vector<std::string> directories)
      : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)), wanted_(std::move(directories)) {
    Arm();
  }
  ~InotifyWatch() override {
    if (fd_ >= 0) ::close(fd_);
  }
  int Fd() const override { return fd_; }

  bool TakeChanges() override {
    if (fd_ < 0) return false;
    bool changed = false;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      for (ssize_t at = 0; at < n;) {
        const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
        at += ssize_t(sizeof(inotify_event) + e->len);
        if (e->mask & (IN_DELETE_SELF | IN_IGNORED)) armed_.erase(e->wd);
        changed = true;
      }
    }
    // /dev/serial/by-id is made with the first USB adapter, and removed with
    // the last; a simulator's directory may come after us too.
    if (changed) Arm();
    return changed;
  }

 private:
  void Arm() {
    if (fd_ < 0) return;
    for (const std::string& dir : wanted_) {
      bool have = false;
      for (const auto& [wd, name] : armed_) have = have || name == dir;
      if (have) continue;
      const int wd = ::inotify_add_watch(fd_, dir.c_str(), kEvents | IN_ONLYDIR);
      if (wd >= 0) armed_[wd] = dir;
    }
  }

  int fd_;
  std::vector<std::string> wanted_;
  std::map<int, std::string> armed_;  // watch descriptor -> directory
};

}  // namespace

std::unique_ptr<DeviceWatch> WatchDirectories(std::vector<std::string> directories) {
  return std::make_unique<InotifyWatch>(std::move(directories));
}

std::unique_ptr<DeviceWatch> WatchSerialDevices() {
  // /dev/serial is watched for by-id appearing in it.
  return WatchDirectories({"/dev", "/dev/serial", "/dev/serial/by-id", VirtualPortDirectory(true)});
}

}  // namespace tw::platform
