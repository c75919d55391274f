// tarnwick-cli's write --verify against bare-dialect modules that answer
// unlike the simulator's default: at once, or late and in pieces.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "app_fixture.h"
#include "process_kit.h"

namespace tw::test {
namespace {

struct Behaviour {
  const char* name;
  std::vector<std::string> simOptions;
};

void PrintTo(const Behaviour& b, std::ostream* os) { *os << b.name; }

class CliBareModule : public testing::TestWithParam<Behaviour> {};

// Every field written is read back, the first after the restart included:
// an answer under four bytes (a reset acknowledged with "OK") or one cut at
// a fixed instant would stand in front of the next answer and hide it.
TEST_P(CliBareModule, WriteVerifyReadsEveryFieldBack) {
  TempDir dir;
  std::vector<std::string> args = {"--model", "QM-32D", "--trace", "--state", dir.Path() + "/m.state"};
  args.insert(args.end(), GetParam().simOptions.begin(), GetParam().simOptions.end());
  Sim sim(dir.Path(), "port", args);
  ASSERT_TRUE(sim.Started());
  std::ofstream(dir.Path() + "/p") << "model=QM-32D\nname=Kiosk32\npin=2468\nled=off\n";
  const Ran write = RunCli(dir.Path(), {"write", "--port", sim.Port(), "--profile", dir.Path() + "/p", "--verify"});
  EXPECT_EQ(write.status, 0) << write.out << write.err;
  EXPECT_NE(write.out.find("  ok\n"), std::string::npos) << write.out;
  sim.Stop();
  EXPECT_EQ(StateValue(dir.Path() + "/m.state", "name"), "Kiosk32");
  // The reset was heard and answered, and the name asked after it.
  const std::string heard = sim.Received();
  const std::size_t reset = heard.find("AT+RESET");
  ASSERT_NE(reset, std::string::npos) << heard;
  EXPECT_NE(heard.find("AT+NAME?", reset), std::string::npos) << heard;
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliBareModule,
    testing::Values(Behaviour{"AfterAPause", {}},
                    // "OK" to the reset at once, every query answered the moment it is whole.
                    Behaviour{"AtOnce", {"--at-once"}},
                    // The name's answer in five pieces, the last two past the 110 ms mark.
                    Behaviour{"InPieces30MsApart", {"--chunk", "3", "--gap", "30"}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tw::test
