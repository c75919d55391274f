// The model catalogue: which models frame their replies bare.
#include <gtest/gtest.h>

#include "protocol/catalogue.h"

namespace {

TEST(Catalogue, OnlyTheExactBareModelNamesFrameBare) {
  using tw::link::Dialect;
  struct Case {
    const char* model;
    Dialect dialect;
  };
  for (const Case c : {Case{"QM-32D", Dialect::Bare}, Case{"QM-32", Dialect::Bare}, Case{"QM-31", Dialect::Crlf},
                       Case{"QM-32DX", Dialect::Crlf}, Case{"QM-32 ", Dialect::Crlf}, Case{"qm-32", Dialect::Crlf},
                       Case{"", Dialect::Crlf}}) {
    SCOPED_TRACE(c.model);
    EXPECT_EQ(tw::protocol::DialectOf(c.model), c.dialect);
  }
}

}  // namespace
