// Binary HID frames among the commands of the HID-capable models.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/module.h"

namespace tw::sim {
namespace {

using namespace std::string_literals;  // frames hold NUL bytes

Module Fresh(std::string_view model) {
  const ModelDef* m = FindModel(model);
  EXPECT_NE(m, nullptr) << model;
  return Module(*m, FactoryValues(*m));
}

struct FrameCase {
  std::string_view name;
  std::string input;
  std::vector<std::string> notes;
  std::string answer;  // to commands mixed in; frames themselves get none
};

void PrintTo(const FrameCase& c, std::ostream* os) { *os << c.name; }

class SimHidFrames : public testing::TestWithParam<FrameCase> {};

TEST_P(SimHidFrames, DecodeTheSameWholeOrByteByByte) {
  const FrameCase& c = GetParam();
  for (bool bytewise : {false, true}) {
    SCOPED_TRACE(bytewise ? "byte by byte" : "whole");
    Module module = Fresh("VX-60");
    std::string answer;
    if (bytewise) {
      Millis now{0};
      for (char b : c.input) answer += module.Receive(std::string_view(&b, 1), now += Millis{1});
    } else {
      answer = module.Receive(c.input, Millis{0});
    }
    EXPECT_EQ(module.HidLog(), c.notes);
    EXPECT_EQ(module.TakeNotes(), c.notes);
    EXPECT_EQ(answer, c.answer);
    EXPECT_EQ(module.NextDeadline(), std::nullopt) << "a frame left half-read";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Sim, SimHidFrames,
    testing::Values(
        FrameCase{"Text", "\xCC\xAA\x0F\x00" "123456789\xCC\xBB"s, {"HID text \"123456789\" (9 bytes)"}, ""},
        FrameCase{"EmptyText", "\xCC\xAA\x06\x00\xCC\xBB"s, {"HID text \"\" (0 bytes)"}, ""},
        // Neither the line end, the command nor the end marks inside end the text.
        FrameCase{"TextWithLineEndAndMarks", "\xCC\xAA\x0C\x00" "AT\r\n\xCC\xBB\xCC\xBB"s,
                  {"HID text \"AT\\x0D\\x0A\\xCC\\xBB\" (6 bytes)"}, ""},
        FrameCase{"Keyboard", "\xCC\xAA\x0F\x02\x01\x02\x00\x04\x00\x00\x00\x00\x00\xCC\xBB"s,
                  {"HID keyboard mod=02 keys=04 00 00 00 00 00"}, ""},
        FrameCase{"MouseFarOut", "\xCC\xAA\x0E\x01\x03\x04\xF8\x7F\x08\x80\x00\x00\xCC\xBB"s,
                  {"HID mouse buttons=04 x=32760 y=-32760 wheel=0"}, ""},
        FrameCase{"MouseMinusOne", "\xCC\xAA\x0E\x01\x03\x02\xFF\xFF\x00\x00\xFF\xFF\xCC\xBB"s,
                  {"HID mouse buttons=02 x=-1 y=0 wheel=-1"}, ""},
        FrameCase{"ConsumerPressAndRelease",
                  "\xCC\xAA\x09\x03\x02\x20\x00\xCC\xBB\xCC\xAA\x09\x03\x02\x00\x00\xCC\xBB"s,
                  {"HID consumer word=0020", "HID consumer word=0000"}, ""},
        FrameCase{"AmongCommands", "AT+NAME?\r\n\xCC\xAA\x09\x03\x02\x34\x12\xCC\xBB" "AT\r\n"s,
                  {"HID consumer word=1234"}, "+NAME:VX-60\r\nOK\r\nOK\r\n"},
        FrameCase{"BadEndMarks", "\xCC\xAA\x09\x03\x02\x20\x00\xCC\xBC"s,
                  {"HID malformed frame: bad end marks: CC AA 09 03 02 20 00 CC BC"}, ""},
        FrameCase{"UnknownKind", "\xCC\xAA\x06\x07\xCC\xBB"s,
                  {"HID malformed frame: unknown kind 7: CC AA 06 07 CC BB"}, ""},
        FrameCase{"LengthOfAnotherKind", "\xCC\xAA\x0E\x02\x01\x02\x00\x04\x00\x00\x00\x00\xCC\xBB"s,
                  {"HID malformed frame: length 0x0E does not fit kind 2: CC AA 0E 02 01 02 00 04 00 00 00 00 CC BB"},
                  ""},
        // The whole bad frame goes, so the command after it stands alone.
        FrameCase{"BadReportThenCommand", "\xCC\xAA\x09\x03\x05\x20\x00\xCC\xBB" "AT+NAME?\r\n"s,
                  {"HID malformed frame: bad report number 0x05: CC AA 09 03 05 20 00 CC BB"},
                  "+NAME:VX-60\r\nOK\r\n"},
        // Too short for any frame: only the header goes, and a frame right
        // after it still counts.
        FrameCase{"LengthBelowSixThenFrameAndCommand",
                  "\xCC\xAA\x05\xCC\xAA\x09\x03\x02\x20\x00\xCC\xBB" "AT+NAME?\r\n"s,
                  {"HID malformed frame: length 0x05 below 6: CC AA 05", "HID consumer word=0020"},
                  "+NAME:VX-60\r\nOK\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct ModelCase {
  std::string_view model;
  bool decodes;
  std::string_view answer;
};

std::ostream& operator<<(std::ostream& os, const ModelCase& c) { return os << c.model; }

class SimHidModels : public testing::TestWithParam<ModelCase> {};

// Elsewhere the frame bytes are a command like any other, here an unknown one.
TEST_P(SimHidModels, OnlyHidModelsTakeFrames) {
  const ModelCase& c = GetParam();
  Module module = Fresh(c.model);
  std::string answer = module.Receive("\xCC\xAA\x09\x03\x02\x20\x00\xCC\xBB\r\n"s, Millis{0});
  answer += module.Advance(Millis{1000});  // ends a bare-dialect command
  EXPECT_EQ(answer, c.answer);
  EXPECT_EQ(module.HidLog().size(), c.decodes ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Sim, SimHidModels,
                         testing::Values(ModelCase{"QM-31D", false, "ERROR\r\n"},
                                         ModelCase{"QM-32D", false, "NOT SUPPORT"},
                                         ModelCase{"QM-31", false, "ERROR\r\n"},
                                         ModelCase{"QM-32", false, "NOT SUPPORT"},
                                         ModelCase{"RZT-70", true, ""},
                                         ModelCase{"VX-15", false, "ERROR\r\n"},
                                         ModelCase{"VX-60", true, ""}));

// A module told to take frames as frames (--frames) swallows one whatever
// its model, and answers the next command as usual; the bare dialect has
// no frames to take.
TEST(SimHid, TakeFramesMakesAnyCrlfModelSwallowAFrame) {
  for (std::string_view model : {"QM-31D", "QM-31", "VX-15"}) {
    SCOPED_TRACE(model);
    Module module = Fresh(model);
    module.TakeFrames(true);
    const std::string answer = module.Receive(
        "\xCC\xAA\x09\x03\x02\x20\x00\xCC\xBB"s
        "AT+NAME?\r\n",
        Millis{0});
    EXPECT_EQ(answer, "+NAME:" + std::string(model) + "\r\nOK\r\n");
    EXPECT_EQ(module.HidLog().size(), 1u);
  }
  Module bare = Fresh("QM-32D");
  bare.TakeFrames(true);
  std::string answer = bare.Receive("\xCC\xAA\x09\x03\x02\x20\x00\xCC\xBB"s, Millis{0});
  answer += bare.Advance(Millis{1000});
  EXPECT_EQ(answer, "NOT SUPPORT");
  EXPECT_TRUE(bare.HidLog().empty());
}

TEST(SimHid, StalledFrameIsDroppedAndCommandsGoOn) {
  const std::string head = "\xCC\xAA\x0F\x00" "123"s;
  const std::string dropped = "HID malformed frame: incomplete: CC AA 0F 00 31 32 33";
  // Dropped by the clock alone...
  Module module = Fresh("RZT-70");
  EXPECT_EQ(module.Receive(head.substr(0, 4), Millis{0}), "");
  EXPECT_EQ(module.Receive(head.substr(4), Millis{900}), "");  // a pause, not a stall
  EXPECT_EQ(module.NextDeadline(), Millis{900} + Module::kFrameStall);
  module.Advance(Millis{899} + Module::kFrameStall);
  EXPECT_TRUE(module.HidLog().empty());
  module.Advance(Millis{900} + Module::kFrameStall);
  EXPECT_EQ(module.HidLog(), std::vector{dropped});
  EXPECT_EQ(module.NextDeadline(), std::nullopt);
  EXPECT_EQ(module.Receive("AT+NAME?\r\n", Millis{3000}), "+NAME:RZT-70\r\nOK\r\n");

  // ...or by late input, before it is read.
  Module late = Fresh("RZT-70");
  late.Receive(head, Millis{0});
  EXPECT_EQ(late.Receive("AT+NAME?\r\n", Module::kFrameStall), "+NAME:RZT-70\r\nOK\r\n");
  EXPECT_EQ(late.HidLog(), std::vector{dropped});
}

TEST(SimHid, LogKeepsTheNewestFrames) {
  Module module = Fresh("VX-60");
  std::string frames;
  for (unsigned word = 0; word <= Module::kHidLogLimit; ++word)
    frames += "\xCC\xAA\x09\x03\x02"s + char(word & 0xFF) + char(word >> 8) + "\xCC\xBB";
  module.Receive(frames, Millis{0});
  ASSERT_FALSE(module.HidLog().empty());
  EXPECT_LE(module.HidLog().size(), Module::kHidLogLimit);
  EXPECT_EQ(module.HidLog().back(), "HID consumer word=1000");  // 4096
}

}  // namespace
}  // namespace tw::sim
