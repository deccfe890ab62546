// Loading of the model file (format in README.md) and lookups of its objects.
#include <fstream>
#include <sstream>

#include "stack.h"

namespace tq {
namespace {

const std::pair<const char*, byte> kFcNames[] = {{"ST", TQFC_ST}, {"MX", TQFC_MX}, {"SP", TQFC_SP},
                                                 {"SV", TQFC_SV}, {"CF", TQFC_CF}, {"DC", TQFC_DC},
                                                 {"SG", TQFC_SG}, {"SE", TQFC_SE}, {"CO", TQFC_CO}};

byte FcCode(const std::string& name) {
  for (const auto& [n, c] : kFcNames)
    if (name == n) return c;
  return 0;
}

bool ParseInt(const std::string& text, int lo, int hi, int* out) {
  try {
    size_t used = 0;
    long v = std::stol(text, &used);
    if (used != text.size() || v < lo || v > hi) return false;
    *out = static_cast<int>(v);
    return true;
  } catch (const std::exception&) {
    return false;
  }
}

// One line's content; an empty result is fine, otherwise it names the fault.
std::string ParseLine(std::istringstream& in, const std::string& kind, Stack& s) {
  Model& m = s.model;
  std::vector<std::string> f;
  for (std::string w; in >> w;) f.push_back(w);
  if (kind == "ied") {
    if (f.size() != 1) return "ied needs a name";
    m.ied = f[0];
  } else if (kind == "ld") {
    LogicalDevice ld;
    if (f.size() != 3 || !ParseInt(f[1], 0, 255, &ld.numOfSg) ||
        !ParseInt(f[2], ld.numOfSg ? 1 : 0, ld.numOfSg, &ld.actSg))
      return "ld needs a name, a group count 0..255 and an active group within it";
    if (!m.lds.emplace(f[0], ld).second) return "logical device defined twice: " + f[0];
  } else if (kind == "enum") {
    int ord = 0;
    if (f.size() != 3 || !ParseInt(f[1], INT32_MIN, INT32_MAX, &ord))
      return "enum needs a type, an ordinal and a label";
    if (!m.enums[f[0]].emplace(f[2], ord).second) return "enumeration label defined twice: " + f[2];
  } else if (kind == "obj") {
    if (f.size() != 4 && f.size() != 5)
      return "obj needs a logical device, a reference, a constraint, a type and maybe an address";
    if (!m.lds.count(f[0])) return "obj of an unknown logical device: " + f[0];
    DataObject o;
    o.ld = f[0];
    o.ref = f[1];
    o.fc = FcCode(f[2]);
    if (!o.fc) return "unknown functional constraint: " + f[2];
    o.typeId = FindTypeId(s, f[3]);
    if (o.typeId < 0) return "unknown type: " + f[3];
    o.image.assign(FindType(s, o.typeId)->size, 0);
    if (!m.byName.emplace(o.ld + "/" + o.ref, m.objects.size()).second) return "object defined twice: " + f[1];
    if (f.size() == 5) {
      for (size_t i : m.byAddrIndex)
        if (m.objects[i].addr == f[4]) return "address used twice: " + f[4];
      o.addr = f[4];
      o.addrIndex = static_cast<int>(m.byAddrIndex.size());
      m.byAddrIndex.push_back(m.objects.size());
    }
    m.objects.push_back(std::move(o));
  } else if (kind == "cfg") {
    if (f.size() < 2) return "cfg needs a section, a key and a value";
    std::string value;
    for (size_t i = 2; i < f.size(); ++i) value += (i > 2 ? " " : "") + f[i];
    m.cfg[f[0]][f[1]] = value;
  } else {
    return "unknown line kind: " + kind;
  }
  return "";
}

}  // namespace

int LoadModel(const std::string& path, const std::string& iedName, Stack& s) {
  std::ifstream file(path);
  if (!file) return Fail(TQERR_MODEL, "cannot open model file " + path);
  s.model = Model{};
  std::string line;
  for (int no = 1; std::getline(file, line); ++no) {
    std::istringstream in(line);
    std::string kind;
    if (!(in >> kind) || kind[0] == '#') continue;
    std::string fault = ParseLine(in, kind, s);
    if (!fault.empty()) return Fail(TQERR_MODEL, path + ":" + std::to_string(no) + ": " + fault);
  }
  if (s.model.ied.empty()) return Fail(TQERR_MODEL, path + ": no ied line");
  if (s.model.ied != iedName) return Fail(TQERR_MODEL, path + ": model is of IED " + s.model.ied + ", not " + iedName);
  return 1;
}

DataObject* FindObject(Stack& s, const char* ld, const char* ref) {
  if (!ld || !ref) {
    Fail(TQERR_ARG, "null logical device or reference");
    return nullptr;
  }
  auto it = s.model.byName.find(std::string(ld) + "/" + ref);
  if (it == s.model.byName.end()) {
    Fail(TQERR_NOOBJ, std::string("no object ") + ld + "/" + ref);
    return nullptr;
  }
  return &s.model.objects[it->second];
}

DataObject* FindObjectByAddr(Stack& s, const char* addr) {
  if (!addr) {
    Fail(TQERR_ARG, "null address");
    return nullptr;
  }
  for (size_t i : s.model.byAddrIndex)
    if (s.model.objects[i].addr == addr) return &s.model.objects[i];
  Fail(TQERR_NOOBJ, std::string("no object at address ") + addr);
  return nullptr;
}

DataObject* FindObjectByIndex(Stack& s, int index) {
  if (index < 0 || index >= static_cast<int>(s.model.byAddrIndex.size())) {
    Fail(TQERR_NOOBJ, "no object at address index " + std::to_string(index));
    return nullptr;
  }
  return &s.model.objects[s.model.byAddrIndex[index]];
}

LogicalDevice* FindLd(Stack& s, const char* ld) {
  if (!ld) {
    Fail(TQERR_ARG, "null logical device");
    return nullptr;
  }
  auto it = s.model.lds.find(ld);
  if (it == s.model.lds.end()) {
    Fail(TQERR_NOOBJ, std::string("no logical device ") + ld);
    return nullptr;
  }
  return &it->second;
}

}  // namespace tq
