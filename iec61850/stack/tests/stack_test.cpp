#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <ce/debug.h>
#include <tq61850c/sim.h>
#include <tq61850c/tq61850c.h>

#include "temp_folder.h"

namespace {

char* T(const char* s) { return const_cast<char*>(s); }

int CreateServer(const char* model = TQ_TEST_MODEL, const char* ied = "KX420") {
  return Tq61850Create(1, T(model), T(ied), T("S1"), 102);
}

// Writes `text` as model.txt in a folder of the running test, below a temporary folder that
// goes with the process.
std::string WriteModel(const std::string& text) {
  static const TempFolder folder("tq61850c-");
  const std::filesystem::path dir =
      std::filesystem::path(folder.Path()) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
  std::filesystem::create_directories(dir);
  std::string path = (dir / "model.txt").string();
  std::ofstream(path) << text;
  return path;
}

class Stack : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(CreateServer(), 1); }
  void TearDown() override { Tq61850Close(); }
};

class ClientStack : public Stack {
 protected:
  void SetUp() override { ASSERT_EQ(Tq61850Create(0, nullptr, nullptr, T("S1"), 102), 1); }
};

// Collects the debug output while it lives.
struct DebugCapture {
  std::string m_Text;
  DebugCapture() {
    ce::SetDebugSink([this](std::string_view text) { m_Text += text; });
  }
  ~DebugCapture() { ce::SetDebugSink(nullptr); }
};

template <typename V>
std::vector<byte> Bytes(V v) {
  std::vector<byte> b(sizeof v);
  std::memcpy(b.data(), &v, sizeof v);
  return b;
}

TEST(StackCreate, RefusesBadArgumentsAndModels) {
  struct Case {
    const char* what;
    int mode;
    std::string model;  // file contents; "-" no file
    const char* ied;
    const char* ap;
    int port;
    int expected;
    const char* said;  // part of the debug line
  };
  DebugCapture output;
  const std::string good = "ied KX420\nld PQM 4 1\n";
  const Case cases[] = {
      {"mode 2", 2, good, "KX420", "S1", 102, TQERR_ARG, "mode must be 0"},
      {"port 0", 1, good, "KX420", "S1", 0, TQERR_ARG, "bad access point or port"},
      {"port 65536", 1, good, "KX420", "S1", 65536, TQERR_ARG, "bad access point or port"},
      {"null access point", 1, good, "KX420", nullptr, 102, TQERR_ARG, "bad access point"},
      {"server without IED name", 1, good, nullptr, "S1", 102, TQERR_ARG, "needs a model file and an IED name"},
      {"missing file", 1, "-", "KX420", "S1", 102, TQERR_MODEL, "cannot open model file"},
      {"other IED", 1, good, "OTHER", "S1", 102, TQERR_MODEL, "model is of IED KX420, not OTHER"},
      {"no ied line", 1, "ld PQM 0 0\n", "KX420", "S1", 102, TQERR_MODEL, "no ied line"},
      {"unknown line", 1, good + "bogus x\n", "KX420", "S1", 102, TQERR_MODEL, "model.txt:3: unknown line kind: bogus"},
      {"active group beyond count", 1, "ied KX420\nld PQM 2 3\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:2: ld needs"},
      {"group count not a number", 1, "ied KX420\nld PQM x 1\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:2: ld needs"},
      {"object of unknown device", 1, good + "obj XX A.B.c ST INT32\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:3: obj of an unknown logical device: XX"},
      {"unknown constraint", 1, good + "obj PQM A.B.c QQ INT32\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:3: unknown functional constraint: QQ"},
      {"unknown type", 1, good + "obj PQM A.B.c ST INT128\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:3: unknown type: INT128"},
      {"object twice", 1, good + "obj PQM A.B.c ST INT32\nobj PQM A.B.c MX INT32\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:4: object defined twice"},
      {"address twice", 1, good + "obj PQM A.B.c ST INT32 a\nobj PQM A.B.d ST INT32 a\n", "KX420", "S1", 102,
       TQERR_MODEL, "model.txt:4: address used twice: a"},
      {"enum ordinal not a number", 1, good + "enum Beh one on\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:3: enum needs"},
      {"device twice", 1, good + "ld PQM 0 0\n", "KX420", "S1", 102, TQERR_MODEL,
       "model.txt:3: logical device defined twice: PQM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = c.model == "-" ? "/nonexistent/model.txt" : WriteModel(c.model);
    EXPECT_EQ(Tq61850Create(c.mode, T(path.c_str()), T(c.ied), T(c.ap), c.port), c.expected);
    EXPECT_EQ(GetTqErr(), c.expected);
    EXPECT_NE(output.m_Text.find(c.said), std::string::npos) << output.m_Text;
    output.m_Text.clear();
    // A failed creation leaves no stack: the good model is accepted afterwards.
    EXPECT_EQ(GetDataPtr(T("PQM"), T("MMXU1.Hz.mag.f"), nullptr, nullptr), nullptr);
  }
  ASSERT_EQ(CreateServer(), 1);
  EXPECT_EQ(GetTqErr(), TQERR_OK);
  EXPECT_EQ(CreateServer(), TQERR_STATE) << "second creation";
  Tq61850Close();
}

TEST_F(ClientStack, HasNoDataModel) {
  EXPECT_EQ(GetDataPtr(T("PQM"), T("MMXU1.Hz.mag.f"), nullptr, nullptr), nullptr);
  EXPECT_EQ(GetTqErr(), TQERR_STATE);
  EXPECT_GT(GetTypeId(T("FLOAT32")), 0) << "types are there in both modes";
}

TEST_F(ClientStack, CreateTypeIdChecksSpecifications) {
  struct Case {
    const char* what;
    STYPESPEC typeSpec;
    int expected;  // > 0: a new id
  } cases[] = {
      {"string of 20", {"Str20", TQBT_VISSTRING, 20}, 1},
      {"fixed type ignores size", {"MyFloat", TQBT_FLOAT32, 999}, 1},
      {"duplicate", {"FLOAT32", TQBT_FLOAT32, 4}, TQERR_DUPLICATE},
      {"null name", {nullptr, TQBT_INT8, 1}, TQERR_ARG},
      {"empty name", {"", TQBT_INT8, 1}, TQERR_ARG},
      {"unknown basic type", {"X", 99, 4}, TQERR_ARG},
      {"string of 0", {"S0", TQBT_VISSTRING, 0}, TQERR_ARG},
      {"string of 256", {"S256", TQBT_OCTETSTRING, 256}, TQERR_ARG},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.what);
    int id = CreateTypeId(&c.typeSpec);
    if (c.expected > 0) {
      ASSERT_GT(id, 0);
      STYPECTRL* t = GetTypeCtrl(id);
      ASSERT_NE(t, nullptr);
      EXPECT_STREQ(t->name, c.typeSpec.name);
      EXPECT_EQ(GetTypeId(T(c.typeSpec.name)), id);
    } else {
      EXPECT_EQ(id, c.expected);
    }
  }
  EXPECT_EQ(GetTypeCtrl(GetTypeId(T("MyFloat")))->size, 4);
  EXPECT_EQ(GetTypeCtrl(12345), nullptr);
  EXPECT_EQ(GetTypeId(T("NoSuchType")), TQERR_NOOBJ);
}

TEST_F(ClientStack, ValuesRoundTripAndOutOfRangeIsRefused) {
  struct Case {
    const char* type;
    int64_t i;
    double f;
    bool fits;
  } cases[] = {
      {"BOOLEAN", 1, 0, true},       {"BOOLEAN", 2, 0, false},        {"INT8", -128, 0, true},
      {"INT8", 128, 0, false},       {"INT16U", 65535, 0, true},      {"INT16U", -1, 0, false},
      {"INT32", INT32_MIN, 0, true}, {"INT32U", 1LL << 32, 0, false}, {"INT64", INT64_MIN, 0, true},
      {"Enum", 5, 0, true},          {"Quality", 0x4000, 0, true},    {"FLOAT32", 0, 49.5, true},
      {"FLOAT64", 0, -1e300, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.i));
    int id = GetTypeId(T(c.type));
    ASSERT_GT(id, 0);
    SVAL in[2]{};
    for (auto& v : in) {
      v.basicType = GetTypeCtrl(id)->basicType;
      v.i = c.i;
      v.f = c.f;
    }
    byte data[16] = {};
    int size = GetTypeCtrl(id)->size;
    int written = SetVal(id, in, 2, data, sizeof data);
    if (!c.fits) {
      EXPECT_EQ(written, TQERR_TYPE);
      continue;
    }
    ASSERT_EQ(written, 2 * size);
    SVAL out[3]{};
    int count = 3;
    EXPECT_EQ(GetVal(data, written, id, &count, out), 2 * size);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(out[1].i, c.i);
    EXPECT_EQ(out[1].f, c.f);
  }
  // Strings: text up to the type's size, NUL-padded; longer is refused.
  int id = GetTypeId(T("VisString32"));
  SVAL s{};
  s.basicType = TQBT_VISSTRING;
  s.len = 5;
  std::memcpy(s.s, "hello", 5);
  byte data[32];
  std::memset(data, 0xFF, sizeof data);
  ASSERT_EQ(SetVal(id, &s, 1, data, sizeof data), 32);
  EXPECT_EQ(data[5], 0);
  SVAL back{};
  int count = 1;
  ASSERT_EQ(GetVal(data, 32, id, &count, &back), 32);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(back.s), back.len), "hello");
  s.len = 33;
  EXPECT_EQ(SetVal(id, &s, 1, data, sizeof data), TQERR_TYPE);
  // Argument faults.
  SVAL f{};
  f.basicType = TQBT_INT8;
  EXPECT_EQ(SetVal(id, &f, 1, data, sizeof data), TQERR_TYPE) << "value of another basic type";
  EXPECT_EQ(SetVal(GetTypeId(T("INT32")), &f, 9, data, sizeof data), TQERR_ARG) << "too small";
  EXPECT_EQ(SetVal(999, &f, 1, data, sizeof data), TQERR_NOOBJ);
  EXPECT_EQ(GetVal(nullptr, 4, id, &count, &back), TQERR_ARG);
}

TEST(StackTime, ConversionsMatchCalendarAndRoundTripMilliseconds) {
  struct Case {
    SYSTEMTIME st;
    uint32_t secs;
    uint32_t fraction;
  } cases[] = {
      {{1970, 1, 4, 1, 0, 0, 0, 0}, 0, 0},
      {{2020, 1, 3, 1, 0, 0, 0, 500}, 1577836800, 0x800000},
      {{2026, 12, 4, 17, 6, 30, 15, 250}, 1797489015, 0x400000},
      {{2106, 2, 0, 7, 6, 28, 15, 0}, UINT32_MAX, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.secs);
    UTCTIME u{};
    SYSTEMTIME st = c.st;
    SystemTimeToUtc(nullptr, &st, &u);
    EXPECT_EQ(u.secondSinceEpoch, c.secs);
    EXPECT_EQ(u.fractionOfSecond, c.fraction);
    SYSTEMTIME back{};
    UtcToSystemTime(nullptr, &u, &back);
    EXPECT_EQ(std::memcmp(&back, &c.st, sizeof back), 0);
  }
  for (uint16_t ms = 0; ms < 1000; ++ms) {
    SYSTEMTIME st{2024, 2, 4, 29, 23, 59, 59, ms}, back{};
    UTCTIME u{};
    SystemTimeToUtc(nullptr, &st, &u);
    UtcToSystemTime(nullptr, &u, &back);
    ASSERT_EQ(back.wMilliseconds, ms);
  }
  // Time quality follows the synchronised flag.
  SetTimeSynced(1);
  DTTIME dt;
  dt.m_FileTime = 116444736000000000ULL + 5;  // 1970-01-01 plus 500 ns
  UTCTIME u{};
  FtTimeToUtc(nullptr, &dt, &u);
  EXPECT_EQ(u.timeQuality, 0x0A);
  EXPECT_EQ(u.fractionOfSecond, 8u);
  SetTimeSynced(0);
  FtTimeToUtc(nullptr, &dt, &u);
  EXPECT_EQ(u.timeQuality, 0x2A);
  DTTIME again;
  UtcToFtTime(nullptr, &u, &again);
  EXPECT_EQ(again.m_FileTime, dt.m_FileTime);
  // Not representable: before 1970, past 2106, fraction of 24 bits exceeded, null pointers.
  SYSTEMTIME early{1969, 12, 3, 31, 23, 59, 59, 0};
  SystemTimeToUtc(nullptr, &early, &u);
  EXPECT_EQ(GetTqErr(), TQERR_ARG);
  EXPECT_EQ(u.secondSinceEpoch, 0u);
  SYSTEMTIME late{2106, 2, 0, 7, 6, 28, 16, 0};
  SystemTimeToUtc(nullptr, &late, &u);
  EXPECT_EQ(u.secondSinceEpoch, 0u);
  UTCTIME bad{0, 0x1000000, 0};
  SYSTEMTIME out{};
  UtcToSystemTime(nullptr, &bad, &out);
  EXPECT_EQ(out.wYear, 0);
  UtcToSystemTime(nullptr, nullptr, &out);
  UtcToFtTime(nullptr, &bad, nullptr);
  EXPECT_EQ(GetTqErr(), TQERR_ARG);
}

TEST_F(Stack, ModelLookups) {
  byte fc = 0;
  int len = 0;
  byte* p = GetDataPtr(T("PQM"), T("LPHD1.PhyNam.vendor"), &fc, &len);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(fc, TQFC_DC);
  EXPECT_EQ(len, 64);
  char* addr = nullptr;
  EXPECT_EQ(GetDataAddr(T("PQM"), T("LPHD1.PhyNam.vendor"), &addr), 2);
  EXPECT_STREQ(addr, "Vendor");
  EXPECT_EQ(GetAddrIndex(T("Vendor")), 2);
  EXPECT_EQ(GetAddrIndex(T("Pos")), 3);
  EXPECT_EQ(GetEnumOrd(T("Beh"), T("off")), 5);
  EXPECT_STREQ(GetExtCfg(T("Net"), T("Mask")), "255.255.255.0");
  EXPECT_STREQ(GetExtCfg(T("Report"), T("Name")), "rcb one");

  struct Miss {
    const char* what;
    int result;
    int expected;
  } misses[] = {
      {"unknown object", GetDataAddr(T("PQM"), T("MMXU1.Nope"), &addr), TQERR_NOOBJ},
      {"unknown device", GetDataAddr(T("XXX"), T("MMXU1.Hz.mag.f"), &addr), TQERR_NOOBJ},
      {"object without address", GetDataAddr(T("PQM"), T("LLN0.NamPlt.swRev"), &addr), TQERR_NOOBJ},
      {"null device", GetDataAddr(nullptr, T("MMXU1.Hz.mag.f"), &addr), TQERR_ARG},
      {"null output", GetDataAddr(T("PQM"), T("MMXU1.Hz.mag.f"), nullptr), TQERR_ARG},
      {"unknown address", GetAddrIndex(T("Nope")), TQERR_NOOBJ},
      {"null address", GetAddrIndex(nullptr), TQERR_ARG},
      {"unknown label", GetEnumOrd(T("Beh"), T("maybe")), TQERR_NOOBJ},
      {"unknown enumeration", GetEnumOrd(T("Mod"), T("on")), TQERR_NOOBJ},
      {"null value text", GetDataVal(T("PQM"), T("MMXU1.Hz.mag.f"), nullptr), TQERR_ARG},
  };
  for (const auto& m : misses) EXPECT_EQ(m.result, m.expected) << m.what;
  EXPECT_EQ(GetDataPtr(T("PQM"), nullptr, &fc, &len), nullptr);
  EXPECT_EQ(GetExtCfg(T("Net"), T("Gateway")), nullptr);
}

TEST_F(Stack, NotifyQueuesReportsUntilLoopAndUpdateDoesNot) {
  auto hz = Bytes(49.98f);
  EXPECT_EQ(NotifyDataChgByName(T("PQM"), T("MMXU1.Hz.mag.f"), TQTRG_DCHG, hz.data(), 4), 1);
  auto beh = Bytes(int32_t{2});
  EXPECT_EQ(NotifyDataChgByAddr(T("Beh"), TQTRG_DCHG | TQTRG_QCHG, beh.data(), 4), 1);
  auto pos = Bytes(int32_t{1});
  EXPECT_EQ(NotifyDataChgByAddrIndex(3, TQTRG_DUPD, pos.data(), 4), 1);
  auto hz2 = Bytes(50.01f);
  EXPECT_EQ(UpdateDataByAddrIndex(0, hz2.data(), 4), 1);
  EXPECT_TRUE(TqSimTakeReports().empty()) << "reports leave in the loop";
  Tq61850Loop();
  auto reports = TqSimTakeReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[0].ref, "MMXU1.Hz.mag.f");
  EXPECT_EQ(reports[0].data, hz) << "report carries the value of its change";
  EXPECT_EQ(reports[1].trgOps, TQTRG_DCHG | TQTRG_QCHG);
  EXPECT_EQ(reports[2].ld, "CTRL");
  char* text = nullptr;
  EXPECT_EQ(GetDataVal(T("PQM"), T("MMXU1.Hz.mag.f"), &text), 5);
  EXPECT_STREQ(text, "50.01");
  // Shorter strings are padded; the image is the new value.
  EXPECT_EQ(UpdateDataByName(T("PQM"), T("LPHD1.PhyNam.vendor"), (byte*)"KX", 2), 1);
  EXPECT_EQ(GetDataVal(T("PQM"), T("LPHD1.PhyNam.vendor"), &text), 2);
  EXPECT_STREQ(text, "KX");

  struct Bad {
    const char* what;
    int result;
    int expected;
  } bad[] = {
      {"length of another type", NotifyDataChgByName(T("PQM"), T("MMXU1.Hz.mag.f"), TQTRG_DCHG, hz.data(), 8),
       TQERR_TYPE},
      {"null data", UpdateDataByAddr(T("Hz"), nullptr, 4), TQERR_TYPE},
      {"no trigger", NotifyDataChgByAddr(T("Hz"), 0, hz.data(), 4), TQERR_ARG},
      {"unknown trigger bit", NotifyDataChgByAddr(T("Hz"), 0x80, hz.data(), 4), TQERR_ARG},
      {"address index past the end", UpdateDataByAddrIndex(4, hz.data(), 4), TQERR_NOOBJ},
      {"negative address index", NotifyDataChgByAddrIndex(-1, TQTRG_DCHG, hz.data(), 4), TQERR_NOOBJ},
      {"string too long", UpdateDataByAddr(T("Vendor"), std::vector<byte>(65).data(), 65), TQERR_TYPE},
  };
  for (const auto& b : bad) EXPECT_EQ(b.result, b.expected) << b.what;
  Tq61850Loop();
  EXPECT_TRUE(TqSimTakeReports().empty()) << "refused changes report nothing";
  EXPECT_EQ(GetDataVal(T("PQM"), T("MMXU1.Hz.mag.f"), &text), 5) << "refused changes keep the value";
}

// Reports no client takes stay bounded: the newest kTqSimMaxReports are kept, the older ones
// dropped and counted until the stack is created again.
TEST_F(Stack, SentReportsKeepTheNewestAndCountTheDropped) {
  const int total = static_cast<int>(kTqSimMaxReports) + 300;
  for (int loop = 0; loop < 2; ++loop) {
    for (int i = loop * total / 2; i < (loop + 1) * total / 2; ++i)
      ASSERT_EQ(NotifyDataChgByAddr(T("Hz"), TQTRG_DCHG, Bytes(float(i)).data(), 4), 1);
    Tq61850Loop();
  }
  EXPECT_EQ(TqSimDroppedReports(), 300u);
  const auto reports = TqSimTakeReports();
  ASSERT_EQ(reports.size(), kTqSimMaxReports);
  EXPECT_EQ(reports.front().data, Bytes(300.0f));
  EXPECT_EQ(reports.back().data, Bytes(float(total - 1)));
  ASSERT_EQ(NotifyDataChgByAddr(T("Hz"), TQTRG_DCHG, Bytes(1.0f).data(), 4), 1);
  Tq61850Loop();
  EXPECT_EQ(TqSimTakeReports().size(), 1u);
  EXPECT_EQ(TqSimDroppedReports(), 300u) << "taken reports are not dropped ones";
  Tq61850Close();
  ASSERT_EQ(CreateServer(), 1);
  EXPECT_EQ(TqSimDroppedReports(), 0u);
}

TEST_F(Stack, DefaultReadAndWriteCheckEverything) {
  byte fc;
  int len;
  byte* image = GetDataPtr(T("PQM"), T("LPHD1.PhyNam.vendor"), &fc, &len);
  int type = GetTypeId(T("VisString64"));
  byte buf[80] = "KX Instruments";
  EXPECT_EQ(TqSimWrite("PQM", "LPHD1.PhyNam.vendor", buf, 14), 14);
  byte back[80] = {};
  EXPECT_EQ(TqSimRead("PQM", "LPHD1.PhyNam.vendor", back, sizeof back), 64);
  EXPECT_STREQ(reinterpret_cast<char*>(back), "KX Instruments");

  byte* st = GetDataPtr(T("PQM"), T("MMXU1.Beh.stVal"), nullptr, nullptr);
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"read unknown object", TqSimRead("PQM", "MMXU1.Nope", back, 64), TQERR_NOOBJ},
      {"read null buffer", TqSimRead("PQM", "MMXU1.Beh.stVal", nullptr, 4), TQERR_ARG},
      {"read small buffer", TqSimRead("PQM", "LPHD1.PhyNam.vendor", back, 10), TQERR_ARG},
      {"write status value", TqSimWrite("PQM", "MMXU1.Beh.stVal", buf, 4), TQERR_ACCESS},
      {"write wrong length", TqSimWrite("PQM", "LPHD1.PhyNam.vendor", buf, 65), TQERR_TYPE},
      {"default read with foreign image", ReadDefProc(T("PQM"), T("LPHD1.PhyNam.vendor"), back, st, fc, 64, type),
       TQERR_TYPE},
      {"default read with wrong constraint",
       ReadDefProc(T("PQM"), T("LPHD1.PhyNam.vendor"), back, image, TQFC_ST, 64, type), TQERR_TYPE},
      {"default write with wrong type", WriteDefProc(T("PQM"), T("LPHD1.PhyNam.vendor"), buf, image, fc, 14, type + 1),
       TQERR_TYPE},
      {"default write with null names", WriteDefProc(nullptr, nullptr, buf, image, fc, 14, type), TQERR_ARG},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
  EXPECT_STREQ(reinterpret_cast<char*>(image), "KX Instruments") << "refused writes change nothing";
}

TEST_F(Stack, RequestsWithoutCallbacksAreRefusedAndBadRequestsRejected) {
  byte on = 1;
  SYKOPER oper{};
  NADDCAUSE cause = ADDCAUSE_UNKNOWN;
  EXPECT_EQ(TqSimOperate("CTRL", "CSWI1.Pos", &on, 1, oper, &cause), 0);
  EXPECT_EQ(cause, ADDCAUSE_NOT_SUPPORTED);
  byte num = 0, act = 0;
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"select without callback", TqSimSelect("CTRL", "CSWI1.Pos"), 0},
      {"setting-group init without callback", TqSimSgInit("PQM", &num, &act), 0},
      {"enable without callback", TqSimEnable(TQSIM_GOOSE, "PQM", "gcb01", 1), 0},
      {"operate unknown control", TqSimOperate("CTRL", "CSWI2.Pos", &on, 1, oper, &cause), TQERR_NOOBJ},
      {"operate with wrong value size", TqSimOperate("CTRL", "CSWI1.Pos", &on, 4, oper, &cause), TQERR_TYPE},
      {"operate without cause", TqSimOperate("CTRL", "CSWI1.Pos", &on, 1, oper, nullptr), TQERR_ARG},
      {"group 0", TqSimSgSelectActive("PQM", 0), TQERR_ARG},
      {"group past the count", TqSimSgSelectEdit("PQM", 5), TQERR_ARG},
      {"device without groups", TqSimSgConfirmEdit("CTRL", 1), TQERR_NOOBJ},
      {"group data of a non-setting", TqSimSgGetData("PQM", "MMXU1.Hz.mag.f", 1, &num, 4), TQERR_TYPE},
      {"group data of wrong size", TqSimSgSetData("PQM", "PTOV1.StrVal.setMag.f", 1, &num, 1), TQERR_TYPE},
      {"enable of unknown device", TqSimEnable(TQSIM_MSV, "XXX", "msv", 1), TQERR_NOOBJ},
      {"enable value 2", TqSimEnable(TQSIM_USV, "PQM", "usv", 2), TQERR_ARG},
      {"active group set by the server", SetSgActNo(T("PQM"), 4), 1},
      {"active group past the count", SetSgActNo(T("PQM"), 5), TQERR_ARG},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(StackState, CallsWithoutStackFailCleanly) {
  byte data[4] = {};
  char* text = nullptr;
  EXPECT_EQ(NotifyDataChgByName(T("PQM"), T("MMXU1.Hz.mag.f"), TQTRG_DCHG, data, 4), TQERR_STATE);
  EXPECT_EQ(GetDataVal(T("PQM"), T("MMXU1.Hz.mag.f"), &text), TQERR_STATE);
  EXPECT_EQ(text, nullptr);
  EXPECT_EQ(TqSimRead("PQM", "MMXU1.Hz.mag.f", data, 4), TQERR_STATE);
  EXPECT_EQ(SetSgActNo(T("PQM"), 1), TQERR_STATE);
  ReplyYk(T("CTRL"), T("CSWI1.Pos"), 1, ADDCAUSE_UNKNOWN);
  EXPECT_EQ(GetTqErr(), TQERR_STATE);
  Tq61850Loop();
  EXPECT_EQ(GetTqErr(), TQERR_STATE);
  SetSntpSvrIP(T("192.168.1.300"));
  EXPECT_EQ(GetTqErr(), TQERR_ARG);
  SetSntpSvrIP(nullptr);
  EXPECT_EQ(GetTqErr(), TQERR_ARG);
  STYPESPEC typeSpec{"Early", TQBT_INT8, 1};
  EXPECT_EQ(CreateTypeId(&typeSpec), TQERR_STATE);
  EXPECT_EQ(GetTypeId(T("INT8")), TQERR_NOOBJ) << "no types without a stack";
  Tq61850Close();  // closing twice is harmless
}

}  // namespace
