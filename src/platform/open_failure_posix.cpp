#include "platform/open_failure.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>

#include <string.h>

#include <cerrno>
#include <vector>

#include "platform/port_holder.h"

namespace tw::platform {
namespace {

std::string UserName(uid_t uid) {
  std::vector<char> buf(4096);
  passwd pw {}, *found = nullptr;
  if (::getpwuid_r(uid, &pw, buf.data(), buf.size(), &found) == 0 && found) return found->pw_name;
  return std::to_string(uid);
}

std::string GroupName(gid_t gid) {
  std::vector<char> buf(16384);  // a group lists its members: dialout may have many
  group gr {}, *found = nullptr;
  if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found) return found->gr_name;
  return std::to_string(gid);
}

}  // namespace

OpenFailure HeldBy(int pid, const std::string& procRoot) {
  OpenFailure f;
  f.cause = OpenFailure::Cause::kInUse;
  f.error = EBUSY;
  f.holderPid = pid;
  f.holder = ProgramName(pid, procRoot);
  return f;
}

OpenFailure DiagnoseOpenError(const std::string& path, int error, const std::string& procRoot) {
  OpenFailure f;
  f.error = error;
  switch (error) {
    case EACCES:
    case EPERM: {
      f.cause = OpenFailure::Cause::kNoPermission;
      struct stat st {};
      if (::stat(path.c_str(), &st) == 0) {
        f.owner = UserName(st.st_uid);
        f.group = GroupName(st.st_gid);
        f.mode = st.st_mode & 07777;
      }
      break;
    }
    case EBUSY:
    case EWOULDBLOCK:  // flock
      f.cause = OpenFailure::Cause::kInUse;
      f.error = EBUSY;
      if (auto holder = FindPortHolder(path, procRoot)) {
        f.holderPid = holder->pid;
        f.holder = holder->program;
      }
      break;
    case ENOENT:  // also a link whose device is gone
    case ENXIO:
    case ENODEV:
      f.cause = OpenFailure::Cause::kVanished;
      break;
    default:
      f.cause = OpenFailure::Cause::kOther;
      break;
  }
  return f;
}

std::string ErrorText(int error) {
  const char* text = ::strerrordesc_np(error);
  return text ? text : std::string();
}

}  // namespace tw::platform
