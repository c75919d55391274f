// The outcome of a sequence, from the events a run records, without a form.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "protocol/sequence_outcome.h"

namespace {

using tw::protocol::FindModel;
using tw::protocol::RunResult;
using tw::protocol::Sequence;
using tw::protocol::SequenceOutcome;
using tw::protocol::StepResult;
using Script = std::function<void(SequenceOutcome&)>;

const tw::protocol::ReplyRow* Row(const char* keyword) {
  for (const auto& row : tw::protocol::ReplyTable(tw::link::Dialect::Crlf)) {
    if (std::string(row.keyword) == keyword) return &row;
  }
  return nullptr;
}

struct RunCase {
  const char* what;
  Sequence kind;
  Script events;
  RunResult result;
  std::vector<StepResult> steps;  // steps 1, 2, 3 ...
};

TEST(SequenceOutcome, TheRunAndEachStepEndAsTheirEventsSay) {
  const auto* name = Row("+NAME:");
  const RunCase cases[] = {
      {"every step answered", Sequence::ReadAll,
       [&](SequenceOutcome& o) {
         o.Sent(1), o.Answered(1, name, "a"), o.Sent(2), o.Answered(2, Row("+ADDR:"), "b"), o.Done();
       },
       RunResult::Complete, {StepResult::Answered, StepResult::Answered, StepResult::NotReached}},
      {"silence at every step is no answer at all, not a complete run", Sequence::ReadAll,
       [](SequenceOutcome& o) {
         for (unsigned s = 1; s <= 22; ++s) o.Sent(s), o.NotAnswered(s);
         o.Done();
       },
       RunResult::NothingAnswered, {StepResult::NotAnswered, StepResult::NotAnswered}},
      {"one answer among time-outs is a complete run", Sequence::ReadAll,
       [&](SequenceOutcome& o) { o.Sent(1), o.NotAnswered(1), o.Sent(2), o.Answered(2, name), o.Done(); },
       RunResult::Complete, {StepResult::NotAnswered, StepResult::Answered}},
      {"refusals are the module's word: the run is complete", Sequence::WriteAll,
       [](SequenceOutcome& o) { o.Sent(1), o.Refused(1), o.Sent(2), o.Refused(2), o.Done(); },
       RunResult::Complete, {StepResult::Refused, StepResult::Refused, StepResult::NotReached}},
      {"a time-out on a step that sent nothing is no missing answer", Sequence::WriteAll,
       [](SequenceOutcome& o) { o.NothingSent(1), o.NotAnswered(1), o.Skipped(2), o.Sent(3), o.Answered(3, nullptr); },
       RunResult::Running, {StepResult::NotSent, StepResult::Skipped, StepResult::Answered}},
      {"a stop leaves the step it cut short waiting and the rest not reached", Sequence::ReadAll,
       [&](SequenceOutcome& o) {
         o.Sent(1), o.Answered(1, name), o.Sent(2), o.Stopped();
         o.NotAnswered(2), o.Sent(3), o.Done();  // nothing after the stop counts
       },
       RunResult::Stopped, {StepResult::Answered, StepResult::Waiting, StepResult::NotReached}},
      {"the port going away ends the run, and nothing after it counts", Sequence::WriteAll,
       [](SequenceOutcome& o) { o.Sent(1), o.Answered(1, nullptr), o.Sent(2), o.PortGone("EIO"), o.Refused(2), o.Stopped(); },
       RunResult::PortGone, {StepResult::Answered, StepResult::Waiting, StepResult::NotReached}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.what);
    SequenceOutcome o(c.kind, *FindModel("QM-31D"));
    c.events(o);
    EXPECT_EQ(o.Result(), c.result);
    EXPECT_EQ(o.Running(), c.result == RunResult::Running);
    for (std::size_t i = 0; i < c.steps.size(); ++i) EXPECT_EQ(o.ResultOf(unsigned(i + 1)), c.steps[i]) << "step " << i + 1;
  }
}

TEST(SequenceOutcome, AnswersToTheLastQueryStillCountAfterTheEndButNoOthers) {
  const auto* m1 = Row("+MBIND1:");
  const auto* m2 = Row("+MBIND2:");
  SequenceOutcome o(Sequence::ReadAll, *FindModel("VX-15"));
  EXPECT_EQ(o.Steps(), 15u);
  o.Sent(14);
  o.NotAnswered(14);
  o.Sent(15);
  o.Answered(15, m1, "1:2:3");
  o.Done();
  o.Answered(15, m2, "4:5:6");     // the rest of the bind list, after the end
  o.Answered(14, Row("+UART:"));  // a late answer to a query given up
  ASSERT_EQ(o.Answers().size(), 2u);
  EXPECT_EQ(o.Answers()[1]->row, m2);
  EXPECT_EQ(o.Answers()[1]->value, "4:5:6");
  EXPECT_EQ(o.ResultOf(14), StepResult::NotAnswered);
  EXPECT_EQ(o.Result(), RunResult::Complete);
}

TEST(SequenceOutcome, CarriesCutValuesTheReasonAndTheCurrentStep) {
  SequenceOutcome none;
  EXPECT_EQ(none.Result(), RunResult::None);
  none.Answered(1, Row("+NAME:"), "x");
  EXPECT_TRUE(none.Events().empty()) << "nothing is recorded without a run";

  SequenceOutcome o(Sequence::ReadAll, *FindModel("QM-31"));
  EXPECT_EQ(o.Steps(), 14u);
  o.Sent(1);
  o.Answered(1, Row("+NAME:"), std::string(49, 'n'), 60);
  o.Answered(1, Row("+UART:"), "9600,0,0", 60);  // no text: nothing of it is cut
  o.NothingSent(2);
  EXPECT_EQ(o.Current(), 2u);
  o.PortGone("the device was unplugged");
  o.PortGone("a second reason");
  EXPECT_EQ(o.Why(), "the device was unplugged");
  ASSERT_EQ(o.Answers().size(), 2u);
  EXPECT_TRUE(o.Answers()[0]->cut);
  EXPECT_EQ(o.Answers()[0]->length, 60u);
  EXPECT_FALSE(o.Answers()[1]->cut);
  EXPECT_EQ(o.Events().back().kind, tw::protocol::SequenceEvent::Kind::PortGone);

  SequenceOutcome w(Sequence::WriteAll, *FindModel("QM-32"));
  EXPECT_EQ(w.Steps(), 6u);
  w.Sent(1);
  w.Answered(1, nullptr);
  EXPECT_TRUE(w.Answers().empty()) << "a write-all's acknowledgements carry no values";
}

// Which replies a query waits for: what lets the form take an answer only
// while its question is open.
TEST(RowsAnswering, EachQueryWaitsForItsOwnKeywords) {
  using tw::link::Dialect;
  struct Case {
    Dialect dialect;
    const char* command;
    std::vector<std::string> keywords;
  };
  const Case cases[] = {
      {Dialect::Crlf, "AT+NAME?\r\n", {"+NAME:"}},
      {Dialect::Crlf, "AT+PSWD?\r\n", {"+PSWD:"}},
      {Dialect::Crlf, "AT+MBIND?\r\n", {"+MBIND1:", "+MBIND2:", "+MBIND3:", "+MBIND4:", "+MBIND5:"}},
      {Dialect::Crlf, "AT+HIDKEY3?\r\n", {"+HIDKEY3:"}},
      {Dialect::Crlf, "AT+LESRUUID?\r\n", {"+LESRUUID:"}},
      {Dialect::Crlf, "AT+NAME=abc\r\n", {}},
      {Dialect::Crlf, "\r\nAT+NAME?\r\n", {"+NAME:"}},
      {Dialect::Bare, "AT+ADDR", {"+ADDR:"}},
      {Dialect::Bare, "AT+PIN?", {"+PIN:"}},
      {Dialect::Bare, "AT+PSWD?", {}},
      {Dialect::Bare, "AT+NAMEabc", {}},
      {Dialect::Crlf, "AT\r\n", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    std::vector<std::string> got;
    for (const auto* row : tw::protocol::RowsAnswering(c.dialect, c.command)) got.emplace_back(row->keyword);
    EXPECT_EQ(got, c.keywords);
  }
}

TEST(ReplyTable, OnlyTheRefusalsAreMarkedSo) {
  for (auto d : {tw::link::Dialect::Crlf, tw::link::Dialect::Bare}) {
    std::vector<std::string> refusals;
    for (const auto& row : tw::protocol::ReplyTable(d)) {
      if (row.refusal) refusals.emplace_back(row.keyword);
    }
    EXPECT_EQ(refusals, std::vector<std::string>{d == tw::link::Dialect::Crlf ? "ERROR" : "NOT SUPPORT"});
  }
}

}  // namespace
