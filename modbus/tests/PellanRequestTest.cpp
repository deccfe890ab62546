// Request PDUs to reply PDUs through the function handling, with a fake data source.
#include <gtest/gtest.h>

#include "FakeDataSource.h"
#include "MbDataSourceHolder.h"
#include "MbRequestHandler.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Concat(Bytes head, const Bytes& tail) {
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The reply built in place of `request` (inside a frame-sized buffer).
Bytes Process(const Bytes& request) {
  CMbRequestHandler handler;
  Bytes buffer = request;
  buffer.resize(256);
  uint8_t* reply = nullptr;
  uint16_t length = 0;
  EXPECT_EQ(MbProcessRequest(&handler, buffer.data(), static_cast<uint16_t>(request.size()), &reply, &length), 1);
  EXPECT_EQ(reply, buffer.data());
  return Bytes(reply, reply + length);
}

struct Case {
  const char* name;
  Bytes request;
  Bytes reply;
};

class PellanRequest : public testing::TestWithParam<Case> {
 protected:
  void SetUp() override { CMbDataSourceHolder::Instance().Set(&m_Source); }
  void TearDown() override { CMbDataSourceHolder::Instance().Set(nullptr); }
  FakeDataSource m_Source;
};

TEST_P(PellanRequest, ReplyMatches) { EXPECT_EQ(Process(GetParam().request), GetParam().reply); }

INSTANTIATE_TEST_SUITE_P(
    Normal, PellanRequest,
    testing::Values(Case{"AllCoils", {0x01, 0x00, 0x00, 0x01, 0x94}, Concat({0x01, 51}, CoilBytes(0, 404))},
                    Case{"LastCoil", {0x01, 0x01, 0x93, 0x00, 0x01}, Concat({0x01, 1}, CoilBytes(403, 1))},
                    Case{"NineCoils", {0x01, 0x00, 0x05, 0x00, 0x09}, Concat({0x01, 2}, CoilBytes(5, 9))},
                    Case{"FirstValue", {0x04, 0x20, 0x00, 0x00, 0x02}, Concat({0x04, 4}, ValueBytes(0, 1))},
                    Case{"LastValue", {0x04, 0x29, 0xDE, 0x00, 0x02}, Concat({0x04, 4}, ValueBytes(1263, 1))},
                    Case{"MostValues", {0x04, 0x20, 0x10, 0x00, 0x3E}, Concat({0x04, 124}, ValueBytes(8, 31))},
                    Case{"SoeCount", {0x02, 0xFF, 0xFF, 0x00, 0x10}, {0x02, 2, 0x00, 50}},
                    Case{"SoeRecord5", {0x02, 0x05, 0x01, 0x00, 0x58}, Concat({0x02, 11}, SoeBytes(5))},
                    Case{"SoeRecord49", {0x02, 0x31, 0x01, 0x00, 0x58}, Concat({0x02, 11}, SoeBytes(49))}),
    [](const auto& test) { return std::string(test.param.name); });

INSTANTIATE_TEST_SUITE_P(
    Exceptions, PellanRequest,
    testing::Values(
        // 1: function codes that are not served
        Case{"Fc3", {0x03, 0x20, 0x00, 0x00, 0x02}, {0x83, 1}}, Case{"Fc5", {0x05, 0x00, 0x00, 0xFF, 0x00}, {0x85, 1}},
        Case{"Fc6", {0x06, 0x00, 0x00, 0x00, 0x01}, {0x86, 1}}, Case{"Fc15", {0x0F, 0x00, 0x00, 0x00, 0x01}, {0x8F, 1}},
        Case{"Fc16", {0x10, 0x20, 0x00, 0x00, 0x02, 0x04, 0, 0, 0, 0}, {0x90, 1}}, Case{"Fc0", {0x00}, {0x80, 1}},
        // 2: addresses out of the map
        Case{"CoilsPastEnd", {0x01, 0x00, 0x01, 0x01, 0x94}, {0x81, 2}},
        Case{"CoilPastEnd", {0x01, 0x01, 0x94, 0x00, 0x01}, {0x81, 2}},
        Case{"ValueOddAddress", {0x04, 0x20, 0x01, 0x00, 0x02}, {0x84, 2}},
        Case{"ValueBelowMap", {0x04, 0x1F, 0xFE, 0x00, 0x02}, {0x84, 2}},
        Case{"ValuePastEnd", {0x04, 0x29, 0xE0, 0x00, 0x02}, {0x84, 2}},
        Case{"ValuesCrossEnd", {0x04, 0x29, 0xDC, 0x00, 0x06}, {0x84, 2}},
        Case{"SoeRecord50", {0x02, 0x32, 0x01, 0x00, 0x58}, {0x82, 2}},
        Case{"SoeWrongQuantity", {0x02, 0x05, 0x01, 0x00, 0x50}, {0x82, 2}},
        Case{"SoeCountWrongQuantity", {0x02, 0xFF, 0xFF, 0x00, 0x08}, {0x82, 3}},
        // 3: bad quantities and lengths
        Case{"CoilsTooMany", {0x01, 0x00, 0x00, 0x01, 0x95}, {0x81, 3}},
        Case{"CoilsNone", {0x01, 0x00, 0x00, 0x00, 0x00}, {0x81, 3}},
        Case{"ValueOddQuantity", {0x04, 0x20, 0x00, 0x00, 0x03}, {0x84, 3}},
        Case{"ValueOneRegister", {0x04, 0x20, 0x00, 0x00, 0x01}, {0x84, 3}},
        Case{"ValuesTooMany", {0x04, 0x20, 0x00, 0x00, 0x40}, {0x84, 3}},
        Case{"SoeTwoRecords", {0x02, 0x05, 0x02, 0x00, 0xB0}, {0x82, 3}},
        Case{"SoeNoRecord", {0x02, 0x05, 0x00, 0x00, 0x00}, {0x82, 3}},
        Case{"CoilsLong", {0x01, 0x00, 0x00, 0x00, 0x01, 0x00}, {0x81, 3}},
        Case{"SoeLong", {0x02, 0x05, 0x01, 0x00, 0x58, 0x00}, {0x82, 3}},
        Case{"ValueLong", {0x04, 0x20, 0x00, 0x00, 0x02, 0x00}, {0x84, 3}},
        Case{"ValueShort", {0x04, 0x20, 0x00, 0x00}, {0x84, 3}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(PellanRequestWithoutSource, AnswersAsDocumented) {
  CMbDataSourceHolder::Instance().Set(nullptr);
  EXPECT_EQ(Process({0x01, 0x00, 0x00, 0x00, 0x10}), (Bytes{0x01, 2, 0, 0}));
  EXPECT_EQ(Process({0x02, 0xFF, 0xFF, 0x00, 0x10}), (Bytes{0x02, 2, 0xFF, 0xFF}));
  EXPECT_EQ(Process({0x02, 0x00, 0x01, 0x00, 0x58}), (Bytes{0x82, 2}));
  EXPECT_EQ(Process({0x04, 0x20, 0x00, 0x00, 0x04}), (Bytes{0x04, 8, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST(PellanRequestSoe, RecordBeyondTheSourceCountIsAnIllegalAddress) {
  FakeDataSource source;
  source.soeCount = 5;
  CMbDataSourceHolder::Instance().Set(&source);
  EXPECT_EQ(Process({0x02, 0xFF, 0xFF, 0x00, 0x10}), (Bytes{0x02, 2, 0, 5}));
  EXPECT_EQ(Process({0x02, 0x04, 0x01, 0x00, 0x58}), Concat({0x02, 11}, SoeBytes(4)));
  EXPECT_EQ(Process({0x02, 0x05, 0x01, 0x00, 0x58}), (Bytes{0x82, 2}));
  CMbDataSourceHolder::Instance().Set(nullptr);
}

}  // namespace
