#include "station_commands.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <sstream>
#include <vector>

#include <tq61850c/sim.h>

namespace {

using Words = std::vector<std::string>;

char* Text(const std::string& s) { return const_cast<char*>(s.c_str()); }

std::string Hex(const byte* data, size_t len) {
  std::string out;
  char b[4];
  for (size_t i = 0; i < len; ++i) {
    std::snprintf(b, sizeof b, "%02x", data[i]);
    out += b;
  }
  return out;
}

std::string Format(CVelkorServer& server, const CVelkorServer::Object* o, const byte* data, size_t len) {
  if (!o) return Hex(data, len);
  char out[64];
  switch (ClassOf(o->binding.kind)) {
    case ValueClass::Bool: return data[0] ? "true" : "false";
    case ValueClass::Int: {
      int32_t v = 0;
      std::memcpy(&v, data, 4);
      return std::to_string(v);
    }
    case ValueClass::Float: {
      float v = 0;
      std::memcpy(&v, data, 4);
      std::snprintf(out, sizeof out, "%.7g", v);
      return out;
    }
    case ValueClass::Quality: {
      uint16_t v = 0;
      std::memcpy(&v, data, 2);
      std::snprintf(out, sizeof out, "0x%04x", v);
      return out;
    }
    case ValueClass::Time: {
      UTCTIME t{};
      std::memcpy(&t, data, sizeof t);
      SYSTEMTIME st{};
      server.UtcToSystemTime(&t, &st);
      std::snprintf(out, sizeof out, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", st.wYear, st.wMonth, st.wDay, st.wHour,
                    st.wMinute, st.wSecond, st.wMilliseconds);
      return out;
    }
    case ValueClass::Text:
      return std::string(reinterpret_cast<const char*>(data), strnlen(reinterpret_cast<const char*>(data), len));
  }
  return Hex(data, len);
}

std::string Error(int code) { return std::string("error ") + TqErrText(code); }

// The object's size, or a negative stack error.
int SizeOf(const std::string& ld, const std::string& ref) {
  byte fc = 0;
  int len = 0;
  return GetDataPtr(Text(ld), Text(ref), &fc, &len) ? len : GetTqErr();
}

// Encodes `value` as model type `type` into `out`; false when it does not convert.
bool Encode(const std::string& type, const std::string& value, std::vector<byte>* out) {
  const int id = GetTypeId(Text(type));
  STYPECTRL* ctrl = id >= 0 ? GetTypeCtrl(id) : nullptr;
  if (!ctrl) return false;
  SVAL v{};
  v.basicType = ctrl->basicType;
  size_t used = value.size();  // numbers must use the whole text
  try {
    switch (ctrl->basicType) {
      case TQBT_BOOLEAN:
        if (value != "true" && value != "false" && value != "1" && value != "0") return false;
        v.i = value == "true" || value == "1";
        break;
      case TQBT_FLOAT32:
      case TQBT_FLOAT64: v.f = std::stod(value, &used); break;
      case TQBT_VISSTRING:
      case TQBT_OCTETSTRING:
        v.len = static_cast<int>(std::min(value.size(), sizeof v.s));
        std::memcpy(v.s, value.data(), v.len);
        break;
      default: v.i = std::stoll(value, &used, 0); break;
    }
  } catch (const std::exception&) {
    return false;
  }
  if (used != value.size()) return false;
  out->assign(ctrl->size, 0);
  return SetVal(id, &v, 1, out->data(), ctrl->size) >= 0;
}

std::string Rest(const std::string& line, size_t words) {
  std::istringstream in(line);
  std::string w;
  for (size_t i = 0; i < words; ++i) in >> w;
  std::string rest;
  std::getline(in >> std::ws, rest);
  return rest;
}

int Group(const std::string& text) {
  try {
    const int n = std::stoi(text);
    return n >= 1 && n <= 255 ? n : -1;
  } catch (const std::exception&) {
    return -1;
  }
}

std::string Result(int r) { return r < 0 ? Error(r) : r ? "ok" : "refused"; }

// The reports the stack dropped, once what was published before the request went out.
uint64_t DroppedReports(CVelkorServer& server) {
  if (server.IsOpen()) server.SendReports();
  return TqSimDroppedReports();
}

std::string Reports(CVelkorServer& server) {
  server.SendReports();
  std::vector<TqSimReport> reports = TqSimTakeReports();
  std::string out = std::to_string(reports.size());
  for (const TqSimReport& r : reports)
    out += "\n" + r.ld + " " + r.ref + " " + Format(server, server.Find(r.ld, r.ref), r.data.data(), r.data.size());
  return out;
}

}  // namespace

std::string RunStationCommand(const std::string& line, CVelkorServer& server, uint64_t dropped) {
  std::istringstream in(line);
  Words w;
  for (std::string s; in >> s;) w.push_back(s);
  const std::string verb = w.empty() ? "" : w[0];
  if (!server.IsOpen() && verb != "dropped") return "error server not running";
  if (verb == "read" && w.size() == 3) {
    const int size = SizeOf(w[1], w[2]);
    if (size < 0) return Error(size);
    std::vector<byte> buf(size);
    const int r = TqSimRead(w[1].c_str(), w[2].c_str(), buf.data(), size);
    return r < 0 ? Error(r) : Format(server, server.Find(w[1], w[2]), buf.data(), buf.size());
  }
  if ((verb == "write" || verb == "operate") && w.size() >= 5) {
    std::vector<byte> value;
    if (!Encode(w[3], Rest(line, 4), &value)) return "error value does not convert to " + w[3];
    if (verb == "write") {
      const int r = TqSimWrite(w[1].c_str(), w[2].c_str(), value.data(), static_cast<int>(value.size()));
      return r < 0 ? Error(r) : "ok";
    }
    SYKOPER oper{};
    oper.orCat = 3;  // remote control
    std::strcpy(oper.orIdent, "station");
    NADDCAUSE cause = ADDCAUSE_UNKNOWN;
    const int r = TqSimOperate(w[1].c_str(), w[2].c_str(), value.data(), static_cast<int>(value.size()), oper, &cause);
    return r < 0 ? Error(r) : r ? "ok" : "refused " + std::to_string(cause);
  }
  if ((verb == "sgselect" || verb == "sgedit" || verb == "sgconfirm") && w.size() == 3 && Group(w[2]) > 0) {
    const byte sg = static_cast<byte>(Group(w[2]));
    return Result(verb == "sgselect" ? TqSimSgSelectActive(w[1].c_str(), sg)
                  : verb == "sgedit" ? TqSimSgSelectEdit(w[1].c_str(), sg)
                                     : TqSimSgConfirmEdit(w[1].c_str(), sg));
  }
  if (verb == "sgget" && w.size() == 4 && Group(w[3]) > 0) {
    float v = 0;
    const int r =
        TqSimSgGetData(w[1].c_str(), w[2].c_str(), static_cast<byte>(Group(w[3])), reinterpret_cast<byte*>(&v), 4);
    return r <= 0 ? Result(r) : Format(server, server.Find(w[1], w[2]), reinterpret_cast<byte*>(&v), 4);
  }
  if (verb == "sgset" && w.size() == 5 && Group(w[3]) > 0) {
    std::vector<byte> value;
    if (!Encode("FLOAT32", w[4], &value)) return "error value does not convert to FLOAT32";
    return Result(TqSimSgSetData(w[1].c_str(), w[2].c_str(), static_cast<byte>(Group(w[3])), value.data(), 4));
  }
  if (verb == "reports" && w.size() == 1) return Reports(server);
  if (verb == "dropped" && w.size() == 1) return std::to_string(dropped) + " " + std::to_string(DroppedReports(server));
  return "error usage: read|write|operate|sgselect|sgedit|sgconfirm|sgget|sgset|reports|dropped";
}
