#include "platform/port_holder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <string_view>
#include <vector>

namespace tw::platform {
namespace {

std::vector<int> ProcessIds(const std::string& procRoot) {
  std::vector<int> pids;
  DIR* dir = ::opendir(procRoot.c_str());
  if (!dir) return pids;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name.empty() || !std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    pids.push_back(std::atoi(name.c_str()));
  }
  ::closedir(dir);
  std::sort(pids.begin(), pids.end());
  return pids;
}

// The N of /dev/pts/N, or -1.
int PtsIndex(const std::string& target) {
  constexpr std::string_view kPts = "/dev/pts/";
  if (!target.starts_with(kPts) || target.size() == kPts.size()) return -1;
  const std::string digits = target.substr(kPts.size());
  if (!std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) return -1;
  return std::atoi(digits.c_str());
}

// The processes /proc/locks shows with an flock on the device's inode:
// "1: FLOCK  ADVISORY  WRITE 1234 00:1a:3 0 EOF" (device in hex, inode in
// decimal). A terminal program that locks the port is its holder even when
// others have it open too.
std::set<int> FlockOwners(const std::string& procRoot, const struct stat& device) {
  std::set<int> owners;
  std::ifstream in(procRoot + "/locks");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string id, kind, mode, access, where;
    int pid = 0;
    fields >> id >> kind;
    if (kind != "FLOCK") continue;  // also skips "-> FLOCK", a lock still waited for
    fields >> mode >> access >> pid >> where;
    unsigned major = 0, minor = 0;
    unsigned long inode = 0;
    if (std::sscanf(where.c_str(), "%x:%x:%lu", &major, &minor, &inode) == 3 && major == ::major(device.st_dev) &&
        minor == ::minor(device.st_dev) && inode == device.st_ino)
      owners.insert(pid);
  }
  return owners;
}

struct Descriptors {
  bool device = false;  // one of them leads to the device
  bool master = false;  // one is the master side of the device, a pseudo-terminal
};

// What the process's descriptors lead to. A process that is gone, or that
// we may not look into, has none we can see.
Descriptors DescriptorsOf(const std::string& procRoot, int pid, const std::string& target, int ptsIndex) {
  Descriptors found;
  const std::string base = procRoot + "/" + std::to_string(pid);
  const int dirFd = ::open((base + "/fd").c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dirFd < 0) return found;
  DIR* dir = ::fdopendir(dirFd);
  if (!dir) {
    ::close(dirFd);
    return found;
  }
  char link[4096];
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    // readlink, not stat: the descriptor's path is enough, and following it
    // could hang on whatever another process has open.
    const ssize_t n = ::readlinkat(dirFd, e->d_name, link, sizeof link);
    if (n <= 0 || std::size_t(n) >= sizeof link) continue;
    const std::string_view path(link, std::size_t(n));
    if (path == target) found.device = true;
    // Whoever made the pseudo-terminal holds its master, which fdinfo
    // numbers: "tty-index: 3" for /dev/pts/3.
    if (ptsIndex >= 0 && path.ends_with("/ptmx")) {
      std::ifstream info(base + "/fdinfo/" + e->d_name);
      std::string key;
      int index = -1;
      while (info >> key)
        if (key == "tty-index:" && info >> index && index == ptsIndex) found.master = true;
    }
  }
  ::closedir(dir);  // closes dirFd too
  return found;
}

}  // namespace

std::string ProgramName(int pid, const std::string& procRoot) {
  std::ifstream in(procRoot + "/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

std::optional<PortHolder> FindPortHolder(const std::string& devicePath, const std::string& procRoot) {
  std::string target = devicePath;
  if (char* real = ::realpath(devicePath.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  struct stat device {};
  const std::set<int> lockers = ::stat(target.c_str(), &device) == 0 ? FlockOwners(procRoot, device) : std::set<int>();
  const int ptsIndex = PtsIndex(target);
  // Best first: the one that locked it (this process too: another port
  // object here); one that merely has it open; the maker of a
  // pseudo-terminal (socat, a simulator), which keeps its own end open
  // whoever uses the port; this process.
  std::optional<PortHolder> best;
  int bestRank = 4;
  for (int pid : ProcessIds(procRoot)) {
    const Descriptors d = DescriptorsOf(procRoot, pid, target, ptsIndex);
    if (!d.device) continue;
    const int rank = lockers.count(pid) ? 0 : pid == int(::getpid()) ? 3 : d.master ? 2 : 1;
    if (rank >= bestRank) continue;
    best = PortHolder {pid, ProgramName(pid, procRoot)};
    bestRank = rank;
  }
  return best;
}

}  // namespace tw::platform
