// Windows names every serial port under HKLM\HARDWARE\DEVICEMAP\SERIALCOMM,
// whichever driver made it: a change there is a port come or gone. The
// registry signals an event, which Qt's event loop waits on beside the
// window's messages.
#include <windows.h>

#include <QWinEventNotifier>

#include "platform/port_list_win.h"
#include "qtview/port_watch.h"

namespace tw::qt {
namespace {

class SerialCommWatch {
 public:
  explicit SerialCommWatch(std::function<void()> changed) : changed_(std::move(changed)) {
    if (::RegOpenKeyExA(HKEY_LOCAL_MACHINE, platform::kSerialCommKey, 0, KEY_NOTIFY, &key_) != ERROR_SUCCESS) {
      key_ = nullptr;
      return;
    }
    event_ = ::CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!event_ || !Arm()) return;
    notifier_ = std::make_unique<QWinEventNotifier>(event_);
    QObject::connect(notifier_.get(), &QWinEventNotifier::activated, [this] {
      // Asked again before the list is read, so a change while it is read
      // is not missed.
      Arm();
      changed_();
    });
  }
  ~SerialCommWatch() {
    notifier_.reset();
    if (key_) ::RegCloseKey(key_);
    if (event_) ::CloseHandle(event_);
  }
  SerialCommWatch(const SerialCommWatch&) = delete;
  SerialCommWatch& operator=(const SerialCommWatch&) = delete;

 private:
  // One notification per call: each must be asked for again.
  bool Arm() {
    return ::RegNotifyChangeKeyValue(key_, FALSE, REG_NOTIFY_CHANGE_LAST_SET | REG_NOTIFY_CHANGE_NAME, event_,
                                     TRUE) == ERROR_SUCCESS;
  }

  std::function<void()> changed_;
  HKEY key_ = nullptr;
  HANDLE event_ = nullptr;
  std::unique_ptr<QWinEventNotifier> notifier_;
};

}  // namespace

std::shared_ptr<void> WatchPorts(std::function<void()> changed) {
  return std::make_shared<SerialCommWatch>(std::move(changed));
}

}  // namespace tw::qt
