// The simulated module as the link worker meets it: through the port seam,
// with real time passing, from two threads.
#include "simulated/simulated_port.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/comm_thread.h"
#include "scripted_port.h"
#include "simulated/port_by_name.h"

namespace tw::simulated {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using Woke = platform::Port::Woke;

std::unique_ptr<SimulatedPort> Opened(std::string_view model) {
  const sim::ModelDef* played = sim::FindModel(model);
  EXPECT_NE(played, nullptr) << model;
  auto port = std::make_unique<SimulatedPort>(*played);
  EXPECT_TRUE(port->Open(PortName(model)));
  EXPECT_TRUE(port->Configure(9600));
  return port;
}

void Say(platform::Port& port, std::string_view bytes) {
  ASSERT_EQ(port.Write(bytes.data(), int(bytes.size())), int(bytes.size()));
}

std::string TakeWaiting(platform::Port& port) {
  char buffer[512];
  const int n = port.Read(buffer, int(sizeof buffer));
  return std::string(buffer, std::size_t(n));
}

struct Exchange {
  std::string_view model;
  std::string_view query;
  std::string_view answer;
  std::chrono::milliseconds notBefore;  // a bare command ends only after its pause
};

const Exchange kExchanges[] = {
    {"QM-31D", "AT+NAME?\r\n", "+NAME:QM-31D\r\nOK\r\n", 0ms},
    {"VX-60", "AT+VERSION?\r\n", "+VERSION:VX60-V2.2\r\nOK\r\n", 0ms},
    {"QM-32D", "AT+NAME?", "+NAME:QM-32D", 30ms},
    {"QM-32", "AT+PIN?", "+PIN:0386", 30ms},
};

TEST(SimulatedPort, AWaitWakesForTheAnswerToAQueryAndReadTakesIt) {
  for (const Exchange& e : kExchanges) {
    SCOPED_TRACE(std::string(e.model) + " " + std::string(e.query));
    auto port = Opened(e.model);
    EXPECT_EQ(port->BytesWaiting(), 0) << "an answer before any question";
    const auto asked = Clock::now();
    Say(*port, e.query);
    // Far longer than any answer takes: waking at its end would be the
    // time-out, not the answer.
    EXPECT_EQ(port->Wait(true, 10000), Woke::Readable);
    const auto took = Clock::now() - asked;
    EXPECT_GE(took, e.notBefore);
    EXPECT_LT(took, 5s);
    EXPECT_EQ(port->BytesWaiting(), int(e.answer.size()));
    EXPECT_EQ(TakeWaiting(*port), e.answer);
    EXPECT_EQ(port->BytesWaiting(), 0);
    EXPECT_EQ(port->Wait(true, 50), Woke::Timeout) << "the answer came twice";
  }
}

TEST(SimulatedPort, AKickFromAnotherThreadEndsAWaitAndCountsOnceUntilTaken) {
  auto port = Opened("QM-31D");
  const auto start = Clock::now();
  std::thread kicker([&] {
    std::this_thread::sleep_for(50ms);
    port->Kick();
  });
  EXPECT_EQ(port->Wait(true, 20000), Woke::Kick);
  EXPECT_LT(Clock::now() - start, 10s);
  kicker.join();
  EXPECT_EQ(port->Wait(true, 20), Woke::Timeout) << "the kick was not taken";

  port->Kick();
  port->Kick();
  EXPECT_EQ(port->Wait(false, 0), Woke::Kick);
  EXPECT_EQ(port->Wait(false, 0), Woke::Timeout);

  // A parked worker waits with no port to watch, and is woken the same way.
  port->Close();
  std::thread late([&] {
    std::this_thread::sleep_for(50ms);
    port->Kick();
  });
  EXPECT_EQ(port->Wait(false, 20000), Woke::Kick);
  late.join();
}

TEST(SimulatedPort, OpensOnlyUnderItsOwnNameAndOnlyOnce) {
  SimulatedPort port(*sim::FindModel("VX-15"));
  EXPECT_EQ(port.Name(), "Simulated VX-15");
  for (const char* other : {"Simulated QM-31D", "Simulated ", "/dev/ttyUSB0", "VX-15"}) {
    SCOPED_TRACE(other);
    EXPECT_FALSE(port.Open(other));
    EXPECT_EQ(port.LastOpenFailure().cause, platform::OpenFailure::Cause::kVanished);
    EXPECT_FALSE(port.IsOpen());
  }
  EXPECT_FALSE(port.Configure(9600)) << "configured while closed";
  ASSERT_TRUE(port.Open("Simulated VX-15"));
  EXPECT_EQ(port.LastOpenFailure().cause, platform::OpenFailure::Cause::kNone);
  EXPECT_FALSE(port.Open("Simulated VX-15")) << "opened twice";
  EXPECT_TRUE(port.IsOpen());
  EXPECT_EQ(port.Rate(), -1) << "a rate before any was set";
  ASSERT_TRUE(port.Configure(115200));
  EXPECT_EQ(port.Rate(), 115200);
  EXPECT_FALSE(port.Lost());
}

TEST(SimulatedPort, KeepsWhatWasWrittenAcrossCloseAndOpenButNotWhatItSaidMeanwhile) {
  auto port = Opened("QM-31D");
  Say(*port, "AT+NAME=Bench\r\n");
  ASSERT_EQ(port->Wait(true, 10000), Woke::Readable);
  port->Close();
  EXPECT_EQ(port->Write("AT\r\n", 4), 0) << "written to a closed port";
  ASSERT_TRUE(port->Open("Simulated QM-31D"));
  EXPECT_EQ(port->BytesWaiting(), 0) << "the set command's answer outlived the close";
  Say(*port, "AT+NAME?\r\n");
  ASSERT_EQ(port->Wait(true, 10000), Woke::Readable);
  EXPECT_EQ(TakeWaiting(*port), "+NAME:Bench\r\nOK\r\n");
  EXPECT_EQ(port->Values().at("name"), "Bench");
}

TEST(SimulatedPort, TheSimulatedModelsAreTheSimulatorsByName) {
  const std::vector<std::string> models = PlayedModels();
  ASSERT_EQ(models.size(), 7u);
  for (const std::string& m : models) {
    SCOPED_TRACE(m);
    const sim::ModelDef* played = ModelOfPort(PortName(m));
    ASSERT_NE(played, nullptr);
    EXPECT_EQ(played->name, m);
  }
  for (const char* name : {"QM-31D", "Simulated", "Simulated qm-31d", "simulated QM-31D", "Simulated QM-31D "})
    EXPECT_EQ(ModelOfPort(name), nullptr) << name;
}

// The worker on its own thread, the test on the GUI thread's side, with
// the port the window makes: the module's answers come back as replies, in
// both dialects, also after the serial port was open in between.
TEST(SimulatedPort, TheLinkWorkerGetsItsRepliesInBothDialects) {
  const struct {
    std::string_view model;
    link::Dialect dialect;
    std::vector<std::string> queries;
    std::size_t repliesEach;
    std::vector<std::string> replies;
  } cases[] = {
      {"QM-31D", link::Dialect::Crlf, {"AT+NAME?\r\n", "AT+ADDR?\r\n", "AT+VERSION?\r\n"}, 2,
       {"+NAME:QM-31D", "OK", "+ADDR:1234:56:a31d00", "OK", "+VERSION:QM31D-V2.3", "OK"}},
      {"QM-32D", link::Dialect::Bare, {"AT+NAME?", "AT+VERSION"}, 1, {"+NAME:QM-32D", "QM32D-V1.4"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.model));
    test::ScriptedLine line;  // the wired module's port beside it
    std::mutex lock;
    std::condition_variable told;
    bool pending = false;
    link::TCommThread link(
        [&] {
          {
            std::lock_guard<std::mutex> g(lock);
            pending = true;
          }
          told.notify_all();
        },
        std::make_unique<PortByName>(std::make_unique<SimulatedPort>(*sim::FindModel(c.model)),
                                     std::make_unique<test::ScriptedPort>(line)));
    std::vector<std::string> replies;
    auto awaitReplies = [&](std::size_t count) {
      const auto limit = Clock::now() + 20s;
      while (replies.size() < count && Clock::now() < limit) {
        {
          std::unique_lock<std::mutex> lk(lock);
          told.wait_until(lk, limit, [&] { return pending; });
          pending = false;
        }
        link.Deliver([&](const link::Delivery& d) {
          if (d.kind == link::Delivery::Kind::Reply)
            replies.emplace_back(reinterpret_cast<const char*>(d.bytes.data()), std::size_t(d.length));
        });
      }
    };
    auto queue = [&](std::string_view bytes) {
      return link.QueueBytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), int(bytes.size()));
    };
    // Half the queries, the wired port for a while, then the rest: the
    // worker runs on whichever the window last opened.
    const std::size_t half = c.queries.size() / 2;
    ASSERT_TRUE(link.OpenPort(PortName(c.model), 9600, c.dialect));
    for (std::size_t i = 0; i < c.queries.size(); ++i) {
      if (i == half) {
        link.ClosePort();
        ASSERT_TRUE(link.OpenPort("/dev/ttyUSB0", 9600, c.dialect));
        ASSERT_TRUE(queue("AT\r\n"));
        EXPECT_EQ(line.ReceiveWritten(4), "AT\r\n");
        link.ClosePort();
        ASSERT_TRUE(link.OpenPort(PortName(c.model), 9600, c.dialect));
      }
      // One query at a time, as the sequences ask: a bare answer ends only
      // where the line rests.
      ASSERT_TRUE(queue(c.queries[i]));
      awaitReplies(replies.size() + c.repliesEach);
    }
    EXPECT_EQ(replies, c.replies);
    link.ClosePort();
  }
}

}  // namespace
}  // namespace tw::simulated
