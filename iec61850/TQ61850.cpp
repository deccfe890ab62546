// TQ61850: forwarders between the host's classes and the stack library.
#include "TQ61850.h"

#include <atomic>

namespace {

// The server that receives the stack's callbacks; written by CTq61850Server::Create and the
// destructor, read on the stack's thread.
std::atomic<CTq61850Server*> g_Server{nullptr};

// Each callback answers 0 while no server is registered.
template <auto Member, typename... Args>
auto Dispatch(Args... args) {
  CTq61850Server* server = g_Server.load();
  using Result = decltype((server->*Member)(args...));
  if (!server) return Result();
  return (server->*Member)(args...);
}

}  // namespace

// ---- CTq61850 ----

CTq61850::CTq61850() = default;
CTq61850::CTq61850(const CTq61850&) = default;
CTq61850& CTq61850::operator=(const CTq61850&) { return *this; }
CTq61850::~CTq61850() = default;

int CTq61850::Create(char* modelPath, CTq61850Server* server, CTq61850Client*, char* iedName, char* apName, int port) {
  if (server) server->m_Owner = this;
  return Tq61850Create(server ? 1 : 0, modelPath, iedName, apName, port);
}

void CTq61850::Loop() { Tq61850Loop(); }
void CTq61850::Close() { Tq61850Close(); }
int CTq61850::GetTqErr() { return ::GetTqErr(); }
void CTq61850::SetSntpSvrIP(char* ipv4) { ::SetSntpSvrIP(ipv4); }
int CTq61850::GetTimeSynced() { return ::GetTimeSynced(); }
void CTq61850::SetTimeSynced(int synced) { ::SetTimeSynced(synced); }
int CTq61850::GetTypeId(char* name) { return ::GetTypeId(name); }
int CTq61850::CreateTypeId(STYPESPEC* typeSpec) { return ::CreateTypeId(typeSpec); }
STYPECTRL* CTq61850::GetTypeCtrl(int typeId) { return ::GetTypeCtrl(typeId); }
int CTq61850::GetVal(byte* data, int len, int typeId, int* count, SVAL* vals) {
  return ::GetVal(data, len, typeId, count, vals);
}
int CTq61850::SetVal(int typeId, SVAL* vals, int count, byte* data, int len) {
  return ::SetVal(typeId, vals, count, data, len);
}
char* CTq61850::GetExtCfg(char* section, char* key) { return ::GetExtCfg(section, key); }

// ---- CTq61850Server ----

CTq61850Server::CTq61850Server() = default;
CTq61850Server::CTq61850Server(const CTq61850Server&) = default;
CTq61850Server& CTq61850Server::operator=(const CTq61850Server&) = default;

CTq61850Server::~CTq61850Server() {
  CTq61850Server* self = this;
  g_Server.compare_exchange_strong(self, nullptr);
}

int CTq61850Server::Create() {
  g_Server = this;
  ::SetProcAddrFunc(Dispatch<&CTq61850Server::OnProcAddr, char*, char*, char*>);
  ::SetAssociateFunc(Dispatch<&CTq61850Server::OnAssociate, char*, char*, int>);
  ::SetReadFunc(Dispatch<&CTq61850Server::OnRead, char*, char*, byte*, byte*, byte, int, int>);
  ::SetWriteFunc(Dispatch<&CTq61850Server::OnWrite, char*, char*, byte*, byte*, byte, int, int>);
  ::SetYkSBOFunc(Dispatch<&CTq61850Server::OnYkSBO, char*, char*, byte*>);
  ::SetYkSBOwFunc(Dispatch<&CTq61850Server::OnYkSBOw, char*, char*, byte*, SYKOPER*, NADDCAUSE*>);
  ::SetYkOperFunc(Dispatch<&CTq61850Server::OnYkOper, char*, char*, byte*, SYKOPER*, NADDCAUSE*>);
  ::SetYkCancelFunc(Dispatch<&CTq61850Server::OnYkCancel, char*, char*, byte*, SYKCANCEL*, NADDCAUSE*>);
  ::SetSgInitFunc(Dispatch<&CTq61850Server::OnSgInit, char*, byte*, byte*>);
  ::SetSgSetActNoFunc(Dispatch<&CTq61850Server::OnSgSetActNo, char*, byte>);
  ::SetSgSetEditNoFunc(Dispatch<&CTq61850Server::OnSgSetEditNo, char*, byte>);
  ::SetSgCnfEditFunc(Dispatch<&CTq61850Server::OnSgCnfEdit, char*, byte>);
  ::SetSgGetDataFunc(Dispatch<&CTq61850Server::OnSgGetData, char*, char*, byte, byte*, int>);
  ::SetSgSetDataFunc(Dispatch<&CTq61850Server::OnSgSetData, char*, char*, byte, byte*, int>);
  ::SetGoEnaFunc(Dispatch<&CTq61850Server::OnGoEna, char*, char*, byte>);
  ::SetMsvEnaFunc(Dispatch<&CTq61850Server::OnMsvEna, char*, char*, byte>);
  ::SetUsvEnaFunc(Dispatch<&CTq61850Server::OnUsvEna, char*, char*, byte>);
  return 1;
}

void CTq61850Server::Close() {}

void CTq61850Server::OnProcAddr(char*, char*, char*) {}
void CTq61850Server::OnAssociate(char*, char*, int) {}
int CTq61850Server::OnRead(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  return ::ReadDefProc(ld, ref, buf, image, fc, len, typeId);
}
int CTq61850Server::OnWrite(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  return ::WriteDefProc(ld, ref, buf, image, fc, len, typeId);
}
int CTq61850Server::OnYkSBO(char*, char*, byte*) { return 0; }
int CTq61850Server::OnYkSBOw(char*, char*, byte*, SYKOPER*, NADDCAUSE*) { return 0; }
int CTq61850Server::OnYkOper(char*, char*, byte*, SYKOPER*, NADDCAUSE*) { return 0; }
int CTq61850Server::OnYkCancel(char*, char*, byte*, SYKCANCEL*, NADDCAUSE*) { return 0; }
int CTq61850Server::OnSgInit(char*, byte*, byte*) { return 0; }
int CTq61850Server::OnSgSetActNo(char*, byte) { return 0; }
int CTq61850Server::OnSgSetEditNo(char*, byte) { return 0; }
int CTq61850Server::OnSgCnfEdit(char*, byte) { return 0; }
int CTq61850Server::OnSgGetData(char*, char*, byte, byte*, int) { return 0; }
int CTq61850Server::OnSgSetData(char*, char*, byte, byte*, int) { return 0; }
int CTq61850Server::OnGoEna(char*, char*, byte) { return 0; }
int CTq61850Server::OnMsvEna(char*, char*, byte) { return 0; }
int CTq61850Server::OnUsvEna(char*, char*, byte) { return 0; }

void CTq61850Server::InitProcAddr() { ::InitProcAddr(); }
void CTq61850Server::UtcToSystemTime(UTCTIME* utc, SYSTEMTIME* st) { ::UtcToSystemTime(nullptr, utc, st); }
void CTq61850Server::SystemTimeToUtc(SYSTEMTIME* st, UTCTIME* utc) { ::SystemTimeToUtc(nullptr, st, utc); }
void CTq61850Server::UtcToDtTime(UTCTIME* utc, DTTIME* dt) { ::UtcToFtTime(nullptr, utc, dt); }
void CTq61850Server::DtTimeToUtc(DTTIME* dt, UTCTIME* utc) { ::FtTimeToUtc(nullptr, dt, utc); }
byte* CTq61850Server::GetDataPtr(char* ld, char* ref, byte* fc, int* len) { return ::GetDataPtr(ld, ref, fc, len); }
int CTq61850Server::GetDataAddr(char* ld, char* ref, char** addr) { return ::GetDataAddr(ld, ref, addr); }
int CTq61850Server::GetDataVal(char* ld, char* ref, char** text) { return ::GetDataVal(ld, ref, text); }
int CTq61850Server::GetEnumOrd(char* enumType, char* label) { return ::GetEnumOrd(enumType, label); }
int CTq61850Server::GetAddrIndex(char* addr) { return ::GetAddrIndex(addr); }
int CTq61850Server::NotifyDataChg(char* ld, char* ref, byte trgOps, byte* data, int len) {
  return ::NotifyDataChgByName(ld, ref, trgOps, data, len);
}
int CTq61850Server::NotifyDataChg(char* addr, byte trgOps, byte* data, int len) {
  return ::NotifyDataChgByAddr(addr, trgOps, data, len);
}
int CTq61850Server::NotifyDataChg(int addrIndex, byte trgOps, byte* data, int len) {
  return ::NotifyDataChgByAddrIndex(addrIndex, trgOps, data, len);
}
int CTq61850Server::UpdateData(char* ld, char* ref, byte* data, int len) {
  return ::UpdateDataByName(ld, ref, data, len);
}
int CTq61850Server::UpdateData(char* addr, byte* data, int len) { return ::UpdateDataByAddr(addr, data, len); }
int CTq61850Server::UpdateData(int addrIndex, byte* data, int len) {
  return ::UpdateDataByAddrIndex(addrIndex, data, len);
}
void CTq61850Server::ReplyYk(char* ld, char* ref, int result, NADDCAUSE cause) { ::ReplyYk(ld, ref, result, cause); }
int CTq61850Server::SetSgActNo(char* ld, byte sg) { return ::SetSgActNo(ld, sg); }
int CTq61850Server::ReadDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  return ::ReadDefProc(ld, ref, buf, image, fc, len, typeId);
}
int CTq61850Server::WriteDefProc(char* ld, char* ref, byte* buf, byte* image, byte fc, int len, int typeId) {
  return ::WriteDefProc(ld, ref, buf, image, fc, len, typeId);
}
