#include "app/port_messages.h"

#include <cstdio>
#include <map>
#include <string_view>

#include "ui/gbk.h"

namespace tw::app {
namespace {

using Cause = platform::OpenFailure::Cause;

// UTF-8 here; the message is GBK, as every text of the form.
struct Text {
  const char* english;
  const char* chinese;
};

constexpr Text kNoPermissionJoinGroup = {
    "No permission to open {port}.\n"
    "The device belongs to the group \"{group}\". Add yourself to that group:\n\n"
    "    sudo usermod -aG {group} $USER\n\n"
    "then log out and log in again.",
    "没有权限打开 {port}。\n"
    "该设备属于用户组“{group}”。请把自己加入该组：\n\n"
    "    sudo usermod -aG {group} $USER\n\n"
    "然后注销并重新登录。"};

constexpr Text kNoPermissionOwnerOnly = {
    "No permission to open {port}.\n"
    "Its permissions ({mode}) let only its owner \"{owner}\" use it, not the group \"{group}\", "
    "so joining that group would not help.",
    "没有权限打开 {port}。\n"
    "它的权限（{mode}）只允许所有者“{owner}”使用，用户组“{group}”也无权使用，因此加入该组并不能解决问题。"};

constexpr Text kNoPermission = {"No permission to open {port}.", "没有权限打开 {port}。"};

constexpr Text kInUseByProgram = {"{port} is in use by {program} (PID {pid}).\nClose that program, then try again.",
                                  "{port} 正被 {program}（PID {pid}）占用。\n请先关闭该程序，然后重试。"};

constexpr Text kInUseByPid = {"{port} is in use by another program (PID {pid}).\nClose that program, then try again.",
                              "{port} 正被另一个程序（PID {pid}）占用。\n请先关闭该程序，然后重试。"};

constexpr Text kInUse = {"{port} is in use by another program.\nClose that program, then try again.",
                         "{port} 正被另一个程序占用。\n请先关闭该程序，然后重试。"};

constexpr Text kVanished = {
    "{port} is not there any more: its device has been unplugged or has gone away.\n"
    "Plug it in again, or pick another port from the list.",
    "{port} 已不存在：设备已被拔出或已断开。\n请重新插入设备，或从列表中另选端口。"};

constexpr Text kNotAPort = {"{port} is not a serial port.", "{port} 不是串口。"};

// The port is closed again by then: a line at another rate than the
// module's carries only garbage either way.
constexpr Text kRateNotHeld = {
    "{port} runs at {held} Bd, not at the {asked} Bd chosen: its driver does not apply that rate. "
    "The port is closed; choose another rate.",
    "{port} 实际运行在 {held} Bd，而不是所选的 {asked} Bd：其驱动不支持该波特率。端口已关闭；请选择其他波特率。"};

constexpr Text kOther = {"{port} could not be opened: {error}.", "无法打开 {port}：{error}。"};

// One pass, so a value (a program may be called anything) is never read
// as a placeholder.
std::string Fill(std::string_view text, const std::map<std::string_view, std::string>& values) {
  std::string out;
  for (std::size_t i = 0; i < text.size();) {
    const auto close = text[i] == '{' ? text.find('}', i) : std::string_view::npos;
    const auto it = close == std::string_view::npos ? values.end() : values.find(text.substr(i + 1, close - i - 1));
    if (it == values.end()) {
      out.push_back(text[i++]);
      continue;
    }
    out += it->second;
    i = close + 1;
  }
  return out;
}

const Text& TextFor(const platform::OpenFailure& f) {
  switch (f.cause) {
    case Cause::kNoPermission:
      if (f.group.empty()) return kNoPermission;
      return f.groupMayUse() ? kNoPermissionJoinGroup : kNoPermissionOwnerOnly;
    case Cause::kInUse:
      if (f.holderPid == 0) return kInUse;
      return f.holder.empty() ? kInUseByPid : kInUseByProgram;
    case Cause::kVanished:
      return kVanished;
    case Cause::kNotAPort:
      return kNotAPort;
    case Cause::kRateNotHeld:
      return kRateNotHeld;
    case Cause::kNone:
    case Cause::kOther:
      break;
  }
  return kOther;
}

// How the loss was seen, for the sentence "{port} went away: {how}."
Text HowLost(const platform::PortLoss& loss) {
  using Sign = platform::PortLoss::Sign;
  switch (loss.sign) {
    case Sign::kEndOfFile:
      return {"the device ended the line", "设备结束了连接"};
    case Sign::kReadFailed:
      return {"reading from it failed", "读取失败"};
    case Sign::kWriteFailed:
      return {"writing to it failed", "写入失败"};
    case Sign::kNone:
    case Sign::kHungUp:
      break;
  }
  return {"the device hung up (unplugged or switched off)", "设备已挂断（被拔出或断电）"};
}

}  // namespace

std::string PortLossReason(const platform::PortLoss& loss) {
  const std::string error = loss.error ? platform::ErrorText(loss.error) : std::string();
  return HowLost(loss).english + (!error.empty() ? " (" + error + ")" : std::string());
}

CaptionRow PortGoneText(const std::string& port, const platform::PortLoss& loss, bool waiting) {
  const Text how = HowLost(loss);
  const std::string error = loss.error ? platform::ErrorText(loss.error) : std::string();
  const std::string detail = !error.empty() ? " (" + error + ")" : std::string();
  const Text then = waiting ? Text{" The port is closed; it opens again when the same device is back.",
                                   "端口已关闭；同一设备回来后将自动重新打开。"}
                            : Text{" The port is closed.", "端口已关闭。"};
  // The port's name is the form's own text, GBK already.
  return {std::nullopt, port + " went away: " + how.english + detail + "." + then.english,
          port + ui::GbkFromUtf8(std::string(" 已断开：") + how.chinese + detail + "。" + then.chinese), true};
}

CaptionRow PortBackText(const std::string& port) {
  return {std::nullopt, port + " is back: the port is open again.",
          port + ui::GbkFromUtf8(" 已恢复：端口已重新打开。"), true};
}

CaptionRow PortNotSameDeviceText(const std::string& port) {
  return {std::nullopt, port + " is there again, but it is another device: not opened.",
          port + ui::GbkFromUtf8(" 又出现了，但已是另一个设备：未打开。"), true};
}

std::string OpenFailureText(const std::string& port, const platform::OpenFailure& f, Language language) {
  if (f.cause == Cause::kNone) return {};
  const Text& t = TextFor(f);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%04o", f.mode & 07777u);
  const std::string error = f.error ? platform::ErrorText(f.error) : std::string();
  // The names come from the system in UTF-8; the port is the form's own text.
  return Fill(ui::GbkFromUtf8(language == Language::English ? t.english : t.chinese),
              {{"port", port},
               {"group", ui::GbkFromUtf8(f.group)},
               {"owner", ui::GbkFromUtf8(f.owner)},
               {"mode", mode},
               {"program", ui::GbkFromUtf8(f.holder)},
               {"pid", std::to_string(f.holderPid)},
               {"asked", std::to_string(f.rateAsked)},
               {"held", std::to_string(f.rateHeld)},
               {"error", !error.empty() ? error : "unknown error"}});
}

}  // namespace tw::app
