// ParseReply for each of the seven models, on a form as start-up leaves it
// with a model picked and the read-all and write-all sequences at any step:
// a reply may change the form in any way, but must neither crash it nor read
// beyond what a delivery guarantees.
//
// Input: byte 0 picks the model (the selector's item, modulo 7); bytes 1 and 2
// set the read-all and write-all steps (0xFF idle, otherwise the byte modulo
// 32); then one record per reply (a length byte and the reply's bytes).
//
// Each reply sits in a heap block of exactly the size a delivery has, its
// bytes and then zeros up to max(length + 1, 100), so ASan reports any read
// past it. Each reply is also logged as the block it came in, as the form's
// delivery logs one. Besides memory errors, a crash is: a step counter that
// moves other than by one or to idle, a parsed value longer than 49 bytes or
// holding a zero byte, or a logged block that lost, changed or hid a byte (a
// zero byte or another control byte anywhere in it).
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/visible_text.h"
#include "fuzz_support.h"
#include "headless_form.h"
#include "protocol/catalogue.h"

namespace {

using tw::app::TForm1;
using tw::fuzz::Require;

std::uint32_t Step(std::uint8_t b) { return b == 0xFF ? TForm1::kIdle : b % 32u; }

bool MovedByOne(std::uint32_t before, std::uint32_t after) {
  return after == before || after == before + 1 || after == TForm1::kIdle;
}

// The controls a reply of the dialect can give a value.
std::vector<tw::ui::Control*> ValueControls(TForm1& form, tw::link::Dialect dialect) {
  std::vector<tw::ui::Control*> out;
  for (const tw::protocol::ReplyRow& row : tw::protocol::ReplyTable(dialect)) {
    if (row.target) out.push_back(&form.At(*row.target));
  }
  using tw::design::ControlId;
  for (ControlId id : {ControlId::EditUartStopBit, ControlId::EditUartParityBit, ControlId::EditApplicationVersion}) {
    out.push_back(&form.At(id));
  }
  return out;
}

void Parse(TForm1& form, std::string_view reply) {
  const std::size_t size = std::max<std::size_t>(reply.size() + 1, tw::link::TCommThread::kReplyLineSize);
  std::unique_ptr<std::uint8_t[]> delivered(new std::uint8_t[size]());
  std::memcpy(delivered.get(), reply.data(), reply.size());
  form.ParseReply(delivered.get(), static_cast<int>(reply.size()));
}

bool Hidden(std::uint8_t b) { return (b < 0x20 && b != '\r' && b != '\n' && b != '\t') || b == 0x7F; }

// Walks the block and what the log got for it side by side: every byte is
// there, in order, itself or, for a control byte, its two hex digits inside
// a bracketed group; nothing else is.
bool Accounts(std::string_view block, std::string_view logged) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::size_t at = 0;
  bool inGroup = false;
  auto next = [&](char c) { return at < logged.size() && logged[at++] == c; };
  for (const char c : block) {
    const auto b = static_cast<std::uint8_t>(c);
    if (!Hidden(b)) {
      if (inGroup && !next(']')) return false;
      inGroup = false;
      if (!next(c)) return false;
      continue;
    }
    if (!next(inGroup ? ' ' : '[') || !next(kHex[b >> 4]) || !next(kHex[b & 15])) return false;
    inGroup = true;
  }
  if (inGroup && !next(']')) return false;
  return at == logged.size();
}

void LogBlock(TForm1& form, std::string_view block) {
  const std::size_t before = form.RichEdit1->Length();
  form.LogText(tw::app::VisibleText(reinterpret_cast<const std::uint8_t*>(block.data()), block.size()),
               tw::ui::clBlue);
  const std::string text = form.RichEdit1->Text();
  const std::string_view logged = std::string_view(text).substr(before);
  Require(Accounts(block, logged), "a logged block lost, changed or hid a byte");
  Require(std::none_of(logged.begin(), logged.end(), [](char c) { return Hidden(static_cast<std::uint8_t>(c)); }),
          "a control byte in the log's text");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // No settings file: start-up restores nothing.
  static tw::fuzz::HeadlessForm* headless = new tw::fuzz::HeadlessForm("/dev/null/settings");
  TForm1& form = headless->form();
  const auto models = tw::protocol::Catalogue();

  tw::fuzz::Reader in(data, size);
  const int model = in.Byte() % int(models.size());
  const std::uint32_t readStep = Step(in.Byte());
  const std::uint32_t writeStep = Step(in.Byte());

  headless->Reset();
  headless->PickModel(model);
  Require(form.ComboBoxModelNo->Text() == models[std::size_t(model)].name, "the selector and the catalogue differ");
  form.ReadStep = readStep;
  form.WriteStep = writeStep;

  static const std::vector<tw::ui::Control*> valuedBy[] = {ValueControls(form, tw::link::Dialect::Crlf),
                                                           ValueControls(form, tw::link::Dialect::Bare)};
  const auto& valued = valuedBy[models[std::size_t(model)].dialect == tw::link::Dialect::Bare ? 1 : 0];
  std::vector<std::string> before(valued.size());
  while (!in.Empty()) {
    const std::string_view reply = in.Record();
    for (std::size_t i = 0; i < valued.size(); ++i) before[i] = valued[i]->Text();
    const std::uint32_t read = form.ReadStep, write = form.WriteStep;

    LogBlock(form, reply);
    Parse(form, reply);

    Require(MovedByOne(read, form.ReadStep), "ReadStep moved by more than one");
    Require(MovedByOne(write, form.WriteStep), "WriteStep moved by more than one");
    for (std::size_t i = 0; i < valued.size(); ++i) {
      const std::string text = valued[i]->Text();
      if (text == before[i]) continue;
      Require(text.size() <= tw::protocol::kValueMax, "a parsed value longer than 49 bytes");
      Require(text.find('\0') == std::string::npos, "a parsed value with a zero byte");
    }
  }
  return 0;
}
