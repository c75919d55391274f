#include "sim/module.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <utility>

#include "sim/hid_frame.h"

namespace tw::sim {
namespace {

constexpr std::string_view kOk = "OK\r\n";
constexpr std::string_view kError = "ERROR\r\n";
constexpr std::string_view kNotSupported = "NOT SUPPORT";

bool IsHexDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
  });
}

}  // namespace

std::string Printable(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto u = static_cast<unsigned char>(c);
    if (u >= 0x20 && u < 0x7F) {
      out += c;
    } else {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      out += hex;
    }
  }
  return out;
}

Module::Module(const ModelDef& model, Values values, Millis barePause)
    : model_(model), values_(std::move(values)), barePause_(barePause) {}

std::string Module::Receive(std::string_view bytes, Millis now) {
  return model_.dialect == Dialect::Crlf ? ReceiveCrlf(bytes, now) : ReceiveBare(bytes, now);
}

std::string Module::Advance(Millis now) {
  if (model_.dialect == Dialect::Crlf) {
    DropStalledFrame(now);
    return {};
  }
  if (input_.empty() || now - lastInput_ < barePause_) return {};
  std::string command = std::move(input_);
  input_.clear();
  return RunBare(command, now);
}

std::optional<Millis> Module::NextDeadline() const {
  if (model_.dialect == Dialect::Bare && !input_.empty()) return lastInput_ + barePause_;
  if (InFrame()) return lastInput_ + kFrameStall;
  return std::nullopt;
}

bool Module::TakeChanged() { return std::exchange(changed_, false); }

std::vector<std::string> Module::TakeNotes() { return std::exchange(notes_, {}); }

std::string Module::ReceiveCrlf(std::string_view bytes, Millis now) {
  DropStalledFrame(now);
  std::string out;
  std::size_t ignored = 0;
  for (char c : bytes) {
    if (now < silentUntil_) {
      ++ignored;
      continue;
    }
    // A data payload is raw: a CR LF or "AT" inside it is data, not a command.
    if (dataLeft_ > 0) {
      lastData_[dataTarget_] += c;
      if (--dataLeft_ == 0)
        Note("data for target " + std::to_string(dataTarget_) + ": \"" +
             Printable(lastData_[dataTarget_]) + "\"");
      continue;
    }
    input_ += c;
    lastInput_ = now;
    if (InFrame()) {
      // Anything goes inside a frame, CR LF included: only its length ends it.
      if (input_.size() >= hid::kHeaderSize && input_.size() == hid::FrameSize(input_)) {
        HidNote(hid::Describe(input_));
        input_.clear();
      }
    } else if (input_.ends_with("\r\n")) {
      std::string line = input_.substr(0, input_.size() - 2);
      input_.clear();
      out += RunCrlf(line, now);
    } else if (c == ',' && StartDataIfHeader()) {
      // the payload follows
    } else if (input_.size() > kLineLimit) {
      Note("dropped " + std::to_string(input_.size()) + " bytes without a line end");
      input_.clear();
      out += kError;
    }
  }
  if (ignored > 0) Note("ignored " + std::to_string(ignored) + " bytes while restarting");
  return out;
}

std::string Module::ReceiveBare(std::string_view bytes, Millis now) {
  // Input that rested long enough before these bytes was a command of its own.
  std::string out = Advance(now);
  std::size_t ignored = 0;
  for (char c : bytes) {
    if (now < silentUntil_) {
      ++ignored;
    } else {
      input_ += c;
      lastInput_ = now;
    }
  }
  if (ignored > 0) Note("ignored " + std::to_string(ignored) + " bytes while restarting");
  if (atOnce_ && input_ == "AT+RESET") {
    RunBare(std::exchange(input_, {}), now);  // restarts; the answer is a plain OK instead
    out += "OK";
  }
  if (atOnce_ && std::ranges::any_of(AllSettings(), [&](const SettingDef& s) {
        return HasSetting(model_, s) && !s.bareQuery.empty() && input_ == s.bareQuery;
      })) {
    out += RunBare(std::exchange(input_, {}), now);
  }
  if (input_.size() > kLineLimit) {
    Note("dropped " + std::to_string(input_.size()) + " bytes without a pause");
    input_.clear();
    out += kNotSupported;
  }
  return out;
}

// "DATA=<hex>," or "SPP[k]=<hex>," (k = 0 for all links, 1..5) at the start
// of a command announces that many raw payload bytes.
bool Module::StartDataIfHeader() {
  std::string_view s = input_;
  std::size_t target = 0;
  if (s.starts_with("DATA=")) {
    s.remove_prefix(5);
  } else if (s.size() > 7 && s.starts_with("SPP[") && s[4] >= '0' && s[4] <= '5' &&
             s.substr(5, 2) == "]=") {
    target = static_cast<std::size_t>(s[4] - '0');
    s.remove_prefix(7);
  } else {
    return false;
  }
  s.remove_suffix(1);  // the comma
  if (!IsHexDigits(s) || s.size() > 4) return false;
  dataLeft_ = std::stoul(std::string(s), nullptr, 16);
  dataTarget_ = target;
  lastData_[target].clear();
  if (dataLeft_ == 0) Note("empty data for target " + std::to_string(target));
  input_.clear();
  return true;
}

// input_ always begins where a command would, so its start marks open a frame.
bool Module::InFrame() const {
  return ((model_.groups & kHid) != 0 || takeFrames_) && input_.starts_with(hid::kStartMarks);
}

void Module::DropStalledFrame(Millis now) {
  if (!InFrame() || now - lastInput_ < kFrameStall) return;
  HidNote(hid::Incomplete(input_));
  input_.clear();
}

void Module::HidNote(std::string text) {
  if (hidLog_.size() == kHidLogLimit)
    hidLog_.erase(hidLog_.begin(), hidLog_.begin() + kHidLogLimit / 2);
  hidLog_.push_back(text);
  Note(std::move(text));
}

bool Module::Store(const SettingDef& setting, std::string_view value) {
  if (refuseSets_) {
    Note("refused " + std::string(setting.id) + "=\"" + Printable(value) + "\"");
    return false;
  }
  std::optional<std::string> stored = AcceptValue(model_, setting.rule, value);
  if (!stored) return false;
  values_[std::string(setting.id)] = *stored;
  changed_ = true;
  return true;
}

std::string Module::RunCrlf(std::string_view line, Millis now) {
  if (line.empty()) return {};  // a stray line end
  if (line == "AT") return std::string(kOk);
  if (line == "AT+RESET") {
    silentUntil_ = now + kResetSilence;
    Note("restarting");
    return std::string(kOk);
  }
  bool multi = (model_.groups & kMulti) != 0;
  if (line == "AT+LSC") return multi ? LinkInformation() + std::string(kOk) : std::string(kError);
  if (line == "AT+MBIND?") {
    if (!multi) return std::string(kError);
    std::string out;
    for (char n = '1'; n <= '5'; ++n)
      out += std::string("+MBIND") + n + ":" + values_.at(std::string("mbind") + n) + "\r\n";
    return out + std::string(kOk);
  }
  if (!line.starts_with("AT+")) return std::string(kError);
  std::string_view body = line.substr(3);
  std::size_t eq = body.find('=');
  bool query = eq == std::string_view::npos && body.ends_with('?');  // "AT+NAME=Who?" sets
  if (!query && eq == std::string_view::npos) return std::string(kError);
  std::string_view key = query ? body.substr(0, body.size() - 1) : body.substr(0, eq);
  for (const SettingDef& s : AllSettings()) {
    if (s.crlfKey != key || !HasSetting(model_, s)) continue;
    if (query && s.id == unanswered_) return {};
    if (query) return "+" + std::string(key) + ":" + values_.at(std::string(s.id)) + "\r\n" + std::string(kOk);
    return std::string(Store(s, body.substr(eq + 1)) ? kOk : kError);
  }
  return std::string(kError);
}

std::string Module::RunBare(std::string_view command, Millis now) {
  if (command == "AT") return "OK";
  if (command == "AT+RESET") {
    silentUntil_ = now + kResetSilence;
    Note("restarting");
    // Long enough to stand as a reply of its own: a bare "OK" would wait in
    // the tool's buffer (it frames nothing under four bytes) and spoil the
    // next answer.
    return "OK+RESET";
  }
  const SettingDef* set = nullptr;  // the longest set prefix wins: "AT+PIN" over "AT+P"
  for (const SettingDef& s : AllSettings()) {
    if (!HasSetting(model_, s)) continue;
    if (!s.bareQuery.empty() && command == s.bareQuery && s.id == unanswered_) return {};
    if (!s.bareQuery.empty() && command == s.bareQuery)
      return std::string(s.bareReply) + values_.at(std::string(s.id));
    if (!s.bareSet.empty() && command.starts_with(s.bareSet) &&
        (set == nullptr || s.bareSet.size() > set->bareSet.size()))
      set = &s;
  }
  if (set == nullptr || !Store(*set, command.substr(set->bareSet.size())))
    return std::string(kNotSupported);
  if (!set->bareAck.empty()) return std::string(set->bareAck);
  const std::string& value = values_.at(std::string(set->id));
  if (set->rule == Rule::BaudCode) return "OK" + std::to_string(BaudOfCode(value));
  return value == "N" ? "OK None" : value == "E" ? "OK Even" : "OK Odd";
}

// One digit per Multi-SPP link: 1 when a peer is bound to it.
std::string Module::LinkInformation() const {
  std::string out = "+LSC:";
  for (char n = '1'; n <= '5'; ++n) {
    const std::string& address = values_.at(std::string("mbind") + n);
    bool bound = address.find_first_not_of("0:") != std::string::npos;
    out += bound ? '1' : '0';
    if (n != '5') out += ',';
  }
  return out + "\r\n";
}

}  // namespace tw::sim
