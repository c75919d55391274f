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
// past it. Besides memory errors, a crash is: a step counter that moves other
// than by one or to idle, or a parsed value longer than 49 bytes or holding a
// zero byte.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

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
