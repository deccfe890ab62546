// registry.ini: one section per key path, one line per value:
//   [SOFTWARE\Apps\KELV]
//   Name=sz:text with \n and \\ escaped
//   Count=dword:42
// Key paths and value names compare without regard to ASCII case, as on the original platform.
#include "ce/registry.h"

#include <sys/file.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <vector>

#include "ce/paths.h"
#include "lock_file.h"
#include "text_file.h"

namespace ce::registry {
namespace {

struct Value {
  std::string name;
  std::string type;  // "sz" or "dword"
  std::string data;  // unescaped
};

struct Key {
  std::string path;
  std::vector<Value> values;
};

bool SameText(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

std::string Escape(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\') out += "\\\\";
    else if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else out += c;
  }
  return out;
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '\\' && i + 1 < s.size()) {
      char c = s[++i];
      out += c == 'n' ? '\n' : c == 'r' ? '\r' : c;
    } else {
      out += s[i];
    }
  }
  return out;
}

std::string FilePath() { return DeviceDir() + "registry.ini"; }

std::vector<Key> Load() {
  std::vector<Key> keys;
  std::vector<std::string> lines;
  if (!detail::ReadTextLines(FilePath(), &lines)) return keys;
  for (const std::string& line : lines) {
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      keys.push_back(Key{line.substr(1, line.size() - 2), {}});
      continue;
    }
    size_t eq = line.find('=');
    size_t colon = eq == std::string::npos ? eq : line.find(':', eq);
    if (keys.empty() || colon == std::string::npos) continue;  // not a value line
    std::string type = line.substr(eq + 1, colon - eq - 1);
    if (type != "sz" && type != "dword") continue;
    keys.back().values.push_back(Value{Unescape(line.substr(0, eq)), type, Unescape(line.substr(colon + 1))});
  }
  return keys;
}

bool Save(const std::vector<Key>& keys) {
  std::string text;
  for (const Key& k : keys) {
    if (k.values.empty()) continue;
    text += "[" + k.path + "]\n";
    for (const Value& v : k.values) text += Escape(v.name) + "=" + v.type + ":" + Escape(v.data) + "\n";
  }
  std::error_code ec;
  std::filesystem::create_directories(DeviceDir(), ec);
  return WriteFileAtomic(FilePath(), text.data(), text.size());
}

Value* Find(std::vector<Key>& keys, const std::string& key, const std::string& value) {
  for (Key& k : keys) {
    if (!SameText(k.path, key)) continue;
    for (Value& v : k.values)
      if (SameText(v.name, value)) return &v;
  }
  return nullptr;
}

// Serialises read-modify-write cycles of all processes of the device.
class WriteLock {
 public:
  WriteLock() : guard_(Mutex()) {
    fd_ = detail::OpenLockFile(RuntimeDir() + "registry.lock", true);
    if (fd_ >= 0) ::flock(fd_, LOCK_EX);
  }
  ~WriteLock() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Held() const { return fd_ >= 0; }

 private:
  static std::mutex& Mutex() {
    static std::mutex m;
    return m;
  }
  std::lock_guard<std::mutex> guard_;
  int fd_ = -1;
};

bool ValidName(const std::string& key, const std::string& value) {
  return !key.empty() && key.find_first_of("[]\n\r") == std::string::npos &&
         value.find_first_of("=\n\r") == std::string::npos;
}

bool Store(const std::string& key, const std::string& value, const std::string& type, const std::string& data) {
  if (!ValidName(key, value)) return false;
  WriteLock lock;
  if (!lock.Held()) return false;
  std::vector<Key> keys = Load();
  if (Value* v = Find(keys, key, value)) {
    v->type = type;
    v->data = data;
  } else {
    Key* target = nullptr;
    for (Key& k : keys)
      if (SameText(k.path, key)) target = &k;
    if (!target) {
      keys.push_back(Key{key, {}});
      target = &keys.back();
    }
    target->values.push_back(Value{value, type, data});
  }
  return Save(keys);
}

std::optional<Value> Lookup(const std::string& key, const std::string& value) {
  std::vector<Key> keys = Load();
  if (Value* v = Find(keys, key, value)) return *v;
  return std::nullopt;
}

}  // namespace

bool KeyExists(const std::string& key) {
  for (const Key& k : Load())
    if (SameText(k.path, key) && !k.values.empty()) return true;
  return false;
}

std::optional<std::string> GetString(const std::string& key, const std::string& value) {
  auto v = Lookup(key, value);
  if (!v || v->type != "sz") return std::nullopt;
  return v->data;
}

std::optional<uint32_t> GetDword(const std::string& key, const std::string& value) {
  auto v = Lookup(key, value);
  if (!v || v->type != "dword" || v->data.empty()) return std::nullopt;
  char* end = nullptr;
  unsigned long long n = std::strtoull(v->data.c_str(), &end, 10);
  if (*end != '\0' || n > 0xFFFFFFFFull) return std::nullopt;
  return static_cast<uint32_t>(n);
}

bool SetString(const std::string& key, const std::string& value, const std::string& data) {
  return Store(key, value, "sz", data);
}

bool SetDword(const std::string& key, const std::string& value, uint32_t data) {
  return Store(key, value, "dword", std::to_string(data));
}

bool DeleteValue(const std::string& key, const std::string& value) {
  WriteLock lock;
  if (!lock.Held()) return false;
  std::vector<Key> keys = Load();
  for (Key& k : keys) {
    if (!SameText(k.path, key)) continue;
    for (auto it = k.values.begin(); it != k.values.end(); ++it) {
      if (SameText(it->name, value)) {
        k.values.erase(it);
        return Save(keys);
      }
    }
  }
  return false;
}

}  // namespace ce::registry
