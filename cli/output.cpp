#include "cli/output.h"

#include <algorithm>

#include "cli/fields.h"
#include "cli/terminal.h"

namespace tw::cli {

ProgressBoard::ProgressBoard(std::vector<std::string> ports, std::FILE* out, bool inPlace)
    : ports_(std::move(ports)), lines_(ports_.size()), out_(out), inPlace_(inPlace) {
  for (const std::string& p : ports_) width_ = std::max(width_, p.size());
  if (!inPlace_) return;
  const TerminalSize size = SizeOf(out_);
  columns_ = std::size_t(size.columns);
  // A block taller than the terminal scrolls its top away, and moving up
  // to a line that is gone draws over another: plain lines then.
  if (size.rows > 0 && ports_.size() >= std::size_t(size.rows)) {
    inPlace_ = false;
    return;
  }
  for (const std::string& p : ports_) std::fprintf(out_, "%-*s  waiting\n", int(width_), p.c_str());
  std::fflush(out_);
}

ProgressBoard::~ProgressBoard() = default;

void ProgressBoard::Show(std::size_t port, const std::string& shown) {
  std::string text = shown;
  std::replace(text.begin(), text.end(), '\n', ' ');  // the window's messages come in lines
  std::lock_guard<std::mutex> g(lock_);
  if (lines_[port] == text) return;
  lines_[port] = text;
  if (!inPlace_) {
    std::fprintf(out_, "%s: %s\n", ports_[port].c_str(), text.c_str());
    std::fflush(out_);
    return;
  }
  std::string line = ports_[port];
  line.resize(std::max(line.size(), width_), ' ');
  line += "  " + text;
  if (columns_ > 1 && line.size() >= columns_) {
    std::size_t cut = columns_ - 1;
    while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;  // not inside a UTF-8 character
    line.resize(cut);
  }
  // Up to the port's line, rewrite it whole, and back below the block.
  const std::size_t up = ports_.size() - port;
  std::fprintf(out_, "\x1b[%zuA\r\x1b[2K%s\x1b[%zuB\r", up, line.c_str(), up);
  std::fflush(out_);
}

const char* ResultName(PortResult::Result r) {
  switch (r) {
    case PortResult::Result::Ok:
      return "ok";
    case PortResult::Result::Failed:
      return "failed";
    case PortResult::Result::Differs:
      return "differs";
    case PortResult::Result::Refused:
      return "refused";
    case PortResult::Result::Mismatch:
      return "mismatch";
    case PortResult::Result::Stopped:
      return "stopped";
    case PortResult::Result::Gone:
      return "gone";
  }
  return "";
}

void PrintSummary(std::FILE* out, const std::vector<PortResult>& results) {
  std::size_t portWidth = 4, modelWidth = 5, resultWidth = 6;
  for (const PortResult& r : results) {
    portWidth = std::max(portWidth, r.port.size());
    modelWidth = std::max(modelWidth, r.model.size());
    resultWidth = std::max(resultWidth, std::string_view(ResultName(r.result)).size());
  }
  auto padded = [](std::string text, std::size_t width) {
    text.resize(std::max(text.size(), width), ' ');
    return text + "  ";
  };
  auto row = [&](const std::string& port, const std::string& model, const std::string& result, const std::string& fields) {
    std::string line = padded(port, portWidth) + padded(model, modelWidth) + padded(result, resultWidth) + fields;
    line.erase(line.find_last_not_of(' ') + 1);
    std::fprintf(out, "%s\n", line.c_str());
  };
  row("PORT", "MODEL", "RESULT", "FIELDS");
  for (const PortResult& r : results) {
    std::vector<std::string> fields;
    for (const Difference& d : r.differences) fields.push_back(d.field);
    if (r.result == PortResult::Result::Refused) fields = r.refused;
    row(r.port, r.model, ResultName(r.result), Joined(fields));
  }
  for (const PortResult& r : results) {
    // What a module answered may hold anything; the terminal gets no control character.
    if (!r.error.empty()) std::fprintf(out, "%s: %s\n", r.port.c_str(), Shown(r.error).c_str());
    if (!r.refused.empty()) std::fprintf(out, "%s: refused by the module: %s\n", r.port.c_str(), Joined(r.refused).c_str());
    for (const Difference& d : r.differences) {
      const std::string back = d.answered ? "read back " + Shown(d.read) : "no answer when read back";
      std::fprintf(out, "%s: %s: wrote %s, %s\n", r.port.c_str(), d.field.c_str(), Shown(d.wrote).c_str(), back.c_str());
    }
    if (!r.unanswered.empty()) {
      std::string fields;
      for (const std::string& f : r.unanswered) fields += " " + f;
      std::fprintf(out, "%s: no answer for%s\n", r.port.c_str(), fields.c_str());
    }
  }
}

std::string Joined(const std::vector<std::string>& words) {
  std::string out;
  for (const std::string& w : words) out += (out.empty() ? "" : " ") + w;
  return out;
}

std::string JsonString(std::string_view utf8) {
  std::string out = "\"";
  for (char c : utf8) {
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (u < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

namespace {

std::string JsonList(const std::vector<std::string>& items) {
  std::string out = "[";
  for (const std::string& s : items) out += (out.size() > 1 ? "," : "") + JsonString(s);
  return out + "]";
}

}  // namespace

void PrintJson(std::FILE* out, const PortResult& r) {
  std::string differences = "[";
  for (const Difference& d : r.differences) {
    differences += (differences.size() > 1 ? "," : "");
    differences += "{\"field\":" + JsonString(d.field) + ",\"wrote\":" + JsonString(d.wrote) +
                   ",\"read\":" + (d.answered ? JsonString(d.read) : "null") + "}";
  }
  differences += "]";
  std::fprintf(out,
               "{\"port\":%s,\"model\":%s,\"module\":%s,\"result\":\"%s\",\"error\":%s,\"written\":%s,"
               "\"refused\":%s,\"verified\":%s,\"differences\":%s,\"unverified\":%s,\"unanswered\":%s,\"profile\":%s}\n",
               JsonString(r.port).c_str(), JsonString(r.model).c_str(), r.module.empty() ? "null" : JsonString(r.module).c_str(),
               ResultName(r.result), r.error.empty() ? "null" : JsonString(r.error).c_str(), JsonList(r.written).c_str(),
               JsonList(r.refused).c_str(),
               r.verified ? "true" : "false", differences.c_str(), JsonList(r.unverified).c_str(),
               JsonList(r.unanswered).c_str(), r.profile.empty() ? "null" : JsonString(r.profile).c_str());
}

void PrintJsonError(std::FILE* out, const std::string& why) {
  std::fprintf(out, "{\"error\":%s}\n", JsonString(why).c_str());
}

}  // namespace tw::cli
