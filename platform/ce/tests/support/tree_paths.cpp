#include "tree_paths.h"

#include <map>
#include <mutex>
#include <string>

namespace kx::tree {
namespace {

const char* Resolve(const char* root, const char* relative) {
  static std::mutex lock;
  static std::map<std::string, std::string> paths;
  std::string key = std::string(root) + '\n' + relative;
  std::lock_guard g(lock);
  auto found = paths.find(key);
  if (found == paths.end()) {
    std::string path = root;
    if (*relative) path += std::string("/") + relative;
    found = paths.emplace(std::move(key), std::move(path)).first;
  }
  return found->second.c_str();
}

}  // namespace

const char* SourcePath(const char* relative) { return Resolve(KX_SOURCE_ROOT, relative); }
const char* BuildPath(const char* relative) { return Resolve(KX_BUILD_ROOT, relative); }

}  // namespace kx::tree
