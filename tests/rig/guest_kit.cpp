#include "guest_kit.h"

#include <limits.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <thread>

#include "child_process.h"
#include "files.h"
#include "wait_for.h"

namespace tw::rig {

namespace fs = std::filesystem;

void AskHost(const std::string& change) {
  // Alone on its line, so no other output can run into it: the host reads
  // the console line by line.
  std::fflush(stdout);
  std::printf("\n@@rig %s\n", change.c_str());
  std::fflush(stdout);
}

bool WaitForNode(const std::string& path, bool present, std::chrono::milliseconds limit) {
  return tw::test::WaitFor([&] { return fs::exists(path) == present; }, limit);
}

std::string UsbAttribute(const std::string& tty, const std::string& name) {
  // /sys/class/tty/ttyUSB0/device is usb-serial's port, below the USB
  // interface, below the USB device.
  std::error_code ec;
  const fs::path device =
      fs::canonical("/sys/class/tty/" + fs::path(tty).filename().string() + "/device", ec).parent_path().parent_path();
  if (ec) return {};
  std::string value = tw::test::ReadWhole((device / name).string());
  while (!value.empty() && (value.back() == '\n' || value.back() == ' ')) value.pop_back();
  return value;
}

void RestoreAdapter() {
  if (UsbAttribute(kUsb, "serial") == "RIG0001") return;
  auto anyAdapter = [] { return fs::exists(kUsb) || fs::exists("/dev/ttyUSB1"); };
  if (anyAdapter()) {
    AskHost("unplug");
    tw::test::WaitFor([&] { return !anyAdapter(); }, std::chrono::seconds(5));
  }
  AskHost("replug");
  WaitForNode(kUsb, true);
}

CliRun RunCli(const std::vector<std::string>& args, const std::string& dir,
              const std::function<void(const std::string&)>& whileRunning, std::chrono::seconds limit) {
  char self[PATH_MAX] = {};
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::vector<std::string> argv{(fs::path(std::string(self, n > 0 ? std::size_t(n) : 0)).parent_path() /
                                 "tarnwick-cli")
                                    .string()};
  argv.insert(argv.end(), args.begin(), args.end());
  const std::string out = dir + "/cli.out", err = dir + "/cli.err";
  tw::test::ChildProcess cli(argv, {.out = out, .err = err});
  CliRun run;
  const auto end = std::chrono::steady_clock::now() + limit;
  std::optional<int> status;
  while (!(status = cli.Wait(std::chrono::milliseconds(5))) && std::chrono::steady_clock::now() < end) {
    if (whileRunning) whileRunning(tw::test::ReadWhole(err));
  }
  if (!status) status = cli.Stop();
  run.status = status.value_or(-1);
  run.out = tw::test::ReadWhole(out);
  run.err = tw::test::ReadWhole(err);
  return run;
}

}  // namespace tw::rig
