// Data types and the value codec of data images.
#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "stack.h"

namespace tq {
namespace {

struct Predefined {
  const char* name;
  int basic;
  int size;
};

const Predefined kPredefined[] = {
    {"BOOLEAN", TQBT_BOOLEAN, 1},
    {"INT8", TQBT_INT8, 1},
    {"INT16", TQBT_INT16, 2},
    {"INT32", TQBT_INT32, 4},
    {"INT64", TQBT_INT64, 8},
    {"INT8U", TQBT_INT8U, 1},
    {"INT16U", TQBT_INT16U, 2},
    {"INT32U", TQBT_INT32U, 4},
    {"FLOAT32", TQBT_FLOAT32, 4},
    {"FLOAT64", TQBT_FLOAT64, 8},
    {"Enum", TQBT_ENUM, 4},
    {"Quality", TQBT_QUALITY, 2},
    {"Timestamp", TQBT_TIMESTAMP, sizeof(UTCTIME)},
    {"VisString32", TQBT_VISSTRING, 32},
    {"VisString64", TQBT_VISSTRING, 64},
    {"VisString65", TQBT_VISSTRING, 65},
    {"VisString129", TQBT_VISSTRING, 129},
    {"VisString255", TQBT_VISSTRING, 255},
    {"Octet64", TQBT_OCTETSTRING, 64},
};

// Fixed size of a basic type; 0 for the string types (sized by their type) and unknown codes.
int FixedSize(int basic) {
  for (const auto& p : kPredefined)
    if (p.basic == basic && p.basic != TQBT_VISSTRING && p.basic != TQBT_OCTETSTRING) return p.size;
  return 0;
}

bool IsString(int basic) { return basic == TQBT_VISSTRING || basic == TQBT_OCTETSTRING; }

template <typename T>
T Load(const byte* p) {
  T v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename T>
void Store(byte* p, T v) {
  std::memcpy(p, &v, sizeof v);
}

void Decode(const STYPECTRL& t, const byte* p, SVAL* v) {
  std::memset(v, 0, sizeof *v);
  v->basicType = t.basicType;
  switch (t.basicType) {
    case TQBT_BOOLEAN: v->i = p[0] != 0; break;
    case TQBT_INT8: v->i = Load<int8_t>(p); break;
    case TQBT_INT16: v->i = Load<int16_t>(p); break;
    case TQBT_INT32:
    case TQBT_ENUM: v->i = Load<int32_t>(p); break;
    case TQBT_INT64: v->i = Load<int64_t>(p); break;
    case TQBT_INT8U: v->i = p[0]; break;
    case TQBT_INT16U:
    case TQBT_QUALITY: v->i = Load<uint16_t>(p); break;
    case TQBT_INT32U: v->i = Load<uint32_t>(p); break;
    case TQBT_FLOAT32: v->f = Load<float>(p); break;
    case TQBT_FLOAT64: v->f = Load<double>(p); break;
    case TQBT_TIMESTAMP: v->t = Load<UTCTIME>(p); break;
    default:  // strings
      v->len = t.size;
      if (t.basicType == TQBT_VISSTRING) v->len = static_cast<int>(strnlen(reinterpret_cast<const char*>(p), t.size));
      std::memcpy(v->s, p, v->len);
  }
}

bool InRange(int64_t v, int64_t lo, int64_t hi) { return v >= lo && v <= hi; }

// Checks that the value fits the type; false leaves `p` untouched.
bool Encode(const STYPECTRL& t, const SVAL& v, byte* p) {
  switch (t.basicType) {
    case TQBT_BOOLEAN:
      if (!InRange(v.i, 0, 1)) return false;
      p[0] = static_cast<byte>(v.i);
      return true;
    case TQBT_INT8:
      if (!InRange(v.i, INT8_MIN, INT8_MAX)) return false;
      Store<int8_t>(p, v.i);
      return true;
    case TQBT_INT16:
      if (!InRange(v.i, INT16_MIN, INT16_MAX)) return false;
      Store<int16_t>(p, v.i);
      return true;
    case TQBT_INT32:
    case TQBT_ENUM:
      if (!InRange(v.i, INT32_MIN, INT32_MAX)) return false;
      Store<int32_t>(p, v.i);
      return true;
    case TQBT_INT64: Store<int64_t>(p, v.i); return true;
    case TQBT_INT8U:
      if (!InRange(v.i, 0, UINT8_MAX)) return false;
      p[0] = static_cast<byte>(v.i);
      return true;
    case TQBT_INT16U:
    case TQBT_QUALITY:
      if (!InRange(v.i, 0, UINT16_MAX)) return false;
      Store<uint16_t>(p, v.i);
      return true;
    case TQBT_INT32U:
      if (!InRange(v.i, 0, UINT32_MAX)) return false;
      Store<uint32_t>(p, v.i);
      return true;
    case TQBT_FLOAT32: Store<float>(p, static_cast<float>(v.f)); return true;
    case TQBT_FLOAT64: Store<double>(p, v.f); return true;
    case TQBT_TIMESTAMP:
      if (v.t.fractionOfSecond > 0xFFFFFF) return false;
      Store<UTCTIME>(p, v.t);
      return true;
    default:
      if (v.len < 0 || v.len > t.size || v.len > static_cast<int>(sizeof v.s)) return false;
      std::memset(p, 0, t.size);
      std::memcpy(p, v.s, v.len);
      return true;
  }
}

}  // namespace

void ResetTypes(Stack& s) {
  s.types.clear();
  for (const auto& p : kPredefined) {
    STYPECTRL t{};
    t.id = static_cast<int>(s.types.size()) + 1;
    std::snprintf(t.name, sizeof t.name, "%s", p.name);
    t.basicType = p.basic;
    t.size = p.size;
    s.types.push_back(t);
  }
}

const STYPECTRL* FindType(const Stack& s, int id) {
  if (id < 1 || id > static_cast<int>(s.types.size())) return nullptr;
  return &s.types[id - 1];
}

int FindTypeId(const Stack& s, const std::string& name) {
  for (const auto& t : s.types)
    if (name == t.name) return t.id;
  return TQERR_NOOBJ;
}

std::string FormatValue(const STYPECTRL& type, const std::vector<byte>& image) {
  SVAL v;
  Decode(type, image.data(), &v);
  char buf[64];
  switch (type.basicType) {
    case TQBT_FLOAT32: return std::string(buf, std::to_chars(buf, buf + sizeof buf, static_cast<float>(v.f)).ptr);
    case TQBT_FLOAT64: return std::string(buf, std::to_chars(buf, buf + sizeof buf, v.f).ptr);
    case TQBT_TIMESTAMP:
      std::snprintf(buf, sizeof buf, "%u.%06u q=%u", v.t.secondSinceEpoch, v.t.fractionOfSecond, v.t.timeQuality);
      return buf;
    case TQBT_VISSTRING: return std::string(reinterpret_cast<const char*>(v.s), v.len);
    case TQBT_OCTETSTRING: {
      std::string hex;
      for (int i = 0; i < v.len; ++i) {
        std::snprintf(buf, sizeof buf, "%02X", v.s[i]);
        hex += buf;
      }
      return hex;
    }
    default: return std::to_string(v.i);
  }
}

}  // namespace tq

using namespace tq;

extern "C" int GetTypeId(char* name) {
  if (!name) return Fail(TQERR_ARG, "GetTypeId: null name");
  std::lock_guard g(S().lock);
  int id = FindTypeId(S(), name);
  if (id < 0) return Fail(id, std::string("GetTypeId: no type ") + name);
  return id;
}

extern "C" int CreateTypeId(STYPESPEC* typeSpec) {
  if (!typeSpec || !typeSpec->name) return Fail(TQERR_ARG, "CreateTypeId: null type description");
  size_t n = strnlen(typeSpec->name, 64);
  if (n == 0 || n > 63) return Fail(TQERR_ARG, "CreateTypeId: name must have 1..63 characters");
  int size = IsString(typeSpec->basicType) ? typeSpec->size : FixedSize(typeSpec->basicType);
  if (size <= 0 || size > 255)
    return Fail(TQERR_ARG, "CreateTypeId: bad basic type or size for " + std::string(typeSpec->name));
  std::lock_guard g(S().lock);
  if (!S().created) return Fail(TQERR_STATE, "CreateTypeId: no stack created");
  if (FindTypeId(S(), typeSpec->name) > 0)
    return Fail(TQERR_DUPLICATE, "CreateTypeId: type exists: " + std::string(typeSpec->name));
  STYPECTRL t{};
  t.id = static_cast<int>(S().types.size()) + 1;
  std::memcpy(t.name, typeSpec->name, n);
  t.basicType = typeSpec->basicType;
  t.size = size;
  S().types.push_back(t);
  return t.id;
}

extern "C" STYPECTRL* GetTypeCtrl(int typeId) {
  std::lock_guard g(S().lock);
  const STYPECTRL* t = FindType(S(), typeId);
  if (!t) Fail(TQERR_NOOBJ, "GetTypeCtrl: no type id " + std::to_string(typeId));
  return const_cast<STYPECTRL*>(t);
}

extern "C" int GetVal(byte* data, int len, int typeId, int* count, SVAL* vals) {
  if (!data || !count || !vals || len < 0 || *count < 0) return Fail(TQERR_ARG, "GetVal: bad arguments");
  std::lock_guard g(S().lock);
  const STYPECTRL* t = FindType(S(), typeId);
  if (!t) return Fail(TQERR_NOOBJ, "GetVal: no type id " + std::to_string(typeId));
  int n = std::min(*count, len / t->size);
  for (int i = 0; i < n; ++i) Decode(*t, data + i * t->size, &vals[i]);
  *count = n;
  return n * t->size;
}

extern "C" int SetVal(int typeId, SVAL* vals, int count, byte* data, int len) {
  if (!vals || !data || count < 0 || len < 0) return Fail(TQERR_ARG, "SetVal: bad arguments");
  std::lock_guard g(S().lock);
  const STYPECTRL* t = FindType(S(), typeId);
  if (!t) return Fail(TQERR_NOOBJ, "SetVal: no type id " + std::to_string(typeId));
  if (static_cast<int64_t>(count) * t->size > len)
    return Fail(TQERR_ARG, "SetVal: " + std::to_string(count) + " values of " + t->name + " exceed " +
                               std::to_string(len) + " bytes");
  for (int i = 0; i < count; ++i) {
    if (vals[i].basicType != t->basicType)
      return Fail(TQERR_TYPE, std::string("SetVal: value is not of type ") + t->name);
    if (!Encode(*t, vals[i], data + i * t->size))
      return Fail(TQERR_TYPE, std::string("SetVal: value out of range of ") + t->name);
  }
  return count * t->size;
}
