// The settings file loader on any bytes: the file is restored as start-up
// restores it (the form's LoadSettings, then, unless that stopped at an
// error, the model change that follows it), and SettingsKey::Unescape takes
// the same bytes as a string value's text.
//
// The file is a memory file reached through /proc/self/fd, so nothing is
// written to a disk and nothing is left behind, not even by a crash.
//
// Input: the file's bytes.
//
// An error is a std::exception (the store's "Invalid data type for ..."),
// which start-up shows and goes on; any other exception is a crash. So is a
// string value that does not come back the same through Escape and Unescape,
// or an escaped text that a line of the file could not hold.
#include <sys/mman.h>
#include <unistd.h>

#include <exception>
#include <string>

#include "fuzz_support.h"
#include "headless_form.h"
#include "platform/settings_store.h"

namespace {

using tw::fuzz::Require;
using tw::platform::SettingsKey;

int SettingsFile() {
  static const int fd = [] {
    int f = memfd_create("tarnwick-settings", MFD_CLOEXEC);
    if (f < 0) tw::fuzz::Broken("memfd_create failed");
    return f;
  }();
  return fd;
}

void Replace(int fd, const std::uint8_t* data, std::size_t size) {
  Require(ftruncate(fd, 0) == 0, "cannot empty the settings file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd, data + done, size - done, off_t(done));
    Require(n > 0, "cannot write the settings file");
    done += std::size_t(n);
  }
}

void CheckEscapeRoundTrip(const std::string& text) {
  std::string bytes;
  if (!SettingsKey::Unescape(text, bytes)) return;
  // A zero byte has no escape: the store's strings end before it.
  if (bytes.find('\0') != std::string::npos) return;
  const std::string escaped = SettingsKey::Escape(bytes);
  for (char c : escaped) Require(c >= 0x20 && c < 0x7F, "an escaped value with a byte a line cannot hold");
  std::string back;
  Require(SettingsKey::Unescape(escaped, back), "an escaped value that does not unescape");
  Require(back == bytes, "a value that changes through Escape and Unescape");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const int fd = SettingsFile();
  // Made while the file is empty: start-up stops at the first value it misses,
  // so the start state is the form just before its settings are restored.
  static tw::fuzz::HeadlessForm* headless =
      new tw::fuzz::HeadlessForm("/proc/self/fd/" + std::to_string(fd));
  tw::app::TForm1& form = headless->form();

  headless->Reset();
  Replace(fd, data, size);
  try {
    form.LoadSettings();
    form.ComboBoxModelNoChange();
  } catch (const std::exception&) {
    // The error box; start-up goes on without the model change.
  }

  CheckEscapeRoundTrip(std::string(reinterpret_cast<const char*>(data), size));
  return 0;
}
