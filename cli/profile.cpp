#include "cli/profile.h"

#include <iconv.h>

#include <cerrno>

#include "platform/ui/gbk.h"

namespace tw::cli {
namespace {

std::string_view Trim(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::string ModelNames() {
  std::string names;
  for (const protocol::ModelInfo& m : protocol::Catalogue()) names += std::string(" ") + m.name;
  return names;
}

struct Line {
  int number;
  std::string_view key;
  std::string_view value;
};

// The key=value lines, comments and blank lines left out; false with the
// number of a line that is neither.
bool SplitLines(std::string_view text, std::vector<Line>& lines, std::string& error) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark some editors write
  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t nl = text.find('\n');
    std::string_view line = text.substr(0, nl);
    text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    if (line.ends_with('\r')) line.remove_suffix(1);  // written on Windows
    line = Trim(line);
    if (line.empty() || line.front() == '#' || line.front() == ';') continue;
    const std::size_t eq = line.find('=');
    if (eq == std::string_view::npos) {
      error = "line " + std::to_string(number) + ": not key=value: " + Shown(line);
      return false;
    }
    lines.push_back({number, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
  return true;
}

}  // namespace

const Setting* Profile::Find(const Field& field) const {
  for (const Setting& s : settings) {
    if (s.field == &field) return &s;
  }
  return nullptr;
}

bool GbkFromUtf8Strict(std::string_view utf8, std::string& gbk) {
  iconv_t cd = iconv_open("GBK", "UTF-8");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  gbk.clear();
  char* in = const_cast<char*>(utf8.data());
  std::size_t inLeft = utf8.size();
  bool ok = true;
  while (inLeft > 0) {
    char buffer[256];
    char* out = buffer;
    std::size_t room = sizeof buffer;
    const std::size_t r = iconv(cd, &in, &inLeft, &out, &room);
    gbk.append(buffer, static_cast<std::size_t>(out - buffer));
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      ok = false;  // EILSEQ: no GBK for it, or no UTF-8; EINVAL: cut short
      break;
    }
  }
  iconv_close(cd);
  return ok;
}

bool ParseProfile(std::string_view utf8, Profile& out, std::string& error) {
  out = Profile{};
  std::vector<Line> lines;
  if (!SplitLines(utf8, lines, error)) return false;
  auto fail = [&error](const Line& l, const std::string& why) {
    error = "line " + std::to_string(l.number) + ": " + why;
    return false;
  };

  // The model first, wherever its line is: every other line is checked against it.
  int modelLine = 0;
  for (const Line& l : lines) {
    if (l.key != "model") continue;
    if (modelLine) return fail(l, "a second model= (the first is on line " + std::to_string(modelLine) + ")");
    out.model = protocol::FindModel(l.value);
    if (!out.model) return fail(l, "unknown model '" + Shown(l.value) + "'; one of:" + ModelNames());
    modelLine = l.number;
  }
  if (!out.model) {
    error = "no model= line: a profile names the model it is for";
    return false;
  }
  const ModelFields& model = FieldsOf(*out.model);

  for (const Line& l : lines) {
    if (l.key == "model") continue;
    const std::string key(l.key);
    const Field* field = FindField(key);
    if (!field) return fail(l, "unknown key '" + Shown(key) + "'");
    if (!model.Writes(*field)) {
      if (model.Reads(*field)) return fail(l, key + " cannot be written, only read");
      return fail(l, std::string(out.model->name) + " has no " + key);
    }
    if (const Setting* earlier = out.Find(*field)) {
      return fail(l, key + " is set twice (first on line " + std::to_string(earlier->line) + ")");
    }
    std::string gbk;
    if (!GbkFromUtf8Strict(l.value, gbk)) return fail(l, key + ": the value is not UTF-8 text that GBK can hold");
    if (std::string why = CheckValue(model, *field, gbk); !why.empty()) return fail(l, key + " " + why);
    out.settings.push_back({field, std::move(gbk), l.number});
  }
  return true;
}

std::string FormatProfile(const protocol::ModelInfo& model, const std::vector<std::pair<const Field*, std::string>>& values,
                          const std::vector<std::string>& notes) {
  const ModelFields& fields = FieldsOf(model);
  std::string text;
  for (const std::string& n : notes) text += "# " + n + "\n";
  // What cannot be written back stays for the record, where it is harmless.
  for (const auto& [field, value] : values) {
    if (!fields.Writes(*field)) text += std::string("# ") + field->key + "=" + ui::Utf8FromGbk(value) + "\n";
  }
  text += std::string("model=") + model.name + "\n";
  for (const auto& [field, value] : values) {
    if (fields.Writes(*field)) text += std::string(field->key) + "=" + ui::Utf8FromGbk(value) + "\n";
  }
  return text;
}

}  // namespace tw::cli
