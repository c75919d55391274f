// The words the window says about a read-all or write-all: its progress and
// its result, in both languages, naming settings as the window's captions
// name them.
#pragma once

#include <string>

#include "app/captions.h"
#include "protocol/sequence_outcome.h"

namespace tw::app {

class TForm1;

// Both languages at once (GBK), as ShowStatus and Conclude take them.
struct Wording {
  std::string english;
  std::string chinese;
};

// "Reading 7/22" while step 7 of 22 runs.
Wording ProgressOf(const protocol::SequenceOutcome& outcome);
// What came of the run, for the status line and the log's closing line.
// `baud` is the rate the port was opened at.
Wording ResultOf(const protocol::SequenceOutcome& outcome, const TForm1& form, int baud);

}  // namespace tw::app
