// Dispatch of request texts and the device reply, as text and as datagram bytes.
#include <optional>

#include "command_table.h"
#include "datagram_text.h"
#include "discovery_fixture.h"
#include "discovery_service.h"

namespace {

const char kReply[] =
    "respone=are you pqdevice?;IpCount=1;ipaddress0=192.168.1.10;mask0=255.255.255.0;"
    "gateway0=192.168.1.1;Model=KX420;Name=PQ-1;";

class DeviceReplyTest : public DiscoveryFixture {
 protected:
  void SetUp() override {
    DiscoveryFixture::SetUp();
    WriteDisconfig({{"Name", "PQ-1"}, {"Model", "KX420"}});
    m_Service.Create();
  }
  DiscoveryService m_Service;
};

TEST_F(DeviceReplyTest, RequestTexts) {
  struct Case {
    const char* request;
    bool answered;
  };
  const Case kCases[] = {
      {"are you pqdevice?", true},
      {"hello are you pqdevice? bye", true},
      {"are you pqdevice?are you pqdevice?", true},
      {"_INTERNAL_EVENT_END are you pqdevice?", true},
      {"中文are you pqdevice?", true},
      {"Are you pqdevice?", false},
      {"ARE YOU PQDEVICE?", false},
      {"are you pqdevice", false},
      {"are  you pqdevice?", false},
      {"", false},
      {"_INTERNAL_EVENT_END", false},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    std::u16string reply = u"untouched";
    int result = m_Service.Dispatch(ce::ToUtf16(c.request), &reply);
    EXPECT_EQ(result != 0, c.answered);
    EXPECT_EQ(ce::ToUtf8(reply), c.answered ? kReply : "untouched");
  }
}

TEST_F(DeviceReplyTest, NoReplyWithoutCommandProcessorOrQualifyingAdapter) {
  std::u16string reply;
  DiscoveryService bare;
  EXPECT_EQ(bare.Dispatch(kDeviceCommand, &reply), 0);
  FixedAdapters() = {{"0.0.0.0", "0.0.0.0", "0.0.0.0"}, {"192.168.3.3", "255.255.255.0", kExcludedGateway}};
  EXPECT_EQ(m_Service.Dispatch(kDeviceCommand, &reply), 0);
}

TEST_F(DeviceReplyTest, WithoutPairsTheReplyEndsWithTwoSemicolons) {
  std::error_code ec;
  std::filesystem::remove(m_Dir + "disconfig.ini", ec);
  std::u16string reply;
  ASSERT_EQ(BuildDeviceReply(&reply), 1);
  EXPECT_EQ(ce::ToUtf8(reply),
            "respone=are you pqdevice?;IpCount=1;ipaddress0=192.168.1.10;mask0=255.255.255.0;"
            "gateway0=192.168.1.1;;");
}

TEST_F(DeviceReplyTest, ReplyLongerThanItsBufferIsRefused) {
  const std::u16string list = u"IpCount=1;ipaddress0=1.2.3.4;mask0=255.0.0.0;gateway0=1.0.0.1";
  const size_t fixed =
      std::u16string_view(u"respone=are you pqdevice?;;;").size() + list.size() + std::u16string_view(u"k=").size();
  std::u16string reply;
  DiscoveryConfig config{{u"k", std::u16string(kTextUnits - fixed, u'v')}};
  ASSERT_EQ(FormatDeviceReply(list, config, &reply), 1);
  EXPECT_EQ(reply.size(), kTextUnits);
  config[u"k"] += u'v';
  reply = u"untouched";
  EXPECT_EQ(FormatDeviceReply(list, config, &reply), 0);
  EXPECT_EQ(reply, u"untouched");
  EXPECT_NE(m_Debug.find("reply of 1024 units"), std::string::npos) << m_Debug;
}

// Handlers of a table of our own: each says how it was called.
std::string g_Called;
int OnRequest(std::u16string_view request, std::u16string* reply) {
  g_Called = "request " + ce::ToUtf8(request);
  *reply = u"r";
  return 1;
}
int OnPosition(size_t position) {
  g_Called = "position " + std::to_string(position);
  return 7;
}
int OnReply(std::u16string* reply) {
  g_Called = "reply";
  *reply = u"r";
  return 1;
}

TEST(CommandDispatchTest, HandlerKindsAndTableOrder) {
  const DiscoveryCommand kTable[] = {
      {u"zero", 0, OnRequest, nullptr, nullptr}, {u"one", 1, nullptr, OnPosition, nullptr},
      {u"two", 2, nullptr, nullptr, OnReply},    {u"three", 3, OnRequest, nullptr, nullptr},
      {u"four", 4, nullptr, nullptr, nullptr},   {u"dup", 2, nullptr, nullptr, OnReply},
      {u"dup", 0, OnRequest, nullptr, nullptr},  {kTableEnd, 0, OnRequest, nullptr, nullptr},
      {u"after", 2, nullptr, nullptr, OnReply},
  };
  struct Case {
    const char* request;
    int result;
    const char* called;
    const char* reply;
  };
  const Case kCases[] = {
      {"xzero", 1, "request xzero", "r"},
      {"abcone", 7, "position 3", "-"},
      {"two", 1, "reply", "r"},
      {"a three", 1, "request a three", "r"},
      {"four", 1, "", "response Error"},
      {"dup", 1, "reply", "r"},
      {"one two", 7, "position 0", "-"},
      {"after", 0, "", "-"},
      {"nothing", 0, "", "-"},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.request);
    g_Called.clear();
    std::u16string reply = u"-";
    EXPECT_EQ(DiscoveryCommandDispatch(kTable, ce::ToUtf16(c.request), &reply), c.result);
    EXPECT_EQ(g_Called, c.called);
    EXPECT_EQ(ce::ToUtf8(reply), c.reply);
  }
  // Without an end row the search simply runs out.
  std::u16string reply;
  EXPECT_EQ(DiscoveryCommandDispatch(std::span(kTable, 3), u"after", &reply), 0);
}

TEST(DatagramTextTest, RequestBytes) {
  struct Case {
    const char* what;
    std::string bytes;
    std::optional<std::string> text;  // none: dropped
  };
  std::string gbkChinese;
  ASSERT_TRUE(ce::Utf8ToGbk("设备", &gbkChinese));
  const Case kCases[] = {
      {"plain", "are you pqdevice?", "are you pqdevice?"},
      {"up to the first zero", std::string("abc\0def", 7), "abc"},
      {"empty", "", ""},
      {"GBK text", gbkChinese + "x", "设备x"},
      {"1023 bytes fit", std::string(1023, 'a'), std::string(1023, 'a')},
      {"1024 bytes without zero do not", std::string(1024, 'a'), std::nullopt},
      {"1024 bytes with a zero do", std::string(1000, 'a') + std::string(24, '\0'), std::string(1000, 'a')},
      {"invalid GBK", "\xFF\xFE are you pqdevice?", std::nullopt},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::u16string text = u"untouched";
    EXPECT_EQ(DecodeRequest(c.bytes.data(), c.bytes.size(), &text), c.text.has_value());
    EXPECT_EQ(ce::ToUtf8(text), c.text.value_or("untouched"));
  }
}

TEST(DatagramTextTest, ReplyBytesFitTheSendBuffer) {
  struct Case {
    const char* what;
    std::u16string text;
    size_t bytes;  // 0: refused
  };
  const Case kCases[] = {
      {"ASCII", u"respone=x;", 10},
      {"1023 bytes", std::u16string(1023, u'a'), 1023},
      {"1024 bytes", std::u16string(1024, u'a'), 0},
      {"Chinese two bytes each, 1022", std::u16string(511, u'\u8BBE'), 1022},
      {"Chinese two bytes each, 1024", std::u16string(512, u'\u8BBE'), 0},
      {"no GBK form", u"\U0001F600", 0},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    std::string bytes = "untouched";
    EXPECT_EQ(EncodeReply(c.text, &bytes), c.bytes != 0);
    EXPECT_EQ(bytes.size(), c.bytes ? c.bytes : 9u);
  }
  std::string bytes;
  ASSERT_TRUE(EncodeReply(u"k=设备", &bytes));
  EXPECT_EQ(bytes, "k=\xC9\xE8\xB1\xB8");
}

}  // namespace
