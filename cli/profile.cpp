#include "cli/profile.h"

#include "ui/gbk.h"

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
// One more problem, on a line of its own.
void Say(std::string& error, const std::string& problem) { error += (error.empty() ? "" : "\n") + problem; }

// Every malformed line is said; the rest are kept.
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
      Say(error, "line " + std::to_string(number) + ": not key=value: " + Shown(line));
      continue;
    }
    lines.push_back({number, Trim(line.substr(0, eq)), Trim(line.substr(eq + 1))});
  }
  return error.empty();
}

}  // namespace

const Setting* Profile::Find(const Field& field) const {
  for (const Setting& s : settings) {
    if (s.field == &field) return &s;
  }
  return nullptr;
}

bool GbkFromUtf8Strict(std::string_view utf8, std::string& gbk) { return ui::GbkFromUtf8Exact(utf8, gbk); }

bool Utf8FromGbkStrict(std::string_view gbk, std::string& utf8) { return ui::Utf8FromGbkExact(gbk, utf8); }

bool ParseProfile(std::string_view utf8, Profile& out, std::string& error) {
  // Every bad line is said, one to a line of `error`, so one run shows all
  // there is to mend; only a missing or unknown model stops the checking,
  // since every other line is checked against it.
  out = Profile{};
  error.clear();
  std::vector<Line> lines;
  SplitLines(utf8, lines, error);
  auto fail = [&error](const Line& l, const std::string& why) {
    Say(error, "line " + std::to_string(l.number) + ": " + why);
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
    Say(error, "no model= line: a profile names the model it is for");
    return false;
  }
  const ModelFields& model = FieldsOf(*out.model);

  for (const Line& l : lines) {
    if (l.key == "model") continue;
    const std::string key(l.key);
    const Field* field = FindField(key);
    std::string gbk;
    if (!field) {
      fail(l, "unknown key '" + Shown(key) + "'");
    } else if (!model.Writes(*field)) {
      fail(l, model.Reads(*field) ? key + " cannot be written, only read"
                                  : std::string(out.model->name) + " has no " + key);
    } else if (const Setting* earlier = out.Find(*field)) {
      fail(l, key + " is set twice (first on line " + std::to_string(earlier->line) + ")");
    } else if (!GbkFromUtf8Strict(l.value, gbk)) {
      fail(l, key + ": the value is not UTF-8 text that GBK can hold");
    } else if (std::string why = CheckValue(model, *field, gbk); !why.empty()) {
      fail(l, key + " " + why);
    } else {
      out.settings.push_back({field, std::move(gbk), l.number});
    }
  }
  return error.empty();
}

std::string FormatProfile(const protocol::ModelInfo& model, const std::vector<std::pair<const Field*, std::string>>& values,
                          const std::vector<std::string>& notes) {
  const ModelFields& fields = FieldsOf(model);
  // The same conversion write takes the text back with; a comment has no
  // such need, but must stay one line.
  auto utf8 = [](const std::string& gbk) {
    std::string text;
    return Utf8FromGbkStrict(gbk, text) ? text : ui::Utf8FromGbk(gbk);
  };
  std::string text;
  for (const std::string& n : notes) text += "# " + Shown(n) + "\n";
  // What cannot be written back stays for the record, where it is harmless.
  for (const auto& [field, value] : values) {
    if (!fields.Writes(*field)) text += std::string("# ") + field->key + "=" + Shown(utf8(value)) + "\n";
  }
  text += std::string("model=") + model.name + "\n";
  for (const auto& [field, value] : values) {
    if (fields.Writes(*field)) text += std::string(field->key) + "=" + utf8(value) + "\n";
  }
  return text;
}

}  // namespace tw::cli
