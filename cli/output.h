// What people and scripts see: a progress line per port while the work
// runs, then a summary table, or one JSON object per port.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace tw::cli {

// One line per port. On a terminal the lines stand as a block that is
// rewritten in place (each cut to the terminal's width, so none wraps and
// shifts the block); otherwise, and when the block would not fit the
// terminal's height, each change is a line of its own.
class ProgressBoard {
 public:
  ProgressBoard(std::vector<std::string> ports, std::FILE* out, bool inPlace);
  ~ProgressBoard();
  // Any thread.
  void Show(std::size_t port, const std::string& text);

 private:
  std::mutex lock_;
  std::vector<std::string> ports_;
  std::vector<std::string> lines_;
  std::FILE* out_;
  bool inPlace_;
  std::size_t width_ = 0;     // of the port column
  std::size_t columns_ = 0;   // of the terminal; 0 when unknown
};

struct Difference {
  std::string field;
  std::string wrote, read;  // UTF-8; `read` empty with `answered` false
  bool answered = true;
};

struct PortResult {
  std::string port;
  std::string model;
  // Refused: the module answered a set command with a refusal. Mismatch:
  // the module is of another model than the profile's. Stopped: a stop
  // signal came before the port's work was done (or began).
  enum class Result { Ok, Failed, Differs, Refused, Mismatch, Stopped, Gone } result = Result::Ok;
  std::string error;                     // Failed: why
  std::string module;                    // the models its answers fit ("QM-31D or RZT-70"); empty: not found out
  std::vector<std::string> written;      // fields the module acknowledged
  std::vector<std::string> refused;      // fields the module refused ("restart" for its reset)
  std::vector<Difference> differences;   // verify
  std::vector<std::string> unverified;   // written, but read-all does not read them back
  std::vector<std::string> unanswered;   // read: fields without an answer
  bool verified = false;
  std::string profile;                   // read: the profile's text
};

const char* ResultName(PortResult::Result r);

// Port, model, result and the fields it is about (those that differ, or
// that were refused); failures say why below the table.
void PrintSummary(std::FILE* out, const std::vector<PortResult>& results);
// One JSON object a line (JSON Lines): a script may read each as it comes.
void PrintJson(std::FILE* out, const PortResult& result);
// Why nothing was done (bad usage or input), as {"error": ...}.
void PrintJsonError(std::FILE* out, const std::string& why);

// The words with a blank between each two.
std::string Joined(const std::vector<std::string>& words);

// A JSON string literal of UTF-8 text.
std::string JsonString(std::string_view utf8);

}  // namespace tw::cli
