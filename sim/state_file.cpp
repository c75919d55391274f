#include "sim/state_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace tw::sim {
namespace {

std::string Escape(std::string_view value) {
  std::string out;
  for (char c : value) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      default: out += c;
    }
  }
  return out;
}

std::string Unescape(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    char next = text[++i];
    out += next == 'r' ? '\r' : next == 'n' ? '\n' : next;
  }
  return out;
}

}  // namespace

std::string FormatState(const Values& values, std::string_view model) {
  std::string out = "# tarnwick-sim " + std::string(model) + "\n";
  // The order of the settings table groups related keys, unlike the map's order.
  for (const SettingDef& s : AllSettings()) {
    auto it = values.find(s.id);
    if (it != values.end()) out += std::string(s.id) + "=" + Escape(it->second) + "\n";
  }
  return out;
}

void ParseState(std::string_view text, Values& values, std::vector<std::string>& warnings) {
  std::size_t number = 0;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    ++number;
    if (line.ends_with('\r')) line.remove_suffix(1);  // edited on another system
    if (line.empty() || line.starts_with('#')) continue;
    std::size_t eq = line.find('=');
    auto it = eq == std::string_view::npos ? values.end() : values.find(line.substr(0, eq));
    if (it == values.end()) {
      warnings.push_back("line " + std::to_string(number) + ": not a setting of this model: " +
                         std::string(line));
      continue;
    }
    it->second = Unescape(line.substr(eq + 1));
  }
}

bool LoadState(const std::string& path, Values& values, std::vector<std::string>& warnings,
               std::string& error) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    if (errno == ENOENT) return true;
    error = path + ": " + std::strerror(errno);
    return false;
  }
  std::string text;
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
  bool failed = std::ferror(file) != 0;
  std::fclose(file);
  if (failed) {
    error = path + ": read error";
    return false;
  }
  ParseState(text, values, warnings);
  return true;
}

bool SaveState(const std::string& path, const Values& values, std::string_view model,
               std::string& error) {
  std::string temporary = path + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << FormatState(values, model);
    out.flush();
    if (!out) {
      error = temporary + ": cannot write";
      return false;
    }
  }
  if (std::rename(temporary.c_str(), path.c_str()) != 0) {
    error = path + ": " + std::strerror(errno);
    std::remove(temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace tw::sim
