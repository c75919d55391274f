#include "app_fixture.h"

#include "platform/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <stdexcept>
#include <thread>

#include "ui/gbk.h"

namespace tw::test {

TempDir::TempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarnwick-test-XXXXXX").string();
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  path_ = tmpl;
}

TempDir::~TempDir() { std::filesystem::remove_all(path_); }

AppFixture::AppFixture(std::string settingsPath, ui::InputHooks* hooks)
    : form(app::Environment{
          .postToGui =
              [this](std::function<void()> fn) {
                std::lock_guard<std::mutex> g(lock_);
                posted_.push_back(std::move(fn));
              },
          .listPorts = [this] { return ports; },
          .settingsPath = settingsPath.empty() ? dir.Path() + "/settings" : settingsPath,
          .hooks = hooks,
      }) {
  form.OnShowMessage = [this](const std::string& m) { messages.push_back(m); };
  form.OnShowError = [this](const std::string& m) { errors.push_back(m); };
  form.OnReply = [this](const std::uint8_t* r, int n) { replies.emplace_back(reinterpret_cast<const char*>(r), n); };
}

AppFixture::~AppFixture() { form.FormDestroy(); }

void AppFixture::Pump() {
  std::deque<std::function<void()>> work;
  {
    std::lock_guard<std::mutex> g(lock_);
    work.swap(posted_);
  }
  for (auto& fn : work) fn();
}

bool AppFixture::PumpUntil(const std::function<bool()>& done, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  for (;;) {
    Pump();
    if (done()) return true;
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

Pty::Pty() {
  int slave = -1;
  char name[128];
  if (openpty(&master_, &slave, name, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
  termios t{};
  tcgetattr(slave, &t);
  cfmakeraw(&t);
  tcsetattr(slave, TCSANOW, &t);
  close(slave);
  path_ = dir_.Path() + "/port";
  std::filesystem::create_symlink(name, path_);
}

Pty::~Pty() { CloseMaster(); }

void Pty::CloseMaster() {
  if (master_ >= 0) close(master_);
  master_ = -1;
  // The device node goes with the device. The terminal's number is free
  // again once the port lets go of it, and a parallel test may get it at
  // once; a path to the number itself would then reach that test's terminal.
  std::error_code ec;
  std::filesystem::remove(path_, ec);
}

int Pty::Rate() const { return platform::tw_get_custom_baud(master_); }

void Pty::Write(const std::string& bytes) {
  if (::write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    throw std::runtime_error("short write to the pty");
  }
}

std::string Pty::Read(std::size_t want, double seconds) {
  std::string got;
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (got.size() < want && std::chrono::steady_clock::now() < end) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = ::read(master_, buf, sizeof buf);
      if (n > 0) got.append(buf, n);
    }
  }
  return got;
}

std::string Utf8(const std::string& gbk) { return ui::Utf8FromGbk(gbk); }

}  // namespace tw::test
