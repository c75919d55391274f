#include "app_fixture.h"

#include <chrono>
#include <string>

#include "ui/gbk.h"
#include "wait_for.h"

namespace tw::test {

AppFixture::AppFixture(std::string settingsPath, ui::InputHooks* hooks)
    : form(app::Environment{
          .postToGui =
              [this](std::function<void()> fn) {
                std::lock_guard<std::mutex> g(lock_);
                posted_.push_back(std::move(fn));
              },
          .listPorts = [this] { return ports; },
          .identifyPort =
              [this](const std::string& path) { return identify ? identify(path) : platform::IdentifyDevice(path); },
          .watchPorts =
              [this](std::function<void()> changed) {
                portsChanged = std::move(changed);
                return std::shared_ptr<void>();
              },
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
  return WaitFor(
      [&] {
        Pump();
        return done();
      },
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::duration<double>(seconds)));
}

std::string Utf8(const std::string& gbk) { return ui::Utf8FromGbk(gbk); }

}  // namespace tw::test
