#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <tq61850c/sim.h>

#include "TQ61850.h"

namespace {

char* T(const char* s) { return const_cast<char*>(s); }

// Records every callback as "slot:args" and answers with `m_Answer`.
class CRecordingServer : public CTq61850Server {
 public:
  std::vector<std::string> m_Calls;
  int m_Answer = 1;
  CTq61850* Owner() const { return m_Owner; }

  void Note(int slot, const std::string& args) { m_Calls.push_back(std::to_string(slot) + ":" + args); }
  static std::string S(const char* s) { return s ? s : "(null)"; }

  void OnProcAddr(char* ld, char* ref, char* addr) override { Note(1, S(ld) + "/" + S(ref) + "@" + S(addr)); }
  void OnAssociate(char* peer, char* ap, int associated) override {
    Note(2, S(peer) + "," + S(ap) + "," + std::to_string(associated));
  }
  int OnRead(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) override {
    Note(3, S(ld) + "/" + S(ref) + "," + std::to_string(len));
    return CTq61850Server::OnRead(ld, ref, buf, image, fc, len, typeId);
  }
  int OnWrite(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) override {
    Note(4, S(ld) + "/" + S(ref) + "," + std::to_string(len));
    return CTq61850Server::OnWrite(ld, ref, buf, image, fc, len, typeId);
  }
  int OnYkSBO(char* ld, char* ref, byte*) override { return Note(5, S(ld) + "/" + S(ref)), m_Answer; }
  int OnYkSBOw(char* ld, char* ref, byte* v, SYKOPER* o, NADDCAUSE*) override {
    return Note(6, S(ld) + "/" + S(ref) + "," + std::to_string(*v) + "," + o->orIdent), m_Answer;
  }
  int OnYkOper(char* ld, char* ref, byte* v, SYKOPER* o, NADDCAUSE* cause) override {
    *cause = ADDCAUSE_BLOCKED_BY_MODE;
    return Note(7, S(ld) + "/" + S(ref) + "," + std::to_string(*v) + "," + std::to_string(o->ctlNum)), m_Answer;
  }
  int OnYkCancel(char* ld, char* ref, byte*, SYKCANCEL* c, NADDCAUSE*) override {
    return Note(8, S(ld) + "/" + S(ref) + "," + std::to_string(c->ctlNum)), m_Answer;
  }
  int OnSgInit(char* ld, byte* num, byte* act) override {
    *num = 4;
    *act = 2;
    return Note(9, S(ld)), m_Answer;
  }
  int OnSgSetActNo(char* ld, byte sg) override { return Note(10, S(ld) + "," + std::to_string(sg)), m_Answer; }
  int OnSgSetEditNo(char* ld, byte sg) override { return Note(11, S(ld) + "," + std::to_string(sg)), m_Answer; }
  int OnSgCnfEdit(char* ld, byte sg) override { return Note(12, S(ld) + "," + std::to_string(sg)), m_Answer; }
  int OnSgGetData(char* ld, char* ref, byte sg, byte*, int len) override {
    return Note(13, S(ld) + "/" + S(ref) + "," + std::to_string(sg) + "," + std::to_string(len)), m_Answer;
  }
  int OnSgSetData(char* ld, char* ref, byte sg, byte*, int len) override {
    return Note(14, S(ld) + "/" + S(ref) + "," + std::to_string(sg) + "," + std::to_string(len)), m_Answer;
  }
  int OnGoEna(char* ld, char* cb, byte e) override {
    return Note(15, S(ld) + "," + S(cb) + "," + std::to_string(e)), m_Answer;
  }
  int OnMsvEna(char* ld, char* cb, byte e) override {
    return Note(16, S(ld) + "," + S(cb) + "," + std::to_string(e)), m_Answer;
  }
  int OnUsvEna(char* ld, char* cb, byte e) override {
    return Note(17, S(ld) + "," + S(cb) + "," + std::to_string(e)), m_Answer;
  }
};

// Answers operate requests only and replies to them through the stack.
class COperateOnly : public CTq61850Server {
 public:
  int m_Operated = 0;
  int OnYkOper(char* ld, char* ref, byte* ctlVal, SYKOPER*, NADDCAUSE*) override {
    ++m_Operated;
    ReplyYk(ld, ref, 1, ADDCAUSE_UNKNOWN);
    return *ctlVal == 1;
  }
};

class Wrapper : public ::testing::Test {
 protected:
  CTq61850 m_Stack;
  void CreateWith(CTq61850Server* server) {
    ASSERT_EQ(m_Stack.Create(T(TQ_TEST_MODEL), server, nullptr, T("KX420"), T("S1"), 102), 1);
  }
  void TearDown() override { m_Stack.Close(); }
};

// Every kind of client request once; the result of the stack's request call.
struct Request {
  int slot;
  const char* what;
  int (*send)();
  const char* args;  // as CRecordingServer notes them
};

SYKOPER Oper(byte ctlNum) {
  SYKOPER o{};
  std::strcpy(o.orIdent, "station");
  o.ctlNum = ctlNum;
  return o;
}

const Request kRequests[] = {
    {3, "read",
     [] {
       byte b[4];
       return TqSimRead("PQM", "MMXU1.Hz.mag.f", b, 4);
     },
     "PQM/MMXU1.Hz.mag.f,4"},
    {4, "write",
     [] {
       byte b[8] = "KX";
       return TqSimWrite("PQM", "LPHD1.PhyNam.vendor", b, 2);
     },
     "PQM/LPHD1.PhyNam.vendor,2"},
    {5, "select", [] { return TqSimSelect("CTRL", "CSWI1.Pos"); }, "CTRL/CSWI1.Pos"},
    {6, "select with value",
     [] {
       byte v = 1;
       NADDCAUSE c;
       return TqSimSelectWithValue("CTRL", "CSWI1.Pos", &v, 1, Oper(7), &c);
     },
     "CTRL/CSWI1.Pos,1,station"},
    {7, "operate",
     [] {
       byte v = 1;
       NADDCAUSE c;
       return TqSimOperate("CTRL", "CSWI1.Pos", &v, 1, Oper(9), &c);
     },
     "CTRL/CSWI1.Pos,1,9"},
    {8, "cancel",
     [] {
       SYKCANCEL k{};
       k.ctlNum = 3;
       NADDCAUSE c;
       return TqSimCancel("CTRL", "CSWI1.Pos", k, &c);
     },
     "CTRL/CSWI1.Pos,3"},
    {9, "setting-group init",
     [] {
       byte n, a;
       return TqSimSgInit("PQM", &n, &a);
     },
     "PQM"},
    {10, "select active group", [] { return TqSimSgSelectActive("PQM", 2); }, "PQM,2"},
    {11, "select edit group", [] { return TqSimSgSelectEdit("PQM", 3); }, "PQM,3"},
    {12, "confirm edit", [] { return TqSimSgConfirmEdit("PQM", 3); }, "PQM,3"},
    {13, "group data read",
     [] {
       byte b[4];
       return TqSimSgGetData("PQM", "PTOV1.StrVal.setMag.f", 4, b, 4);
     },
     "PQM/PTOV1.StrVal.setMag.f,4,4"},
    {14, "group data write",
     [] {
       byte b[4] = {};
       return TqSimSgSetData("PQM", "PTOV1.StrVal.setMag.f", 1, b, 4);
     },
     "PQM/PTOV1.StrVal.setMag.f,1,4"},
    {15, "GOOSE enable", [] { return TqSimEnable(TQSIM_GOOSE, "PQM", "gcb01", 1); }, "PQM,gcb01,1"},
    {16, "multicast SV enable", [] { return TqSimEnable(TQSIM_MSV, "PQM", "msv01", 0); }, "PQM,msv01,0"},
    {17, "unicast SV enable", [] { return TqSimEnable(TQSIM_USV, "PQM", "usv01", 1); }, "PQM,usv01,1"},
};

TEST_F(Wrapper, EveryCallbackReachesItsSlotWithItsArguments) {
  CRecordingServer server;
  CreateWith(&server);
  EXPECT_EQ(server.Owner(), &m_Stack);
  EXPECT_EQ(server.Create(), 1);
  for (const Request& r : kRequests) {
    SCOPED_TRACE(r.what);
    server.m_Calls.clear();
    int result = r.send();
    ASSERT_EQ(server.m_Calls.size(), 1u);
    EXPECT_EQ(server.m_Calls[0], std::to_string(r.slot) + ":" + r.args);
    if (r.slot > 4) {
      EXPECT_EQ(result, 1) << "the server's answer comes back";
    }
  }
  server.m_Calls.clear();
  TqSimAssociate("10.0.0.9", "S1", 1);
  server.InitProcAddr();
  std::vector<std::string> expected = {"2:10.0.0.9,S1,1", "1:PQM/MMXU1.Hz.mag.f@Hz", "1:PQM/MMXU1.Beh.stVal@Beh",
                                       "1:PQM/LPHD1.PhyNam.vendor@Vendor", "1:CTRL/CSWI1.Pos.stVal@Pos"};
  EXPECT_EQ(server.m_Calls, expected);
  // Results and outputs of the server pass back unchanged.
  server.m_Answer = 0;
  byte v = 1;
  NADDCAUSE cause = ADDCAUSE_UNKNOWN;
  EXPECT_EQ(TqSimOperate("CTRL", "CSWI1.Pos", &v, 1, Oper(1), &cause), 0);
  EXPECT_EQ(cause, ADDCAUSE_BLOCKED_BY_MODE);
  byte num = 0, act = 0;
  TqSimSgInit("PQM", &num, &act);
  EXPECT_EQ(num, 4);
  EXPECT_EQ(act, 2);
}

TEST_F(Wrapper, OverridingOnlyOperateLeavesEveryOtherDefault) {
  COperateOnly server;
  CreateWith(&server);
  server.Create();
  for (const Request& r : kRequests) {
    SCOPED_TRACE(r.what);
    int result = r.send();
    if (r.slot == 3) EXPECT_EQ(result, 4) << "read through the stack's default";
    else if (r.slot == 4) EXPECT_EQ(result, 2) << "write through the stack's default";
    else if (r.slot == 7) EXPECT_EQ(result, 1);
    else EXPECT_EQ(result, 0);
  }
  EXPECT_EQ(server.m_Operated, 1);
  int result = -1;
  NADDCAUSE cause = ADDCAUSE_STEP_LIMIT;
  ASSERT_EQ(TqSimLastReply("CTRL", "CSWI1.Pos", &result, &cause), 1);
  EXPECT_EQ(result, 1);
  EXPECT_EQ(cause, ADDCAUSE_UNKNOWN);
  char* text = nullptr;
  server.GetDataVal(T("PQM"), T("LPHD1.PhyNam.vendor"), &text);
  EXPECT_STREQ(text, "KX") << "the default write reached the data image";
}

TEST_F(Wrapper, CallbacksGoToTheLastServerCreatedAndStopWithIt) {
  CRecordingServer first, second;
  CreateWith(&first);
  first.Create();
  second.Create();
  EXPECT_EQ(TqSimSelect("CTRL", "CSWI1.Pos"), 1);
  EXPECT_TRUE(first.m_Calls.empty());
  EXPECT_EQ(second.m_Calls.size(), 1u);
  EXPECT_EQ(second.Owner(), nullptr) << "only CTq61850::Create sets the owner";

  // A server destroyed while registered receives nothing more: callbacks answer 0.
  auto gone = std::make_unique<CRecordingServer>();
  gone->Create();
  gone.reset();
  for (const Request& r : kRequests) EXPECT_EQ(r.send(), 0) << r.what;
  TqSimAssociate("10.0.0.9", "S1", 0);
  first.InitProcAddr();
  EXPECT_TRUE(first.m_Calls.empty());
  EXPECT_EQ(second.m_Calls.size(), 1u);
}

TEST_F(Wrapper, CallbacksBeforeServerCreateAnswerNothing) {
  CRecordingServer server;
  CreateWith(&server);
  byte v = 1;
  NADDCAUSE cause;
  EXPECT_EQ(TqSimOperate("CTRL", "CSWI1.Pos", &v, 1, Oper(1), &cause), 0);
  EXPECT_EQ(TqSimEnable(TQSIM_GOOSE, "PQM", "gcb01", 1), 0);
  EXPECT_TRUE(server.m_Calls.empty());
}

TEST_F(Wrapper, CreateWithoutServerStartsAClientAndTouchesNoServer) {
  CRecordingServer server;
  ASSERT_EQ(m_Stack.Create(nullptr, nullptr, nullptr, nullptr, T("S1"), 102), 1);
  EXPECT_EQ(server.Owner(), nullptr);
  EXPECT_EQ(server.GetDataPtr(T("PQM"), T("MMXU1.Hz.mag.f"), nullptr, nullptr), nullptr);
  EXPECT_EQ(m_Stack.GetTqErr(), TQERR_STATE) << "a client stack has no data model";
}

TEST_F(Wrapper, StackInitFailuresComeBackFromCreate) {
  CRecordingServer server;
  EXPECT_EQ(m_Stack.Create(T("/nonexistent/model.txt"), &server, nullptr, T("KX420"), T("S1"), 102), TQERR_MODEL);
  EXPECT_EQ(m_Stack.GetTqErr(), TQERR_MODEL);
  EXPECT_EQ(m_Stack.Create(T(TQ_TEST_MODEL), &server, nullptr, T("OTHER"), T("S1"), 102), TQERR_MODEL);
  EXPECT_EQ(m_Stack.Create(T(TQ_TEST_MODEL), &server, nullptr, T("KX420"), T("S1"), -5), TQERR_ARG);
  server.Create();
  byte b[4];
  EXPECT_EQ(TqSimRead("PQM", "MMXU1.Hz.mag.f", b, 4), TQERR_STATE) << "no stack, no request";
  EXPECT_TRUE(server.m_Calls.empty());
}

TEST_F(Wrapper, DefaultCallbacksWithBadArgumentsReturnErrors) {
  CTq61850Server server;
  CreateWith(&server);
  byte fc;
  int len;
  byte* image = server.GetDataPtr(T("PQM"), T("MMXU1.Hz.mag.f"), &fc, &len);
  int type = m_Stack.GetTypeId(T("FLOAT32"));
  byte buf[8];
  struct Case {
    const char* what;
    int result;
    int expected;
  } cases[] = {
      {"read null names", server.OnRead(nullptr, nullptr, buf, image, fc, 4, type), TQERR_ARG},
      {"read unknown object", server.OnRead(T("PQM"), T("MMXU9.Hz"), buf, image, fc, 4, type), TQERR_NOOBJ},
      {"read null buffer", server.OnRead(T("PQM"), T("MMXU1.Hz.mag.f"), nullptr, image, fc, 4, type), TQERR_ARG},
      {"read negative length", server.OnRead(T("PQM"), T("MMXU1.Hz.mag.f"), buf, image, fc, -1, type), TQERR_ARG},
      {"read null image", server.OnRead(T("PQM"), T("MMXU1.Hz.mag.f"), buf, nullptr, fc, 4, type), TQERR_TYPE},
      {"write measured value", server.OnWrite(T("PQM"), T("MMXU1.Hz.mag.f"), buf, image, fc, 4, type), TQERR_ACCESS},
      {"write with wrong type", server.OnWrite(T("PQM"), T("MMXU1.Hz.mag.f"), buf, image, fc, 4, 999), TQERR_TYPE},
      {"operate default", server.OnYkOper(nullptr, nullptr, nullptr, nullptr, nullptr), 0},
      {"group data default", server.OnSgSetData(nullptr, nullptr, 0, nullptr, -1), 0},
      {"notify unknown address", server.NotifyDataChg(T("Nope"), TQTRG_DCHG, buf, 4), TQERR_NOOBJ},
      {"update null address", server.UpdateData(static_cast<char*>(nullptr), buf, 4), TQERR_ARG},
  };
  for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST_F(Wrapper, ServerMembersForwardToTheStack) {
  CTq61850Server server;
  CreateWith(&server);
  server.Create();
  float hz = 50.02f;
  EXPECT_EQ(server.NotifyDataChg(T("PQM"), T("MMXU1.Hz.mag.f"), TQTRG_DCHG, reinterpret_cast<byte*>(&hz), 4), 1);
  int32_t beh = server.GetEnumOrd(T("Beh"), T("blocked"));
  EXPECT_EQ(beh, 2);
  EXPECT_EQ(server.NotifyDataChg(T("Beh"), TQTRG_DCHG, reinterpret_cast<byte*>(&beh), 4), 1);
  EXPECT_EQ(server.NotifyDataChg(server.GetAddrIndex(T("Pos")), TQTRG_QCHG, reinterpret_cast<byte*>(&beh), 4), 1);
  EXPECT_EQ(server.UpdateData(0, reinterpret_cast<byte*>(&hz), 4), 1);
  m_Stack.Loop();
  auto reports = TqSimTakeReports();
  ASSERT_EQ(reports.size(), 3u);
  EXPECT_EQ(reports[2].ref, "CSWI1.Pos.stVal");
  char* addr = nullptr;
  EXPECT_EQ(server.GetDataAddr(T("PQM"), T("MMXU1.Beh.stVal"), &addr), 1);
  EXPECT_STREQ(addr, "Beh");
  EXPECT_EQ(server.SetSgActNo(T("PQM"), 3), 1);
  EXPECT_STREQ(m_Stack.GetExtCfg(T("Net"), T("Mask")), "255.255.255.0");
  m_Stack.SetTimeSynced(1);
  EXPECT_EQ(m_Stack.GetTimeSynced(), 1);
  m_Stack.SetSntpSvrIP(T("not an address"));
  EXPECT_EQ(m_Stack.GetTqErr(), TQERR_ARG);

  // Time conversions through the four members.
  SYSTEMTIME st{2025, 6, 0, 1, 12, 0, 0, 125}, back{};
  UTCTIME utc{};
  server.SystemTimeToUtc(&st, &utc);
  EXPECT_EQ(utc.secondSinceEpoch, 1748779200u);
  EXPECT_EQ(utc.fractionOfSecond, 0x200000u);
  EXPECT_EQ(utc.timeQuality, 0x0A);
  DTTIME dt;
  server.UtcToDtTime(&utc, &dt);
  UTCTIME again{};
  server.DtTimeToUtc(&dt, &again);
  server.UtcToSystemTime(&again, &back);
  EXPECT_EQ(std::memcmp(&st, &back, sizeof st), 0);
  m_Stack.SetTimeSynced(0);

  // Types and values through CTq61850.
  STYPESPEC typeSpec{"Name20", TQBT_VISSTRING, 20};
  int id = m_Stack.CreateTypeId(&typeSpec);
  ASSERT_GT(id, 0);
  EXPECT_EQ(m_Stack.GetTypeCtrl(id)->size, 20);
  SVAL v{};
  v.basicType = TQBT_VISSTRING;
  v.len = 3;
  std::memcpy(v.s, "abc", 3);
  byte data[20];
  EXPECT_EQ(m_Stack.SetVal(id, &v, 1, data, sizeof data), 20);
  SVAL out{};
  int count = 1;
  EXPECT_EQ(m_Stack.GetVal(data, sizeof data, id, &count, &out), 20);
  EXPECT_EQ(out.len, 3);
}

TEST_F(Wrapper, CallbacksFromAnotherThreadWhileServersChange) {
  CRecordingServer first, second;
  CreateWith(&first);
  constexpr int kRounds = 2000;
  first.Create();
  std::atomic<int> accepted{0};
  std::thread client([&] {
    for (int i = 0; i < kRounds; ++i) accepted += TqSimEnable(TQSIM_GOOSE, "PQM", "gcb01", 1);
  });
  for (int i = 0; i < kRounds; ++i) (i % 2 ? first : second).Create();
  client.join();
  EXPECT_EQ(accepted, kRounds);
  EXPECT_EQ(first.m_Calls.size() + second.m_Calls.size(), static_cast<size_t>(kRounds));
}

TEST(WrapperObjects, CopiesKeepTheOwnerAndAssigningTheStackCopiesNothing) {
  CTq61850 stack, other;
  CRecordingServer server;
  ASSERT_EQ(stack.Create(T(TQ_TEST_MODEL), &server, nullptr, T("KX420"), T("S1"), 102), 1);
  CRecordingServer copy(server), assigned;
  assigned = server;
  EXPECT_EQ(copy.Owner(), &stack);
  EXPECT_EQ(assigned.Owner(), &stack);
  EXPECT_EQ(&(other = stack), &other);
  stack.Close();
}

}  // namespace
