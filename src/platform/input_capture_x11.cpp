#include "platform/input_capture.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

namespace {
// Xlib's event codes are macros spelt like our enumerators: keep their values and drop the names.
constexpr int kXKeyPress = KeyPress;
constexpr int kXKeyRelease = KeyRelease;
constexpr int kXButtonPress = ButtonPress;
constexpr int kXButtonRelease = ButtonRelease;
constexpr int kXMotionNotify = MotionNotify;
}  // namespace
#undef KeyPress
#undef KeyRelease
#undef ButtonPress
#undef ButtonRelease
#undef MotionNotify

extern "C" void tw_x11_retake_display_lock(Display* dpy);  // display_lock.c

namespace tw::platform {
namespace {

using Type = InputEvent::Type;

struct WireType {
  int code;
  Type type;
};
// The recorded range runs from the first row's code to the last's.
constexpr std::array<WireType, 5> kWireTypes{{
    {kXKeyPress, Type::KeyPress},
    {kXKeyRelease, Type::KeyRelease},
    {kXButtonPress, Type::ButtonPress},
    {kXButtonRelease, Type::ButtonRelease},
    {kXMotionNotify, Type::Motion},
}};
static_assert(kWireTypes.back().code - kWireTypes.front().code + 1 == kWireTypes.size());

// The server confirms a start at once; one that has not after this long is not answering at all.
constexpr auto kStartWait = std::chrono::seconds(10);

// Xlib ends the process when a connection breaks unless both its process-wide I/O error handler and the display's
// exit handler return. The process-wide one is shared with every other Xlib user in the process, so ours answers
// only for our own connections and hands every other display to whichever handler was there before.
std::mutex gOursMutex;
std::vector<Display*> gOurs;
XIOErrorHandler gPreviousIOHandler = nullptr;
std::once_flag gXlibSetUp;

int OnIOError(Display* d) {
  XIOErrorHandler previous;
  {
    std::lock_guard lock(gOursMutex);
    if (std::find(gOurs.begin(), gOurs.end(), d) != gOurs.end()) return 0;
    previous = gPreviousIOHandler;
  }
  return previous(d);
}

void SetUpXlib() {
  std::call_once(gXlibSetUp, [] {
    XInitThreads();
    std::lock_guard lock(gOursMutex);
    gPreviousIOHandler = XSetIOErrorHandler(OnIOError);
  });
}

void Adopt(Display* d) {
  std::lock_guard lock(gOursMutex);
  gOurs.push_back(d);
}

void Release(Display* d) {
  std::lock_guard lock(gOursMutex);
  gOurs.erase(std::remove(gOurs.begin(), gOurs.end(), d), gOurs.end());
}

}  // namespace

struct InputCapture::Session {
  // The control connection creates and stops the recording and answers keymap lookups. The data connection only
  // carries the recording: the thread sits in its enable request until the server ends the recorded data.
  Display* ctrl = nullptr;
  Display* data = nullptr;
  // Asks the server for its time: a property change on a window of its own comes back stamped with it. A connection
  // apart, so that the control connection's reader never takes the notice.
  Display* clock = nullptr;
  Window clockWindow = 0;
  Atom clockAtom = 0;
  XRecordContext context = 0;
  std::atomic<bool> lost{false};    // a connection broke: the server is gone
  std::atomic<bool> deliver{true};  // cleared by Stop, so events still in flight stay out of the sink
  Sink sink;
  std::atomic<std::uint64_t>* count = nullptr;
  // Recorded events since the control connection was last read (capture thread only).
  static constexpr int kDrainBatch = 64;
  int sinceDrain = 0;

  enum class Phase { kStarting, kRecording, kOver };
  std::mutex phaseMutex;
  std::condition_variable phaseChanged;
  Phase phase = Phase::kStarting;

  ~Session() {
    if (ctrl != nullptr && context != 0 && !lost) XRecordFreeContext(ctrl, context);
    for (Display* d : {clock, data, ctrl}) {
      if (d == nullptr) continue;
      XCloseDisplay(d);
      Release(d);
    }
  }

  // Runs on the thread whose Xlib call met the broken connection. Xlib (1.7 to 1.8 at least) prepares for the exit
  // it expects: it takes the display's user lock and drops the display lock its caller holds. Returning instead,
  // put both back as the caller had them, or the next call on this display (XCloseDisplay included) waits forever
  // for the user lock, and the caller's own unlock releases a mutex that is no longer held.
  static void OnConnectionLost(Display* d, void* self) {
    static_cast<Session*>(self)->lost = true;
    XUnlockDisplay(d);
    tw_x11_retake_display_lock(d);
  }

  Display* Connect(const char* name) {
    Display* d = XOpenDisplay(name);
    if (d == nullptr) return nullptr;
    Adopt(d);
    XSetIOErrorExitHandler(d, OnConnectionLost, this);
    return d;
  }

  bool Open(const char* name, std::string* why) {
    auto fail = [why](const char* reason) {
      if (why != nullptr) *why = reason;
      return false;
    };
    ctrl = Connect(name);
    if (ctrl == nullptr) return fail("no X display");
    int major = 0, minor = 0;
    if (!XRecordQueryVersion(ctrl, &major, &minor)) return fail("the X server has no RECORD extension");
    data = Connect(DisplayString(ctrl));
    if (data == nullptr) return fail("no second connection to the X display");
    clock = Connect(DisplayString(ctrl));
    if (clock == nullptr) return fail("no third connection to the X display");
    XSetWindowAttributes attributes{};
    attributes.event_mask = PropertyChangeMask;
    clockWindow = XCreateWindow(clock, DefaultRootWindow(clock), 0, 0, 1, 1, 0, 0, InputOnly, CopyFromParent,
                                CWEventMask, &attributes);
    clockAtom = XInternAtom(clock, "TARNWICK_CLOCK", False);
    // Loads the keymap now, so the thread's lookups stay local until the mapping changes.
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(ctrl, &minKeycode, &maxKeycode);
    XkbKeycodeToKeysym(ctrl, static_cast<KeyCode>(minKeycode), 0, 0);

    XRecordRange* range = XRecordAllocRange();
    if (range == nullptr) return fail("cannot create a recording context");
    range->device_events.first = static_cast<unsigned char>(kWireTypes.front().code);
    range->device_events.last = static_cast<unsigned char>(kWireTypes.back().code);
    XRecordClientSpec all = XRecordAllClients;
    context = XRecordCreateContext(ctrl, 0, &all, 1, &range, 1);
    // The server sends what it recorded only when it flushes its output to some client, and an event that no client
    // selected makes no output: under Xwayland, whose input does not come from a client, pointer motion over a window
    // that does not ask for it sat in the recording until the next click. Taking those events on the root window
    // (where they end up when no window on the way asks for them) makes the server flush with each of them.
    XSelectInput(ctrl, DefaultRootWindow(ctrl), PointerMotionMask | KeyPressMask | KeyReleaseMask | ButtonReleaseMask);
    XFree(range);
    XSync(ctrl, False);
    if (context == 0 || lost) return fail("cannot create a recording context");
    return true;
  }

  std::uint32_t ServerTime() {
    if (lost) return 0;
    // Appending nothing still changes the property, and the server reports the change before it answers the sync.
    XChangeProperty(clock, clockWindow, clockAtom, XA_INTEGER, 8, PropModeAppend, nullptr, 0);
    XSync(clock, False);
    XEvent e;
    std::uint32_t time = 0;
    while (!lost && XCheckTypedWindowEvent(clock, clockWindow, PropertyNotify, &e)) {
      time = static_cast<std::uint32_t>(e.xproperty.time);
    }
    return time;
  }

  // The thread's whole life: returns when Stop ends the recording or the server goes away.
  void Record() {
    XRecordEnableContext(data, context, OnRecorded, reinterpret_cast<XPointer>(this));
    EnterPhase(Phase::kOver);
  }

  void EnterPhase(Phase p) {
    std::lock_guard lock(phaseMutex);
    if (phase == Phase::kOver) return;
    phase = p;
    phaseChanged.notify_all();
  }

  // True once the server confirmed the start, so no event after it goes unseen.
  bool WaitUntilRecording() {
    std::unique_lock lock(phaseMutex);
    phaseChanged.wait_for(lock, kStartWait, [this] { return phase != Phase::kStarting; });
    return phase == Phase::kRecording;
  }

  // Called from Stop: the server answers with the end of the recorded data, which ends Record.
  void EndRecording() {
    deliver = false;
    if (lost) return;
    XRecordDisableContext(ctrl, context);
    XFlush(ctrl);
  }

  static void OnRecorded(XPointer self, XRecordInterceptData* d) {
    auto* s = reinterpret_cast<Session*>(self);
    if (d->category == XRecordStartOfData) s->EnterPhase(Phase::kRecording);
    if (d->category == XRecordFromServer && s->deliver && d->data != nullptr) {
      s->Deliver(*reinterpret_cast<const xEvent*>(d->data));
    }
    XRecordFreeData(d);
  }

  void Deliver(const xEvent& e) {
    const int code = e.u.u.type & 0x7f;  // the top bit marks events sent with SendEvent
    auto row = std::find_if(kWireTypes.begin(), kWireTypes.end(), [code](const WireType& w) { return w.code == code; });
    if (row == kWireTypes.end()) return;
    InputEvent ev{row->type};
    ev.detail = row->type == Type::Motion ? 0 : e.u.u.detail;
    ev.rootX = e.u.keyButtonPointer.rootX;
    ev.rootY = e.u.keyButtonPointer.rootY;
    ev.state = e.u.keyButtonPointer.state;
    ev.time = e.u.keyButtonPointer.time;
    // Every event the root window gets on the control connection has its copy in the recording. Reading them in
    // batches keeps them from piling up without a read for each; a key reads at once, for the keymap's sake.
    const bool key = row->type == Type::KeyPress || row->type == Type::KeyRelease;
    if (key || ++sinceDrain >= kDrainBatch) {
      sinceDrain = 0;
      DrainControl();
    }
    if (key) {
      const auto kc = static_cast<KeyCode>(ev.detail);
      ev.keysym0 = XkbKeycodeToKeysym(ctrl, kc, 0, 0);
      ev.keysym1 = XkbKeycodeToKeysym(ctrl, kc, 0, 1);
    }
    sink(ev);
    count->fetch_add(1, std::memory_order_relaxed);
  }

  // Also how Xlib notices a remap: when it reads the server's notice of it on the control connection, it reloads the
  // keymap on the next lookup. The server sent any remap that came before a key before the key itself, so reading
  // what is there now is enough.
  void DrainControl() {
    XEvent ignored;
    while (!lost && XPending(ctrl) > 0) XNextEvent(ctrl, &ignored);
  }
};

InputCapture::InputCapture() = default;

InputCapture::~InputCapture() { Stop(); }

bool InputCapture::Start(Sink sink, std::string* why, const char* display) {
  if (running_) {
    if (why != nullptr) *why = "capture is already running";
    return false;
  }
  Stop();  // what is left of a capture whose server went away
  SetUpXlib();
  auto session = std::make_unique<Session>();
  session->sink = std::move(sink);
  session->count = &count_;
  if (!session->Open(display, why)) return false;
  session_ = std::move(session);
  running_ = true;
  thread_ = std::thread([this, s = session_.get()] {
    s->Record();
    running_ = false;
  });
  if (!session_->WaitUntilRecording()) {
    Stop();
    if (why != nullptr) *why = "the X server did not start recording";
    return false;
  }
  return true;
}

void InputCapture::Stop() {
  if (!session_) return;
  if (thread_.joinable()) {
    session_->EndRecording();
    thread_.join();
  }
  session_.reset();
  running_ = false;
}

bool InputCapture::Running() const { return running_; }

std::uint32_t InputCapture::ServerTime() { return session_ && running_ ? session_->ServerTime() : 0; }

std::uint64_t InputCapture::EventCount() const { return count_.load(std::memory_order_relaxed); }

}  // namespace tw::platform
