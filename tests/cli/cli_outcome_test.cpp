// What a script sees of a write that does not go as planned, with the real
// tarnwick-cli against real simulators: a module that refuses, a module of
// another model, a field never read back, the same port under two names.
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app_fixture.h"
#include "platform/uucp_lock.h"
#include "process_kit.h"

namespace tw::test {
namespace {

using Strings = std::vector<std::string>;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// ---- a module that refuses --------------------------------------------------

class CliRefusal : public testing::TestWithParam<std::string> {};

TEST_P(CliRefusal, FailsThePortAndNamesTheRefusedFields) {
  TempDir dir;
  const std::string model = GetParam();
  Sim sim(dir.Path(), "port", {"--model", model, "--refuse"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=" + model + "\nname=Changed\npin=1357\nled=on\n");

  const Ran table = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p"});
  EXPECT_EQ(table.status, 1) << table.out << table.err;
  EXPECT_TRUE(Holds(table.out, " refused  name pin led\n")) << table.out;
  EXPECT_TRUE(Holds(table.out, sim.Port() + ": refused by the module: name pin led\n")) << table.out;

  const Ran json = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(json.status, 1) << json.out << json.err;
  EXPECT_TRUE(Holds(json.out, "\"result\":\"refused\"")) << json.out;
  EXPECT_TRUE(Holds(json.out, "\"refused\":[\"name\",\"pin\",\"led\"]")) << json.out;
  EXPECT_TRUE(Holds(json.out, "\"written\":[]")) << "nothing was taken: " << json.out;
}

// The models a refusal was first seen on: both dialects.
INSTANTIATE_TEST_SUITE_P(Cli, CliRefusal, testing::Values("QM-31D", "QM-32D", "VX-15"), [](const auto& info) {
  std::string name = info.param;
  std::erase(name, '-');
  return name;
});

// One refused field among accepted ones: the module keeps names to 32 bytes.
TEST(CliRefusalOfOne, OnlyTheRefusedFieldIsListed) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "RZT-70", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=RZT-70\nname=" + std::string(40, 'n') + "\npin=1357\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"written\":[\"pin\"],\"refused\":[\"name\"]")) << r.out;
  sim.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "pin"), "1357");
}

// ---- a module of another model ---------------------------------------------

struct MismatchCase {
  std::string module, profile;
  // The models the module's answers fit, as the summary names them: QM-31D
  // and RZT-70 answer the same questions.
  std::string answersAs = module;
};

void PrintTo(const MismatchCase& c, std::ostream* os) { *os << c.profile << " to " << c.module; }

class CliModelMismatch : public testing::TestWithParam<MismatchCase> {};

TEST_P(CliModelMismatch, SendsNothingButTheQuestionsAndNamesBothModels) {
  const MismatchCase& c = GetParam();
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", c.module, "--trace", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=" + c.profile + "\nname=Wrong\nled=off\n");

  const Ran table = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p"});
  EXPECT_EQ(table.status, 1) << table.out << table.err;
  EXPECT_TRUE(Holds(table.out, " mismatch")) << table.out;
  EXPECT_TRUE(Holds(table.out, "the module is a " + c.answersAs + ", the profile is for " + c.profile)) << table.out;

  const Ran json = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(json.status, 1);
  EXPECT_TRUE(
      Holds(json.out, "\"model\":\"" + c.profile + "\",\"module\":\"" + c.answersAs + "\",\"result\":\"mismatch\""))
      << json.out;
  EXPECT_TRUE(Holds(json.out, "\"written\":[]")) << json.out;

  sim.Stop();
  // Only questions went out: no setting, no restart.
  const std::string received = sim.Received();
  EXPECT_FALSE(Holds(received, "AT+NAME=") || Holds(received, "AT+NAMEWrong") || Holds(received, "AT+LED")) << received;
  EXPECT_FALSE(Holds(received, "AT+RESET")) << received;
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "name"), c.module);
}

INSTANTIATE_TEST_SUITE_P(Cli, CliModelMismatch,
                         testing::Values(MismatchCase{"QM-31D", "VX-60", "QM-31D or RZT-70"},  // the case first seen
                                         MismatchCase{"QM-32D", "QM-31"},                      // another dialect
                                         MismatchCase{"QM-32", "QM-32D"},                      // the same dialect
                                         MismatchCase{"RZT-70", "VX-60", "QM-31D or RZT-70"}),
                         [](const auto& info) {
                           std::string name = info.param.profile + "To" + info.param.module;
                           std::erase(name, '-');
                           return name;
                         });

// ---- answers that fit two models -------------------------------------------

struct AlikeCase {
  std::string profile, module;
  Strings simArgs;
};

void PrintTo(const AlikeCase& c, std::ostream* os) { *os << c.profile << " to " << c.module; }

class CliAlikeModels : public testing::TestWithParam<AlikeCase> {};

// QM-31D and RZT-70 answer every question alike: a profile for either is
// written to either, and the summary names both.
TEST_P(CliAlikeModels, AProfileForEitherIsWritten) {
  const AlikeCase& c = GetParam();
  TempDir dir;
  Strings args = {"--model", c.module, "--state", dir.Path() + "/m.state"};
  args.insert(args.end(), c.simArgs.begin(), c.simArgs.end());
  Sim sim(dir.Path(), "port", args);
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=" + c.profile + "\nname=Either\npin=2580\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"model\":\"" + c.profile + "\",\"module\":\"QM-31D or RZT-70\",\"result\":\"ok\""))
      << r.out;
  EXPECT_TRUE(Holds(r.out, "\"written\":[\"name\",\"pin\"]")) << r.out;
  sim.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "name"), "Either");
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "pin"), "2580");
}

INSTANTIATE_TEST_SUITE_P(Cli, CliAlikeModels,
                         testing::Values(AlikeCase{"QM-31D", "QM-31D", {}},
                                         // the module first seen taken for an RZT-70
                                         AlikeCase{"QM-31D", "QM-31D", {"--frames"}}, AlikeCase{"RZT-70", "QM-31D", {}},
                                         AlikeCase{"QM-31D", "RZT-70", {}}),
                         [](const auto& info) {
                           std::string name = info.param.profile + "To" + info.param.module +
                                              (info.param.simArgs.empty() ? "" : "TakingFrames");
                           std::erase(name, '-');
                           return name;
                         });

// What only the other of the two has is the module's to refuse: a refusal
// fails the port, and the rest is written.
TEST(CliAlikeModels, ASettingOnlyTheOtherHasIsRefusedByTheModule) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=RZT-70\nname=Kiosk\nrole=hid_slave\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"module\":\"QM-31D or RZT-70\",\"result\":\"refused\"")) << r.out;
  EXPECT_TRUE(Holds(r.out, "\"written\":[\"name\"],\"refused\":[\"role\"]")) << r.out;
  sim.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "name"), "Kiosk");
}

// read asks what the module is first, as write does.
TEST(CliReadModel, AModuleCertainlyOfAnotherModelIsNotReadAndOneTheAnswersFitIs) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "RZT-70"});
  ASSERT_TRUE(sim.Started());
  const Ran other = RunCli(dir.Path(), {"read", "--port", sim.Port(), "--model", "VX-60", "-o", dir.Path() + "/vx60"});
  EXPECT_EQ(other.status, 1) << other.out << other.err;
  EXPECT_TRUE(Holds(other.out, " mismatch")) << other.out;
  EXPECT_TRUE(Holds(other.out, "the module is a QM-31D or RZT-70, not a VX-60; nothing was read")) << other.out;
  EXPECT_FALSE(std::filesystem::exists(dir.Path() + "/vx60"));

  const Ran alike = RunCli(dir.Path(), {"read", "--port", sim.Port(), "--model", "QM-31D", "--json"});
  EXPECT_EQ(alike.status, 0) << alike.out << alike.err;
  EXPECT_TRUE(Holds(alike.out, "\"model\":\"QM-31D\",\"module\":\"QM-31D or RZT-70\",\"result\":\"ok\"")) << alike.out;
  EXPECT_TRUE(Holds(alike.out, "model=QM-31D\\u000a")) << alike.out;
}

TEST(CliModelMismatch, ForceWritesWithoutAskingWhatTheModuleIs) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "RZT-70", "--trace", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-31D\nname=Forced\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--force", "--json"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"module\":null,\"result\":\"ok\"")) << r.out;
  sim.Stop();
  EXPECT_TRUE(sim.Received().starts_with("AT+NAME=Forced\r\n")) << sim.Received();
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "name"), "Forced");
}

TEST(CliModelMismatch, NoModuleAnsweringAtTheRateIsAFailureWithNothingSet) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--baud", "38400", "--trace"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-31D\nname=Kiosk\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"result\":\"failed\",\"error\":\"no module answered at 9600 Bd")) << r.out;
  sim.Stop();
  EXPECT_FALSE(Holds(sim.Received(), "AT+NAME=")) << sim.Received();
}

// ---- verify: a field never read back ---------------------------------------

class CliVerifyUnanswered : public testing::TestWithParam<std::string> {};

TEST_P(CliVerifyUnanswered, DiffersWithNothingReadBack) {
  TempDir dir;
  const std::string model = GetParam();
  Sim sim(dir.Path(), "port", {"--model", model, "--unanswered", "pin"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=" + model + "\nname=Changed\npin=1357\n");

  const Ran table = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--verify"});
  EXPECT_EQ(table.status, 1) << table.out << table.err;
  EXPECT_TRUE(Holds(table.out, " differs  pin\n")) << table.out;
  EXPECT_TRUE(Holds(table.out, ": pin: wrote 1357, no answer when read back\n")) << table.out;

  const Ran json =
      RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--verify", "--json"});
  EXPECT_EQ(json.status, 1) << json.out << json.err;
  EXPECT_TRUE(Holds(json.out, "\"result\":\"differs\"")) << json.out;
  EXPECT_TRUE(Holds(json.out, "\"differences\":[{\"field\":\"pin\",\"wrote\":\"1357\",\"read\":null}]")) << json.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliVerifyUnanswered, testing::Values("QM-31D", "QM-32D"),
                         [](const auto& info) { return info.param == "QM-31D" ? "Crlf" : "Bare"; });

// A module's answer reaches the terminal without its control characters.
TEST(CliVerifyTerminal, AnAnswerHoldingAnEscapeIsShownEscaped) {
  TempDir dir;
  WriteFile(dir.Path() + "/m.state", "name=Ki\x1b[2Jsk\n");
  Sim sim(dir.Path(), "port", {"--model", "QM-31", "--refuse", "--state", dir.Path() + "/m.state"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-31\nname=Kiosk\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--verify"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, ": name: wrote Kiosk, read back Ki\\x1B[2Jsk\n")) << r.out;
  EXPECT_FALSE(Holds(r.out, "\x1b")) << r.out;
}

// ---- the same port under two names -----------------------------------------

TEST(CliSamePort, TwoNamesOfOneDeviceAreRefusedBeforeAnythingIsSent) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--trace"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-31D\nname=Kiosk\n");
  char target[256] = {};
  ASSERT_GT(readlink(sim.Port().c_str(), target, sizeof target - 1), 0);
  ASSERT_EQ(symlink(sim.Port().c_str(), (dir.Path() + "/alias").c_str()), 0);
  for (const std::string& second : {dir.Path() + "/alias", std::string(target)}) {
    SCOPED_TRACE(second);
    const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--port", second, "--profile", dir.Path() + "/p"});
    EXPECT_EQ(r.status, 2) << r.out << r.err;
    EXPECT_TRUE(Holds(r.err, sim.Port() + " and " + second + " are the same port")) << r.err;
  }
  sim.Stop();
  EXPECT_EQ(sim.Received(), "");
}

// ---- the module is back before the program ends ----------------------------

class CliWriteThenRead : public testing::TestWithParam<std::string> {};

TEST_P(CliWriteThenRead, AReadStartedAtOnceFindsTheModuleAnswering) {
  TempDir dir;
  const std::string model = GetParam();
  Sim sim(dir.Path(), "port", {"--model", model});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=" + model + "\nname=Next\n");
  const Ran write = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p"});
  ASSERT_EQ(write.status, 0) << write.out << write.err;
  const Ran read = RunCli(dir.Path(), {"read", "--port", sim.Port(), "--model", model});
  EXPECT_EQ(read.status, 0) << read.out << read.err;
  EXPECT_TRUE(Holds(read.out, "\nname=Next\n")) << read.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliWriteThenRead, testing::Values("QM-31D", "QM-32D"),
                         [](const auto& info) { return info.param == "QM-31D" ? "Crlf" : "Bare"; });

// The last entry of a write list is a setting, not a restart, on QM-31 (uart)
// and QM-32 (baud): its refusal fails the port like any other.
struct LastEntryCase {
  const char* model;
  const char* profile;
  const char* field;
};

class CliRefusalOfTheLast : public testing::TestWithParam<LastEntryCase> {};

TEST_P(CliRefusalOfTheLast, FailsThePort) {
  const LastEntryCase& c = GetParam();
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", c.model, "--refuse"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", std::string("model=") + c.model + "\n" + c.profile + "\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, std::string("\"refused\":[\"") + c.field + "\"]")) << r.out;
}

INSTANTIATE_TEST_SUITE_P(Cli, CliRefusalOfTheLast,
                         testing::Values(LastEntryCase{"QM-31", "uart=38400,0,0", "uart"},
                                         LastEntryCase{"QM-32", "baud=4", "baud"}),
                         [](const auto& info) { return std::string(info.param.field); });

// Answers to the questions that identify the module, coming late, must not
// pass for the acknowledgement of the first setting and hide its refusal.
TEST(CliRefusalAfterLateAnswers, TheFirstFieldIsReportedRefused) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "VX-15", "--refuse", "--chunk", "4", "--gap", "20"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=VX-15\nname=Late\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 1) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"refused\":[\"name\"]")) << r.out;
}

// A profile naming only its model has nothing to write: nothing is sent, not
// even the restart, and that is no failure.
TEST(CliNothingToWrite, SendsNothing) {
  TempDir dir;
  Sim sim(dir.Path(), "port", {"--model", "QM-31D", "--trace"});
  ASSERT_TRUE(sim.Started());
  WriteFile(dir.Path() + "/p", "model=QM-31D\n");
  const Ran r = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--json"});
  EXPECT_EQ(r.status, 0) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, "\"result\":\"ok\"")) << r.out;
  sim.Stop();
  EXPECT_EQ(sim.Received(), "");
}

// ---- a stop signal ----------------------------------------------------------

struct StopCase {
  int signal;
  const char* name;
};

class CliStop : public testing::TestWithParam<StopCase> {};

TEST_P(CliStop, ClosesThePortsRemovesTheLocksAndSaysWhatDidNotFinish) {
  TempDir dir;
  Sim a(dir.Path(), "a", {"--model", "VX-15"});
  Sim b(dir.Path(), "b", {"--model", "VX-15"});
  ASSERT_TRUE(a.Started() && b.Started());
  WriteFile(dir.Path() + "/p", "model=VX-15\nname=Stop\n");
  const std::string lock = platform::DefaultLockDirectories().front() + "/" + platform::UucpLockName(a.Port());
  Cli cli(dir.Path(), {"write", "--port", a.Port(), "--port", b.Port(), "--profile", dir.Path() + "/p", "--verify",
                       "--jobs", "1"});
  // Once the first port's module is being asked what it is, and its lock is held.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!(Holds(cli.ErrSoFar(), a.Port() + ": identify") && access(lock.c_str(), F_OK) == 0) &&
         std::chrono::steady_clock::now() < end) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(access(lock.c_str(), F_OK), 0) << lock << "\n" << cli.ErrSoFar();
  cli.Signal(GetParam().signal);
  const Ran r = cli.Wait();
  EXPECT_EQ(r.status, 128 + GetParam().signal) << r.out << r.err;
  EXPECT_TRUE(Holds(r.out, a.Port() + "  VX-15  stopped\n")) << r.out;
  EXPECT_TRUE(Holds(r.out, b.Port() + "  VX-15  stopped\n")) << r.out;
  EXPECT_TRUE(Holds(r.out, a.Port() + ": stopped by " + GetParam().name + " before the end\n")) << r.out;
  EXPECT_TRUE(Holds(r.out, b.Port() + ": stopped by " + GetParam().name + " before it began\n")) << r.out;
  EXPECT_NE(access(lock.c_str(), F_OK), 0) << lock;
  // The progress says it once, not "stopped: stopped by ...".
  EXPECT_TRUE(Holds(r.err, a.Port() + ": stopped by " + GetParam().name + " before the end")) << r.err;
  EXPECT_FALSE(Holds(r.err, "stopped: stopped")) << r.err;
  // The port is free for the next program. (A question cut short may still
  // sit in the module's line; detect ends such a line before it asks.)
  const Ran detect = RunCli(dir.Path(), {"detect", "--port", a.Port(), "--baud", "9600"});
  EXPECT_EQ(detect.status, 0) << detect.out << detect.err;
  EXPECT_EQ(detect.out, "baud=9600 model=VX-15 dialect=CRLF\n");
}

// SIGHUP: the terminal closed or the ssh session lost, mid-batch.
INSTANTIATE_TEST_SUITE_P(Cli, CliStop,
                         testing::Values(StopCase{SIGINT, "SIGINT"}, StopCase{SIGTERM, "SIGTERM"}, StopCase{SIGHUP, "SIGHUP"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::test
