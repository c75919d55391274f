// The profile's fields against the catalogue they are worked out from: every
// entry and query has its field, and every value goes into the form and
// comes back out as it was.
#include "cli/fields.h"

#include <gtest/gtest.h>

#include <string>

namespace tw::cli {
namespace {

using protocol::ModelInfo;

bool OnlyFixedPieces(const protocol::WriteEntry& e) {
  if (e.kind != protocol::WriteEntry::Pieces) return false;
  for (const protocol::Piece& p : e.pieces) {
    if (p.kind != protocol::Piece::Fixed) return false;
  }
  return true;
}

TEST(CliFields, EveryWriteEntryButTheRestartSetsAField) {
  for (const ModelInfo& m : protocol::Catalogue()) {
    for (std::size_t i = 0; i < m.writeList.size(); ++i) {
      SCOPED_TRACE(std::string(m.name) + " step " + std::to_string(i + 1));
      EXPECT_EQ(FieldOfEntry(m.writeList[i]) == nullptr, OnlyFixedPieces(m.writeList[i]));
    }
    EXPECT_EQ(WriteListEndsWithReset(m), OnlyFixedPieces(m.writeList.back())) << m.name;
  }
}

TEST(CliFields, EveryReadQueryFillsAField) {
  for (const ModelInfo& m : protocol::Catalogue()) {
    for (const char* query : m.readList) {
      EXPECT_FALSE(FieldsOfQuery(m, query).empty()) << m.name << " " << testing::PrintToString(std::string(query));
    }
  }
}

TEST(CliFields, TheBindQueryFillsAllFiveMultiSppAddresses) {
  const ModelInfo& vx15 = *protocol::FindModel("VX-15");
  std::vector<std::string> keys;
  for (const Field* f : FieldsOfQuery(vx15, "AT+MBIND?\r\n")) keys.emplace_back(f->key);
  EXPECT_EQ(keys, (std::vector<std::string>{"mbind1", "mbind2", "mbind3", "mbind4", "mbind5"}));
}

TEST(CliFields, UartIsOneFieldInCrlfAndBaudAndParityInBare) {
  const ModelFields& crlf = FieldsOf(*protocol::FindModel("QM-31D"));
  const ModelFields& bare = FieldsOf(*protocol::FindModel("QM-32D"));
  EXPECT_TRUE(crlf.Writes(*FindField("uart")));
  EXPECT_FALSE(crlf.Writes(*FindField("baud")));
  EXPECT_TRUE(bare.Writes(*FindField("baud")));
  EXPECT_TRUE(bare.Writes(*FindField("parity")));
  // The bare read-all asks for no parity: it can be written, not verified.
  EXPECT_FALSE(bare.Reads(*FindField("parity")));
  EXPECT_FALSE(bare.Writes(*FindField("uart")));
}

TEST(CliFields, ChoiceNamesComeFromTheButtons) {
  EXPECT_EQ(ChoiceName("RadioButtonSppBleHidSlave"), "spp_ble_hid_slave");
  EXPECT_EQ(ChoiceName("RadioButtonSppMasterMulti"), "spp_master_multi");
  EXPECT_EQ(ChoiceName("RadioButtonLinkModeBindDevice"), "bind_device");
  EXPECT_EQ(LinkModeNames(), (std::vector<std::string>{"bind_device", "any_device", "loopback"}));
}

// One value each field takes on the model, for the trip through the form.
std::vector<std::string> SampleValues(const ModelFields& m, const Field& f) {
  switch (f.kind) {
    case FieldKind::Text:
      switch (f.syntax) {
        case Syntax::Text:
          return {std::string(ValueLimit(*f.control), 'A'), "\xC0\xB6"};  // the longest, and GBK
        case Syntax::Digits:
          return {std::string(ValueLimit(*f.control), '9')};
        case Syntax::Hex:
          return {std::string(ValueLimit(*f.control), 'F')};
        case Syntax::Address:
          return {"FFFF:FF:FFFFFF", "0,1,2"};
        case Syntax::Numbers:
          return {"2,10,30"};
        case Syntax::Uuid:
          return {"FFE0", std::string(32, 'f')};
        case Syntax::BaudCode:
          return {"8"};
        case Syntax::Parity:
          return {"E"};
      }
      return {};
    case FieldKind::Uart:
      return {"115200,1,2"};
    case FieldKind::Role:
      return m.roles;
    case FieldKind::LinkMode:
      return LinkModeNames();
    case FieldKind::Led:
      return {"on", "off"};
  }
  return {};
}

TEST(CliFields, EveryWritableValueGoesIntoTheFormAndComesBackTheSame) {
  app::TForm1 form{app::Environment{}};
  for (const ModelInfo& m : protocol::Catalogue()) {
    const ModelFields& fields = FieldsOf(m);
    for (const Field* f : fields.writable) {
      for (const std::string& value : SampleValues(fields, *f)) {
        SCOPED_TRACE(std::string(m.name) + " " + f->key + "=" + value);
        ASSERT_EQ(CheckValue(fields, *f, value), "");
        ClearInForm(form, *f);
        PutInForm(form, *f, value);
        EXPECT_EQ(ValueInForm(form, *f), value);
      }
    }
  }
}

TEST(CliFields, ClearedChoicesHoldNoValue) {
  app::TForm1 form{app::Environment{}};
  for (const char* key : {"role", "link_mode"}) {
    const Field& f = *FindField(key);
    PutInForm(form, f, key == std::string("role") ? "spp_master" : "loopback");
    ClearInForm(form, f);
    EXPECT_EQ(ValueInForm(form, f), std::nullopt) << key;
  }
}

}  // namespace
}  // namespace tw::cli
