#include "e2e_fixture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractEventDispatcher>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "app/simulated_module.h"
#include "qtview/gui_thread.h"
#include "qtview/log_view.h"
#include "qtview/message_boxes.h"
#include "qtview/port_watch.h"
#include "platform/port_list.h"

namespace tw::e2e {

// Inside the run's own runtime directory, so even a directory a failed
// test could not remove leaves with the run.
std::string TempDirectory() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string tmpl = (runtime && runtime[0] == '/' ? std::filesystem::path(runtime)
                                                   : std::filesystem::temp_directory_path()) /
                     "tarnwick-e2e-dir-XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp");
  return tmpl;
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

namespace {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace

SimModule::SimModule(const std::string& model, const std::vector<std::string>& options, const std::string& state) {
  dir_ = TempDirectory();
  const std::string statePath = dir_ + "/state";
  if (!state.empty()) std::ofstream(statePath) << state;
  // A copy elsewhere where the build tree is out of reach (a test run as another user).
  const char* simulator = getenv("TW_SIM_PATH");
  args_ = {simulator && *simulator ? simulator : TW_SIM_PATH, "--model", model, "--state", statePath, "--trace"};
  args_.insert(args_.end(), options.begin(), options.end());
  Launch(args_);
}

void SimModule::Launch(std::vector<std::string> args) {
  const std::string out = dir_ + "/out", err = dir_ + "/trace";
  std::remove(out.c_str());
  // The child would write out what the test has buffered as well.
  std::fflush(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    // Appended: after a restart the trace still holds the first life. A
    // simulator whose output goes nowhere would never say its port.
    if (!freopen(out.c_str(), "w", stdout) || !freopen(err.c_str(), "a", stderr)) _exit(127);
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    _exit(127);
  }
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (std::chrono::steady_clock::now() < end) {
    std::string text = ReadFile(out);
    auto at = text.find("PORT ");
    auto nl = text.find('\n', at);
    if (at != std::string::npos && nl != std::string::npos) {
      port_ = text.substr(at + 5, nl - at - 5);
      return;
    }
    // One that gave up says why on its last line.
    if (waitpid(pid_, nullptr, WNOHANG) == pid_) {
      pid_ = -1;
      std::string trace = ReadFile(err);
      while (!trace.empty() && trace.back() == '\n') trace.pop_back();
      throw std::runtime_error("the simulator ended: " + trace.substr(trace.find_last_of('\n') + 1));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the simulator did not publish its port");
}

void SimModule::Kill() {
  if (pid_ <= 0) return;
  kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void SimModule::Restart() {
  Kill();
  // Over its own link, left by the kill, wherever that leads by now: the
  // simulator takes back a name whose lock nobody holds.
  std::vector<std::string> args = args_;
  if (std::find(args.begin(), args.end(), "--link") == args.end()) {
    args.push_back("--link");
    args.push_back(port_);
  }
  const std::string before = port_;
  Launch(args);
  if (port_ != before) throw std::runtime_error("the simulator came back on " + port_ + ", not on " + before);
}

TerminalOfAnotherProgram::TerminalOfAnotherProgram(const std::string& link) {
  std::error_code ec;
  const std::string wanted = std::filesystem::read_symlink(link, ec).string();
  constexpr std::string_view kPts = "/dev/pts/";
  if (ec || !wanted.starts_with(kPts)) return;
  const long number = std::strtol(wanted.c_str() + kPts.size(), nullptr, 10);
  // The kernel hands out the lowest free number: a few more first, when
  // numbers below it are free too, and none of it when another process
  // beside this one has taken it first, which is the same to the test.
  std::vector<int> below;
  for (;;) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    char name[64];
    if (fd < 0 || grantpt(fd) != 0 || unlockpt(fd) != 0 || ptsname_r(fd, name, sizeof name) != 0) {
      if (fd >= 0) close(fd);
      break;
    }
    const long got = std::strtol(name + kPts.size(), nullptr, 10);
    if (got == number) {
      master_ = fd;
      break;
    }
    below.push_back(fd);
    if (got > number) break;
  }
  for (int fd : below) close(fd);
}

TerminalOfAnotherProgram::~TerminalOfAnotherProgram() {
  if (master_ >= 0) close(master_);
}

SimModule::~SimModule() {
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::filesystem::remove_all(dir_);
}

std::map<std::string, std::string> SimModule::State() const {
  std::map<std::string, std::string> values;
  std::stringstream lines(ReadFile(dir_ + "/state"));
  std::string line;
  while (std::getline(lines, line)) {
    auto eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

std::string SimModule::ReceivedHex() const {
  std::string hex;
  std::stringstream lines(ReadFile(dir_ + "/trace"));
  std::string line;
  while (std::getline(lines, line)) {
    auto at = line.find(" RX ");
    if (at != std::string::npos) hex += line.substr(at + 4) + " ";
  }
  return hex;
}

std::vector<std::string> SimModule::HidFrames() const {
  std::vector<std::string> frames;
  std::stringstream lines(ReadFile(dir_ + "/trace"));
  std::string line;
  while (std::getline(lines, line)) {
    auto at = line.find(" -- HID ");
    if (at != std::string::npos) frames.push_back(line.substr(at + 4));
  }
  return frames;
}

ScriptedModule::ScriptedModule(const std::string& name) {
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  char slave[128];
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0 ||
      ptsname_r(master_, slave, sizeof slave) != 0) {
    if (master_ >= 0) close(master_);
    throw std::runtime_error("no pseudo-terminal");
  }
  // Set through the master, the line is raw for whoever opens the slave.
  termios t{};
  tcgetattr(master_, &t);
  cfmakeraw(&t);
  tcsetattr(master_, TCSANOW, &t);
  port_ = platform::VirtualPortDirectory(true) + "/" + name;
  std::error_code ec;
  std::filesystem::create_symlink(slave, port_, ec);
  if (ec) {
    close(master_);
    throw std::runtime_error(port_ + ": " + ec.message());
  }
}

ScriptedModule::~ScriptedModule() { Unplug(); }

bool ScriptedModule::Send(const std::string& bytes, double seconds) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += std::size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    if (std::chrono::steady_clock::now() > end) return false;
    pollfd p{master_, POLLOUT, 0};
    poll(&p, 1, 10);
  }
  return true;
}

std::string ScriptedModule::Take() {
  std::string got;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: nothing more now; EIO: the port is not open at the moment.
    if (n <= 0) break;
    got.append(buffer, std::size_t(n));
  }
  return got;
}

void ScriptedModule::Unplug() {
  // Once: by then another module may have been published under the name.
  if (master_ < 0) return;
  close(master_);
  master_ = -1;
  // The link goes with the device: the terminal's number is free for reuse
  // once the port lets go of it, and must not lead anywhere from here.
  std::error_code ec;
  std::filesystem::remove(port_, ec);
}

namespace {

// How long the calling thread has been runnable but waiting for a CPU, in
// ns: the second figure of its schedstat. 0 where the kernel keeps none.
qint64 QueuedNs() {
  const int fd = open("/proc/thread-self/schedstat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  char text[128] = {};
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  long long running = 0, queued = 0;
  if (n <= 0 || sscanf(text, "%lld %lld", &running, &queued) != 2) return 0;
  return queued;
}

// GLib's main loop, reached through the library that Qt has loaded already
// (its headers are not needed for three calls).
using PollFunc = int (*)(void* fds, unsigned count, int timeoutMs);
struct MainLoop {
  void* (*context)() = nullptr;
  PollFunc (*getPoll)(void*) = nullptr;
  void (*setPoll)(void*, PollFunc) = nullptr;
  MainLoop() {
    context = reinterpret_cast<void* (*)()>(dlsym(RTLD_DEFAULT, "g_main_context_default"));
    getPoll = reinterpret_cast<PollFunc (*)(void*)>(dlsym(RTLD_DEFAULT, "g_main_context_get_poll_func"));
    setPoll = reinterpret_cast<void (*)(void*, PollFunc)>(dlsym(RTLD_DEFAULT, "g_main_context_set_poll_func"));
  }
  bool Usable() const { return context && getPoll && setPoll; }
};

const MainLoop& Loop() {
  static const MainLoop loop;
  return loop;
}

GuiBlockMeter* g_measuring = nullptr;
PollFunc g_poll = nullptr;
pid_t g_guiThread = 0;

// Every poll, a mere look included, is a point where the loop would see a
// new event: the work between two of them is what an event waits behind.
int MeasuredPoll(void* fds, unsigned count, int timeoutMs) {
  GuiBlockMeter* meter = gettid() == g_guiThread ? g_measuring : nullptr;
  if (meter) meter->Waits();
  const int ready = g_poll(fds, count, timeoutMs);
  if (meter) meter->Wakes();
  return ready;
}

}  // namespace

GuiBlockMeter::GuiBlockMeter() {
  const MainLoop& loop = Loop();
  if (!loop.Usable() || !QAbstractEventDispatcher::instance()->inherits("QEventDispatcherGlib"))
    throw std::runtime_error("the GUI block meter needs Qt's GLib event dispatcher");
  if (g_measuring) throw std::runtime_error("one GUI block meter at a time");
  g_guiThread = gettid();
  g_poll = loop.getPoll(loop.context());
  loop.setPoll(loop.context(), MeasuredPoll);
  g_measuring = this;
  Restart();
}

GuiBlockMeter::~GuiBlockMeter() {
  Loop().setPoll(Loop().context(), g_poll);
  g_measuring = nullptr;
}

void GuiBlockMeter::Restart() {
  clock_.start();
  longestNs_ = 0;
  longestWallNs_ = 0;
  Wakes();
}

void GuiBlockMeter::Exclude(const std::function<void()>& step) {
  Waits();
  step();
  Wakes();
}

void GuiBlockMeter::Wakes() {
  waiting_ = false;
  startNs_ = clock_.nsecsElapsed();
  startQueuedNs_ = QueuedNs();
}

void GuiBlockMeter::Waits() {
  if (waiting_) return;
  waiting_ = true;
  const qint64 wall = clock_.nsecsElapsed() - startNs_;
  longestWallNs_ = std::max(longestWallNs_, wall);
  longestNs_ = std::max(longestNs_, wall - (QueuedNs() - startQueuedNs_));
}

double GuiBlockMeter::LongestMs() const {
  qint64 longest = longestNs_;
  if (!waiting_) longest = std::max(longest, clock_.nsecsElapsed() - startNs_ - (QueuedNs() - startQueuedNs_));
  return longest / 1e6;
}

double GuiBlockMeter::LongestWallMs() const {
  qint64 longest = longestWallNs_;
  if (!waiting_) longest = std::max(longest, clock_.nsecsElapsed() - startNs_);
  return longest / 1e6;
}

bool AddressSanitized() {
#if defined(__SANITIZE_ADDRESS__)
  return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
  return true;
#else
  return false;
#endif
#else
  return false;
#endif
}

double GuiBlockMeter::BoundMs() { return AddressSanitized() ? 400 : 100; }

long ResidentBytes() {
  std::ifstream statm("/proc/self/statm");
  long size = 0, resident = 0;
  statm >> size >> resident;
  return resident * sysconf(_SC_PAGESIZE);
}

namespace {

// The environment tarnwick's main() makes.
app::Environment Started(app::Environment env, const std::string& simulate) {
  if (simulate.empty()) return env;
  std::optional<app::Environment> simulating = app::WithSimulatedModule(std::move(env), simulate);
  if (!simulating) throw std::runtime_error("no model " + simulate + " to simulate");
  return std::move(*simulating);
}

}  // namespace

Window::Window(const std::string& settingsPath, ui::InputHooks* hooks, const std::string& simulate)
    : form(Started(app::Environment{.postToGui = qt::RunOnGuiThread,
                                    .watchPorts = qt::WatchPorts,
                                    .settingsPath = settingsPath,
                                    .hooks = hooks},
                   simulate)) {
  window = std::make_unique<qt::MainWindow>(form);
  form.OnShowMessage = [this](const std::string& m) { messages.push_back(m); };
  form.OnShowError = [this](const std::string& m) { errors.push_back(m); };
  form.Guard([&] { form.FormCreate(); });
  if (!simulate.empty()) form.Guard([&] { app::PickSimulatedModule(form, simulate); });
  window->show();
  QApplication::processEvents();
}

Window::~Window() {
  window->close();
  form.Guard([&] { form.FormDestroy(); });
  window.reset();
  QApplication::processEvents();
}

void Window::Click(const char* name) {
  QWidget* w = Widget(name);
  if (!w) throw std::runtime_error(std::string("no widget ") + name);
  QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
  QApplication::processEvents();
}

void Window::OpenOn(const SimModule& sim, const QString& model) {
  Pick("ComboBoxModelNo", model);
  Pick("ComboBoxUartPort", QString::fromStdString(sim.Port()));
  Click("ButtonOpenPort");
}

void Window::Pick(const char* name, const QString& item) {
  auto* combo = Widget<QComboBox>(name);
  if (!combo) throw std::runtime_error(std::string("no combo ") + name);
  combo->showPopup();  // the list drops down: the program may refill it
  QAbstractItemView* view = combo->view();
  // The open list follows the pointer: a pointer event still on its way
  // (the window system delivers them late under load) would move the
  // highlighted row after it was set. Let them all arrive first.
  if (!QTest::qWaitForWindowExposed(view->window()))
    throw std::runtime_error(std::string("the list of ") + name + " did not open");
  QApplication::processEvents();
  int index = combo->findText(item);
  if (index < 0) throw std::runtime_error("no item " + item.toStdString() + " in " + name);
  view->setCurrentIndex(combo->model()->index(index, 0));
  QTest::keyClick(view, Qt::Key_Return);
  QApplication::processEvents();
  // A pick that did not take would show up much later as a wrong restored
  // setting; say so here.
  if (combo->currentText() != item || view->window()->isVisible())
    throw std::runtime_error("picking " + item.toStdString() + " in " + name + " selected " +
                             combo->currentText().toStdString());
}

void Window::Type(const char* name, const QString& text) {
  auto* edit = Widget<QLineEdit>(name);
  if (!edit) throw std::runtime_error(std::string("no edit ") + name);
  edit->setFocus();
  QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(edit, Qt::Key_Delete);
  QTest::keyClicks(edit, text);
  QApplication::processEvents();
}

QString Window::Text(const char* name) const {
  QWidget* w = Widget(name);
  if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
  if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
  if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->text();
  if (auto* m = qobject_cast<QPlainTextEdit*>(w)) return m->toPlainText();
  if (auto* l = qobject_cast<qt::LogView*>(w)) return l->Text();
  if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
  return w ? w->windowTitle() : QString();
}

bool Window::Checked(const char* name) const {
  auto* b = Widget<QAbstractButton>(name);
  return b && b->isChecked();
}

bool Window::WaitFor(const std::function<bool()>& done, double seconds) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() > seconds * 1000) return false;
    QApplication::processEvents(QEventLoop::AllEvents, 20);
    // Waiting inside the event loop, not in a sleep beside it: the window
    // stays ready for its events, as it would be without the test.
    QEventLoop pause;
    QTimer::singleShot(5, &pause, &QEventLoop::quit);
    pause.exec();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return true;
}

void Window::Settle(int ms) { QTest::qWait(ms); }

QString Window::LogShown() const {
  auto* log = Widget<qt::LogView>("RichEdit1");
  log->Flush();
  return log->Text();
}

bool Window::LogHasLine(const QString& text, QRgb colour) const {
  auto* log = Widget<qt::LogView>("RichEdit1");
  log->Flush();
  for (int i = 0; i < log->LineCount(); ++i) {
    QString line;
    bool coloured = false;
    for (const qt::LogView::Piece& p : log->Pieces(i)) {
      line += p.text;
      coloured = coloured || (0xFF000000 | p.colour) == colour;
    }
    if (line == text && coloured) return true;
  }
  return false;
}

}  // namespace tw::e2e
