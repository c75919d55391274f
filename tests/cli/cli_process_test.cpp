// tarnwick-cli against real simulators: round trips for every model,
// verify, detect, several ports at once, and bad input that sends nothing.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "cli/fields.h"
#include "process_kit.h"
#include "ui/gbk.h"
#include "wait_for.h"

namespace tw::test {
namespace {

using Strings = std::vector<std::string>;

// A profile's settings: its lines without comments.
Strings Settings(const std::string& profile) {
  Strings lines;
  std::istringstream in(profile);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  }
  return lines;
}

bool Has(const Strings& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

std::string Gbk(const std::string& utf8) { return ui::GbkFromUtf8(utf8); }

// ---- round trips ----------------------------------------------------------

struct TripCase {
  std::string model;
  // The first module's state, away from the factory's (simulator keys, the
  // name in UTF-8); and the profile lines that must come of it.
  std::map<std::string, std::string> state;
  Strings lines;
};

void PrintTo(const TripCase& c, std::ostream* os) { *os << c.model; }

class CliRoundTrip : public testing::TestWithParam<TripCase> {
 protected:
  TempDir dir;
};

TEST_P(CliRoundTrip, ReadWriteToASecondModuleReadAgainAndCompare) {
  const TripCase& c = GetParam();
  const std::string name = "模块 " + c.model;
  std::string state = "name=" + Gbk(name) + "\npin=2468\n";
  for (const auto& [key, value] : c.state) state += key + "=" + value + "\n";
  WriteFile(dir.Path() + "/a.state", state);
  Sim a(dir.Path(), "a", {"--model", c.model, "--state", dir.Path() + "/a.state"});
  Sim b(dir.Path(), "b", {"--model", c.model, "--state", dir.Path() + "/b.state"});
  ASSERT_TRUE(a.Started() && b.Started());

  const std::string first = dir.Path() + "/first.profile", second = dir.Path() + "/second.profile";
  Ran read = RunCli(dir.Path(), {"read", "--port", a.Port(), "--model", c.model, "-o", first});
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  const Strings got = Settings(ReadWhole(first));
  EXPECT_TRUE(Has(got, "model=" + c.model));
  EXPECT_TRUE(Has(got, "name=" + name));
  EXPECT_TRUE(Has(got, "pin=2468"));
  for (const std::string& line : c.lines) EXPECT_TRUE(Has(got, line)) << line << " not in\n" << ReadWhole(first);

  Ran write = RunCli(dir.Path(), {"write", "--port", b.Port(), "--profile", first, "--verify"});
  ASSERT_EQ(write.status, 0) << write.out << write.err;
  EXPECT_NE(write.out.find("  ok\n"), std::string::npos) << write.out;

  read = RunCli(dir.Path(), {"read", "--port", b.Port(), "--model", c.model, "-o", second});
  ASSERT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_EQ(Settings(ReadWhole(second)), got);

  // On the wire and in the module the name is GBK.
  b.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/b.state", "name"), Gbk(name));
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliRoundTrip,
    testing::Values(
        TripCase{"QM-31D",
                 {{"role", "1"}, {"cmode", "0"}, {"uart", "115200,1,0"}, {"class", "2A0104"}, {"lesadvuuid", "FFF0"}},
                 {"role=spp_master", "link_mode=bind_device", "uart=115200,1,0", "class=2A0104", "ble_slave_adv_uuid=FFF0"}},
        TripCase{"QM-32D", {{"role", "E"}, {"baud", "8"}, {"led", "0"}}, {"role=ble_master", "baud=8", "led=off"}},
        TripCase{"QM-31", {{"role", "2"}, {"cmode", "2"}, {"uart", "38400,0,1"}},
                 {"role=spp_loopback", "link_mode=loopback", "uart=38400,0,1"}},
        TripCase{"RZT-70",
                 {{"role", "B"}, {"uart", "57600,1,2"}, {"lemwuuid", "0000FFE100001000800000805F9B34FB"}},
                 {"role=hid_slave", "uart=57600,1,2", "ble_master_write_uuid=0000FFE100001000800000805F9B34FB"}},
        TripCase{"VX-15", {{"role", "8"}, {"mbind2", "0011:22:334455"}, {"inqm", "1,5,48"}},
                 {"role=spp_master_multi", "mbind2=0011:22:334455", "inquiry_access_mode=1,5,48"}},
        TripCase{"VX-60", {{"role", "5"}, {"bind", "00AB:CD:EF0123"}, {"lesseruuid", "FFF1"}},
                 {"role=spp_slave", "bind_address=00AB:CD:EF0123", "ble_slave_service_uuid=FFF1"}}),
    [](const auto& info) {
      std::string name = info.param.model;
      name.erase(std::remove(name.begin(), name.end(), '-'), name.end());
      return name;
    });

// QM-32 has no read-all: its trip ends in the module's own record.
TEST(CliRoundTripQm32, WritesEveryFieldAndCannotBeRead) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-32", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-32\nname=模块 32\npin=2468\nrole=spp_master\nled=off\nbaud=8\nparity=E\n");
  const Ran write = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p"});
  EXPECT_EQ(write.status, 0) << write.out << write.err;
  const Ran read = RunCli(dir.Path(), {"read", "--port", sim.Port(), "--model", "QM-32"});
  EXPECT_EQ(read.status, 2);
  EXPECT_NE(read.err.find("QM-32 has no read-all"), std::string::npos) << read.err;
  sim.Stop();
  const std::string state = dir.Path() + "/m.state";
  EXPECT_EQ(StateValue(state, "name"), Gbk("模块 32"));
  EXPECT_EQ(StateValue(state, "pin"), "2468");
  EXPECT_EQ(StateValue(state, "role"), "M");
  EXPECT_EQ(StateValue(state, "led"), "0");
  EXPECT_EQ(StateValue(state, "baud"), "8");
  EXPECT_EQ(StateValue(state, "parity"), "E");
}

// A name the profile cannot carry as the module holds it: read says so in
// a comment, and what it wrote is a profile write takes back.
struct OddNameCase {
  std::string name;
  std::string stored;  // the module's name, GBK
  std::string note;
};

void PrintTo(const OddNameCase& c, std::ostream* os) { *os << c.name; }

class CliReadOddName : public testing::TestWithParam<OddNameCase> {};

TEST_P(CliReadOddName, IsLeftOutWithWhyAndTheProfileWritesBack) {
  const OddNameCase& c = GetParam();
  TempDir dir;
  WriteFile(dir.Path() + "/a.state", "name=" + c.stored + "\n");
  Sim a(dir.Path(), "a", {"--model", "QM-31", "--state", dir.Path() + "/a.state"});
  Sim b(dir.Path(), "b", {"--model", "QM-31"});
  ASSERT_TRUE(a.Started() && b.Started());
  const std::string profile = dir.Path() + "/p";
  const Ran read = RunCli(dir.Path(), {"read", "--port", a.Port(), "--model", "QM-31", "-o", profile});
  EXPECT_EQ(read.status, 0) << read.out << read.err;
  const std::string text = ReadWhole(profile);
  EXPECT_NE(text.find("# name: " + c.note), std::string::npos) << text;
  for (const std::string& line : Settings(text)) EXPECT_FALSE(line.starts_with("name=")) << line;
  const Ran write = RunCli(dir.Path(), {"write", "--port", b.Port(), "--profile", profile, "--verify"});
  EXPECT_EQ(write.status, 0) << write.out << write.err;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliReadOddName,
    testing::Values(OddNameCase{"ByteThatIsNoGbk", "Kio\xFFsk", "the answer is not GBK text (Kio and then a byte"},
                    // 25 characters of two bytes: the 49 kept end inside the last.
                    OddNameCase{"CutInsideACharacter", Gbk("蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝牙蓝"),
                                "the answer is 50 bytes long and only its first 49 are kept"},
                    OddNameCase{"LongerThanAnAnswerCarries", std::string(60, 'n'),
                                "the answer is 60 bytes long and only its first 49 are kept"}),
    [](const auto& info) { return info.param.name; });

// 49 bytes is the most an answer carries: such a name is whole, not cut.
TEST(CliRead, ANameAsLongAsAnAnswerCarriesReadsBackWhole) {
  TempDir dir;
  const std::string name(49, 'n');
  WriteFile(dir.Path() + "/a.state", "name=" + name + "\n");
  Sim a(dir.Path(), "a", {"--model", "QM-31", "--state", dir.Path() + "/a.state"});
  ASSERT_TRUE(a.Started());
  const Ran read = RunCli(dir.Path(), {"read", "--port", a.Port(), "--model", "QM-31"});
  EXPECT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_TRUE(read.out.find("\nname=" + name + "\n") != std::string::npos) << read.out;
}

TEST(CliRead, WithoutAFileThePofileGoesToStandardOutputAndTheSummaryBeside) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "VX-15"});
  ASSERT_TRUE(sim.Started());
  const Ran read = RunCli(dir.Path(), {"read", "--port", sim.Port(), "--model", "VX-15"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(read.out.starts_with("# read by tarnwick-cli from " + sim.Port() + " at 9600 Bd\n")) << read.out;
  EXPECT_TRUE(Has(Settings(read.out), "mbind5=0000:00:000000")) << read.out;
  EXPECT_NE(read.err.find("PORT"), std::string::npos);
}

// ---- what is sent ---------------------------------------------------------

TEST(CliWrite, AFieldLeftOutIsNotSent) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--trace"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-31D\nname=Kiosk\n");
  const Ran write = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p"});
  EXPECT_EQ(write.status, 0) << write.out << write.err;
  sim.Stop();
  // After the questions that tell the model, and before the module is asked
  // whether it is back from its restart.
  const std::string received = sim.Received();
  const std::size_t set = received.find("AT+NAME=");
  ASSERT_NE(set, std::string::npos) << received;
  std::string rest = received.substr(set);
  ASSERT_TRUE(rest.starts_with("AT+NAME=Kiosk\r\nAT+RESET\r\n")) << rest;
  rest.erase(0, std::string("AT+NAME=Kiosk\r\nAT+RESET\r\n").size());
  while (rest.starts_with("AT\r\n")) rest.erase(0, 4);
  EXPECT_EQ(rest, "");
}

// A module whose port goes away in the middle of a write is reported gone,
// with how it went, not as a module that acknowledged nothing; the other
// port of the same run is written to its end.
TEST(CliWrite, APortEndedMidWriteIsReportedGoneAndTheOtherFinishes) {
  TempDir dir;
  // Slow enough that the kill lands well inside the write.
  const Strings slow = {"--model", "VX-60", "--latency", "150", "--trace"};
  Strings gone = slow, kept = slow;
  gone.insert(gone.end(), {"--state", dir.Path() + "/gone.state"});
  kept.insert(kept.end(), {"--state", dir.Path() + "/kept.state"});
  Sim a(dir.Path(), "gone", gone), b(dir.Path(), "kept", kept);
  ASSERT_TRUE(a.Started() && b.Started());
  WriteFile(dir.Path() + "/p", "model=VX-60\nname=Halfway\npin=2468\nrole=hid_bridge\n");
  Cli cli(dir.Path(), {"write", "--profile", dir.Path() + "/p", "--port", a.Port(), "--port", b.Port(), "--json"});
  ASSERT_TRUE(WaitFor([&] { return a.Received().find("AT+NAME=Halfway") != std::string::npos; }, std::chrono::seconds(30)))
      << a.Received();
  a.Kill();
  const Ran r = cli.Wait();
  EXPECT_NE(r.status, 0);
  std::string lineA, lineB;
  std::istringstream lines(r.out);
  for (std::string line; std::getline(lines, line);) {
    if (line.find(a.Port()) != std::string::npos) lineA = line;
    if (line.find(b.Port()) != std::string::npos) lineB = line;
  }
  EXPECT_NE(lineA.find("\"result\":\"gone\""), std::string::npos) << r.out;
  EXPECT_NE(lineA.find("went away: the device hung up"), std::string::npos) << lineA;
  EXPECT_EQ(lineA.find("acknowledgement"), std::string::npos) << lineA;
  EXPECT_NE(lineB.find("\"result\":\"ok\""), std::string::npos) << r.out << r.err;
  b.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/kept.state", "name"), "Halfway");
}

// ---- verify ---------------------------------------------------------------

class CliVerify : public testing::TestWithParam<std::string> {};

TEST_P(CliVerify, CatchesAModuleThatRefusesEverySet) {
  TempDir dir;
  const std::string model = GetParam();
  Sim sim(dir.Path(), "port", {"--model", model, "--refuse", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=" + model + "\nname=Changed\npin=1357\nled=on\n");
  const Ran write = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--verify"});
  EXPECT_EQ(write.status, 1);
  EXPECT_NE(write.out.find(" differs  name pin\n"), std::string::npos) << write.out;
  EXPECT_NE(write.out.find(": name: wrote Changed, read back " + model + "\n"), std::string::npos) << write.out;

  const Ran json = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--verify", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_NE(json.out.find("\"result\":\"differs\""), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("{\"field\":\"pin\",\"wrote\":\"1357\",\"read\":\"0386\"}"), std::string::npos) << json.out;
  sim.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "name"), model);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliVerify, testing::Values("QM-31D", "QM-32D"),
                         [](const auto& info) { return info.param == "QM-31D" ? "Crlf" : "Bare"; });

// ---- detect ---------------------------------------------------------------

const Strings kModels = {"QM-31D", "QM-32D", "QM-31", "QM-32", "RZT-70", "VX-15", "VX-60"};

std::string DialectOf(const std::string& model) { return model.starts_with("QM-32") ? "bare" : "CRLF"; }

// The models a module's answers fit: QM-31D and RZT-70 answer the same
// questions, and nothing but a question is asked.
std::string Candidates(const std::string& model) {
  return model == "QM-31D" || model == "RZT-70" ? "QM-31D,RZT-70" : model;
}

struct DetectCase {
  std::string name;
  std::string rate;
  Strings simArgs;  // beside --model and --baud
};

void PrintTo(const DetectCase& c, std::ostream* os) { *os << c.name; }

class CliDetectEvery : public testing::TestWithParam<DetectCase> {};

// Every model at once, each on a simulator of its own that hears only its rate.
TEST_P(CliDetectEvery, ModelFindsItsRateModelsAndDialect) {
  const DetectCase& c = GetParam();
  TempDir dir;
  std::vector<std::unique_ptr<Sim>> sims;
  std::vector<std::unique_ptr<Cli>> runs;
  for (const std::string& model : kModels) {
    Strings args = {"--model", model, "--baud", c.rate, "--trace"};
    args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
    sims.push_back(std::make_unique<Sim>(dir.Path(), model, args));
    ASSERT_TRUE(sims.back()->Started()) << model;
  }
  for (const auto& sim : sims)
    runs.push_back(std::make_unique<Cli>(dir.Path(), Strings{"detect", "--port", sim->Port()}));
  for (std::size_t i = 0; i < kModels.size(); ++i) {
    SCOPED_TRACE(kModels[i] + " at " + c.rate);
    const Ran r = runs[i]->Wait();
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "baud=" + c.rate + " model=" + Candidates(kModels[i]) + " dialect=" + DialectOf(kModels[i]) + "\n")
        << r.err;
    sims[i]->Stop();
    // Questions only: no HID frame, no setting, no restart.
    const std::string heard = sims[i]->Received();
    EXPECT_EQ(heard.find("\xCC\xAA"), std::string::npos) << heard;
    EXPECT_EQ(heard.find('='), std::string::npos) << heard;
    EXPECT_EQ(heard.find("RESET"), std::string::npos) << heard;
  }
}

// 9600 is tried first and 3686400 last; 57600 comes halfway.
INSTANTIATE_TEST_SUITE_P(Cli, CliDetectEvery,
                         testing::Values(DetectCase{"FirstRate", "9600", {}}, DetectCase{"MiddleRate", "57600", {}},
                                         DetectCase{"LastRate", "3686400", {}},
                                         // Late, yet within the waits the README gives.
                                         DetectCase{"LateAnswersFirstRate", "9600", {"--latency", "40"}},
                                         DetectCase{"LateAnswersLastRate", "3686400", {"--latency", "40"}},
                                         // A QM-31D that swallows a HID frame would once have passed for an RZT-70.
                                         DetectCase{"FramesTakenByEveryModel", "38400", {"--frames"}}),
                         [](const auto& info) { return info.param.name; });

TEST(CliDetect, ASilentModuleIsGivenUpAtEveryRateWithQuestionsOnly) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--silent", "--trace"});
  ASSERT_TRUE(sim.Started());
  const Ran r = RunCli(dir.Path(), {"detect", "--port", sim.Port(), "--json"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out, "{\"port\":\"" + sim.Port() +
                       "\",\"baud\":null,\"model\":null,\"dialect\":null,\"error\":\"no module answered on " +
                       sim.Port() + "\"}\n");
  sim.Stop();
  // Both questions at every rate of the list, and nothing else.
  const std::string heard = sim.Received();
  std::size_t questions = 0;
  for (std::size_t at = heard.find("AT+NAME?"); at != std::string::npos; at = heard.find("AT+NAME?", at + 1))
    ++questions;
  EXPECT_EQ(questions, 2 * cli::DesignForm().ComboBoxBaudrate->Items().size()) << heard;
  EXPECT_EQ(heard.find('='), std::string::npos) << heard;
}

// What a bare module takes for its commands, out of a simulator's trace:
// the bytes received with less than the module's rest (30 ms) between them.
Strings BareCommands(const std::string& trace) {
  Strings commands;
  long last = -1000;
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    const std::size_t rx = line.find(" RX ");
    int h = 0, m = 0, sec = 0, ms = 0;
    if (rx == std::string::npos || std::sscanf(line.c_str(), "%d:%d:%d.%d", &h, &m, &sec, &ms) != 4) continue;
    const long at = ((h * 60L + m) * 60 + sec) * 1000 + ms;
    if (commands.empty() || at - last >= 30) commands.emplace_back();
    last = at;
    std::istringstream hex(line.substr(rx + 4));
    for (std::string byte; hex >> byte;) commands.back() += char(std::stoi(byte, nullptr, 16));
  }
  return commands;
}

// A bare module that never answers the name hears the CRLF question too.
// A bare command has no end but the rest after it, and "AT+NAME" followed
// by anything is a name to set: each question must stand alone, and the
// CRLF one must not begin with the bare set command.
TEST(CliDetect, ABareModuleHearsEachQuestionAsACommandOfItsOwnAndNoneSets) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-32D", "--unanswered", "name", "--trace"});
  ASSERT_TRUE(sim.Started());
  const Ran r = RunCli(dir.Path(), {"detect", "--port", sim.Port()});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  sim.Stop();
  const Strings commands = BareCommands(sim.Trace());
  EXPECT_EQ(commands.size(), 2 * cli::DesignForm().ComboBoxBaudrate->Items().size()) << sim.Trace();
  for (const std::string& c : commands) EXPECT_TRUE(c == "AT+NAME?" || c == "\r\nAT+NAME?\r\n") << cli::Shown(c);
}

TEST(CliDetect, NothingAnsweringAtTheRatesTriedIsAFailure) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--baud", "9600"});
  ASSERT_TRUE(sim.Started());
  const Ran r = RunCli(dir.Path(), {"detect", "--port", sim.Port(), "--baud", "115200", "--json"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "{\"port\":\"" + sim.Port() + "\",\"baud\":null,\"model\":null,\"dialect\":null,\"error\":\"no module answered on " +
                       sim.Port() + "\"}\n");
}

// ---- several ports at once -------------------------------------------------

TEST(CliParallel, EightModulesWrittenAndVerifiedAtOnce) {
  TempDir dir;
  std::vector<std::unique_ptr<Sim>> sims;
  Strings args = {"write", "--profile", dir.Path() + "/p", "--verify", "--jobs", "8", "--json"};
  for (int i = 0; i < 8; ++i) {
    const std::string name = "m" + std::to_string(i);
    sims.push_back(std::make_unique<Sim>(dir.Path(), name, Strings{"--model", "VX-60", "--state", dir.Path() + "/" + name + ".state"}));
    ASSERT_TRUE(sims.back()->Started());
    args.insert(args.end(), {"--port", sims.back()->Port()});
  }
  WriteFile(dir.Path() + "/p", "model=VX-60\nname=Batch 8\npin=8888\nrole=hid_bridge\nuart=115200,0,0\n");
  const Ran r = RunCli(dir.Path(), args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  std::istringstream lines(r.out);
  int ok = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\"result\":\"ok\"") != std::string::npos && line.find("\"verified\":true") != std::string::npos) ++ok;
  }
  EXPECT_EQ(ok, 8) << r.out;
  for (int i = 0; i < 8; ++i) {
    sims[i]->Stop();
    const std::string state = dir.Path() + "/m" + std::to_string(i) + ".state";
    EXPECT_EQ(StateValue(state, "name"), "Batch 8");
    EXPECT_EQ(StateValue(state, "role"), "7");
  }
}

// When a module heard its first and its last byte, in ms of the day, from
// its trace ("hh:mm:ss.mmm RX ...").
std::pair<long, long> HeardBetween(const std::string& trace) {
  std::pair<long, long> span{-1, -1};
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 16 || line.compare(12, 4, " RX ") != 0) continue;
    const long ms = ((std::stol(line.substr(0, 2)) * 60 + std::stol(line.substr(3, 2))) * 60 + std::stol(line.substr(6, 2))) * 1000 +
                    std::stol(line.substr(9, 3));
    if (span.first < 0) span.first = ms;
    span.second = ms;
  }
  return span;
}

TEST(CliParallel, FewerJobsThanPortsWorksThatManyAtATimeAndEveryPort) {
  TempDir dir;
  constexpr int kPorts = 5, kJobs = 2;
  std::vector<std::unique_ptr<Sim>> sims;
  Strings args = {"write", "--profile", dir.Path() + "/p", "--jobs", std::to_string(kJobs), "--json"};
  for (int i = 0; i < kPorts; ++i) {
    const std::string name = "m" + std::to_string(i);
    sims.push_back(std::make_unique<Sim>(dir.Path(), name, Strings{"--model", "QM-31D", "--trace"}));
    ASSERT_TRUE(sims.back()->Started());
    args.insert(args.end(), {"--port", sims.back()->Port()});
  }
  WriteFile(dir.Path() + "/p", "model=QM-31D\nname=Jobs\n");
  const Ran r = RunCli(dir.Path(), args);
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), kPorts) << r.out;
  for (const auto& sim : sims)
    EXPECT_NE(r.out.find("{\"port\":\"" + sim->Port() +
                         "\",\"model\":\"QM-31D\",\"module\":\"QM-31D or RZT-70\",\"result\":\"ok\""),
              std::string::npos)
        << r.out;
  // From each module's first byte to its last, at most kJobs were being worked.
  std::vector<std::pair<long, long>> spans;
  for (const auto& sim : sims) {
    sim->Stop();
    spans.push_back(HeardBetween(sim->Trace()));
    ASSERT_GE(spans.back().first, 0) << sim->Trace();
  }
  int most = 0;
  for (const auto& [start, end] : spans) {
    int at = 0;
    for (const auto& [otherStart, otherEnd] : spans) at += otherStart <= start && start <= otherEnd;
    most = std::max(most, at);
  }
  EXPECT_EQ(most, kJobs);
}

// ---- bad input: a clear error, exit status 2, and nothing sent -------------

struct BadCase {
  std::string name;
  Strings args;  // {port} is the simulator's, {dir} the test's directory
  std::string error;
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class CliBadInput : public testing::TestWithParam<BadCase> {};

TEST_P(CliBadInput, IsRefusedBeforeAnythingIsSent) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--trace"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/good", "model=QM-31D\nname=Kiosk\n");
  WriteFile(dir.Path() + "/malformed", "model=QM-31D\nname Kiosk\n");
  WriteFile(dir.Path() + "/long", "model=QM-31D\npin=123456789\n");
  WriteFile(dir.Path() + "/qm31", "model=QM-31\nname=Kiosk\nble_slave_adv_uuid=FFF0\n");
  WriteFile(dir.Path() + "/qm32", "model=QM-32\nname=Kiosk\n");
  WriteFile(dir.Path() + "/injected", "model=QM-31D\nname=Kiosk\rAT+PSWD=9999\n");
  WriteFile(dir.Path() + "/class", "model=QM-31D\nname=Kiosk\nclass=zz\n");
  WriteFile(dir.Path() + "/delete", "model=QM-31D\nname=Kio\x7Fsk\n");
  Strings args;
  for (const std::string& a : GetParam().args) {
    std::string arg = a;
    if (const auto at = arg.find("{port}"); at != std::string::npos) arg.replace(at, 6, sim.Port());
    if (const auto at = arg.find("{dir}"); at != std::string::npos) arg.replace(at, 5, dir.Path());
    args.push_back(arg);
  }
  const Ran r = RunCli(dir.Path(), args);
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find(GetParam().error), std::string::npos) << r.err;
  sim.Stop();
  EXPECT_EQ(sim.Received(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliBadInput,
    testing::Values(
        BadCase{"NoSuchPort", {"write", "--port", "{dir}/none", "--profile", "{dir}/good"}, "/none is not there any more"},
        BadCase{"OneOfTwoPortsMissing", {"write", "--port", "{port}", "--port", "{dir}/none", "--profile", "{dir}/good"},
                "is not there any more"},
        BadCase{"UnknownModel", {"read", "--port", "{port}", "--model", "QM-99"}, "unknown model 'QM-99'"},
        BadCase{"MalformedProfile", {"write", "--port", "{port}", "--profile", "{dir}/malformed"}, "malformed: line 2: not key=value"},
        BadCase{"ValueTooLong", {"write", "--port", "{port}", "--profile", "{dir}/long"}, "line 2: pin is 9 bytes long"},
        BadCase{"FieldTheModelHasNot", {"write", "--port", "{port}", "--profile", "{dir}/qm31"}, "line 3: QM-31 has no ble_slave_adv_uuid"},
        BadCase{"ProfileForAnotherModel", {"write", "--port", "{port}", "--profile", "{dir}/good", "--model", "VX-15"},
                "is a profile for QM-31D, not for VX-15"},
        BadCase{"NothingToVerifyWith", {"write", "--port", "{port}", "--profile", "{dir}/qm32", "--verify"}, "QM-32 has no read-all"},
        BadCase{"MissingProfileFile", {"write", "--port", "{port}", "--profile", "{dir}/absent"}, "cannot read the profile"},
        BadCase{"RateNotListed", {"write", "--port", "{port}", "--profile", "{dir}/good", "--baud", "1234"},
                "1234 Bd is not one of the port's rates"},
        BadCase{"RatePastTheFastest", {"write", "--port", "{port}", "--profile", "{dir}/good", "--baud", "3686401"},
                "3686401 Bd is not one of the port's rates"},
        BadCase{"SamePortTwice", {"write", "--port", "{port}", "--port", "{port}", "--profile", "{dir}/good"}, "is given twice"},
        BadCase{"UnknownOption", {"write", "--prot", "{port}", "--profile", "{dir}/good"}, "'write' takes no option --prot"},
        BadCase{"NoProfile", {"write", "--port", "{port}"}, "'write' needs --profile"},
        BadCase{"ReadOnOnePort", {"read", "--port", "{port}", "--port", "{port}", "--model", "QM-31D"}, "works on one port"},
        BadCase{"UnknownCommand", {"erase", "--port", "{port}"}, "unknown command 'erase'"},
        BadCase{"ControlCharacterInAValue", {"write", "--port", "{port}", "--profile", "{dir}/injected"},
                "injected: line 2: name holds a control character (\\x0D)"},
        BadCase{"DeviceThatIsNoSerialPort", {"write", "--port", "/dev/null", "--profile", "{dir}/good"},
                "/dev/null is not a serial port"},
        BadCase{"DeleteInAValue", {"write", "--port", "{port}", "--profile", "{dir}/delete"},
                "delete: line 2: name holds a control character (\\x7F)"},
        BadCase{"ValueNotInItsFieldsForm", {"write", "--port", "{port}", "--profile", "{dir}/class"},
                "class: line 3: class 'zz' is not hex digits"},
        BadCase{"ProfileIsADirectory", {"write", "--port", "{port}", "--profile", "{dir}"},
                "is a directory; --profile takes a profile file"},
        // The name was typed, not picked from the window's list.
        BadCase{"NoSuchPortSaysWhatToDo", {"read", "--port", "{dir}/none", "--model", "VX-15"},
                "/none is not there any more, or never was: no device answers to that name. Plug it in, or check the "
                "name (ls /dev/serial/by-id)."}),
    [](const auto& info) { return info.param.name; });

// A profile with several bad lines: each is said, naming the file and its
// line, and with --json each is an object of its own.
TEST(CliBadInputLines, EveryBadLineIsSaidInOneRun) {
  TempDir dir;
  WriteFile(dir.Path() + "/p", "model=QM-31D\nname Kiosk\npin=123456789\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", dir.Path() + "/none", "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 2) << r.out << r.err;
  EXPECT_NE(r.err.find("tarnwick-cli: " + dir.Path() + "/p: line 2: not key=value: name Kiosk\n"), std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("tarnwick-cli: " + dir.Path() + "/p: line 3: pin is 9 bytes long"), std::string::npos) << r.err;
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 2) << r.out;
}

// With --json a script reading standard output alone still learns why.
TEST(CliBadInputJson, EachErrorIsAJsonObjectOnStandardOutput) {
  TempDir dir;
  WriteFile(dir.Path() + "/good", "model=QM-31D\nname=Kiosk\n");
  const std::vector<std::pair<Strings, std::string>> cases = {
      {{"write", "--port", dir.Path() + "/none", "--profile", dir.Path() + "/good", "--json"},
       "{\"error\":\"" + dir.Path() + "/none is not there any more"},
      {{"write", "--port", dir.Path() + "/none", "--profile", dir.Path(), "--json"},
       "{\"error\":\"" + dir.Path() + " is a directory; --profile takes a profile file\"}\n"},
      {{"write", "--json", "--prot", "x"}, "{\"error\":\"'write' takes no option --prot\"}\n"},
      {{"read", "--port", "x", "--model", "QM-32", "--json"}, "{\"error\":\"QM-32 has no read-all: it cannot be read\"}\n"},
  };
  for (const auto& [args, json] : cases) {
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args[2]);
    const Ran r = RunCli(dir.Path(), args);
    EXPECT_EQ(r.status, 2);
    EXPECT_TRUE(r.out.starts_with(json)) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
  }
}

TEST(CliHelp, HelpAndVersionGoToStandardOutputWithStatusZero) {
  TempDir dir;
  for (const std::string option : {"--help", "-h"}) {
    const Ran r = RunCli(dir.Path(), {option});
    EXPECT_EQ(r.status, 0) << option;
    EXPECT_TRUE(r.out.starts_with("usage: tarnwick-cli read")) << r.out;
    EXPECT_EQ(r.err, "");
  }
  const Ran r = RunCli(dir.Path(), {"--version"});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(r.out.starts_with("tarnwick-cli ") && r.out.ends_with("\n") && r.out.size() > 16) << r.out;
  EXPECT_EQ(r.err, "");
}

TEST(CliBadInputPort, APortAnotherProgramHoldsIsRefusedWithWhy) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--trace"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/good", "model=QM-31D\nname=Kiosk\n");
  const int held = open(sim.Port().c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/good"});
  close(held);
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find(sim.Port() + " is in use by"), std::string::npos) << r.err;
  sim.Stop();
  EXPECT_EQ(sim.Received(), "");
}

}  // namespace
}  // namespace tw::test
