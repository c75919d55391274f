#include "e2e_fixture.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "platform/qt/gui_thread.h"
#include "platform/qt/log_view.h"
#include "platform/qt/message_boxes.h"

namespace tw::e2e {

// Inside the run's own runtime directory, so even a directory a failed
// test could not remove leaves with the run.
std::string TempDirectory() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  std::string tmpl = std::string(runtime && runtime[0] == '/' ? runtime : "/tmp") + "/tarnwick-e2e-dir-XXXXXX";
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
  std::vector<std::string> args = {TW_SIM_PATH, "--model", model, "--state", statePath, "--trace"};
  args.insert(args.end(), options.begin(), options.end());
  const std::string out = dir_ + "/out", err = dir_ + "/trace";
  pid_ = fork();
  if (pid_ == 0) {
    freopen(out.c_str(), "w", stdout);
    freopen(err.c_str(), "w", stderr);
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
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  throw std::runtime_error("the simulator did not publish its port");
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

Window::Window(const std::string& settingsPath, ui::InputHooks* hooks)
    : form(app::Environment{.postToGui = qt::RunOnGuiThread, .settingsPath = settingsPath, .hooks = hooks}) {
  window = std::make_unique<qt::MainWindow>(form);
  form.OnShowMessage = [this](const std::string& m) { messages.push_back(m); };
  form.OnShowError = [this](const std::string& m) { errors.push_back(m); };
  form.Guard([&] { form.FormCreate(); });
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
    QTest::qWait(5);
  }
  return true;
}

void Window::Settle(int ms) { QTest::qWait(ms); }

QString Window::LogShown() const {
  auto* log = Widget<qt::LogView>("RichEdit1");
  log->Flush();
  return log->toPlainText();
}

bool Window::LogHasLine(const QString& text, QRgb colour) const {
  auto* log = Widget<qt::LogView>("RichEdit1");
  log->Flush();
  for (QTextBlock b = log->document()->begin(); b.isValid(); b = b.next()) {
    if (b.text() != text) continue;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      if (it.fragment().charFormat().foreground().color().rgb() == colour) return true;
    }
  }
  return false;
}

}  // namespace tw::e2e
