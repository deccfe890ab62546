#include "python_ini.h"

#include <cstdio>

namespace pythoncheck {

namespace {

constexpr char kReadIni[] =
    "import codecs, configparser, sys\n"
    "c = configparser.ConfigParser(strict=False, interpolation=None)\n"
    "c.optionxform = str\n"
    "c.read_file(codecs.open(sys.argv[1], encoding=\"utf-16\"))\n"
    "section = sys.argv[2]\n"
    "if section == \"<active group>\": section = \"SettingGroup\" + c.get(\"commom\", \"ActNo\")\n"
    "print(c.get(section, sys.argv[3], fallback=\"<missing>\"))\n";

}  // namespace

std::string RunPython(const std::string& script, const std::vector<std::string>& args) {
  std::string command = "python3 -c '" + script + "'";
  for (const std::string& a : args) command += " '" + a + "'";
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return "<no python3>";
  std::string out;
  char buf[4096];
  while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
  pclose(pipe);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

std::string ReadIniValue(const std::string& path, const std::string& section, const std::string& key) {
  return RunPython(kReadIni, {path, section, key});
}

}  // namespace pythoncheck
