// Linked into every test program: its temporary files live in a folder of its own process.
// From static initialisation on TMPDIR names a fresh folder inside the one the program was
// given, removed with its content when the process exits. Two runs of a program never share a
// name, and what a death test's child (a run of the program in its parent's folder) leaves when
// it dies goes with the parent's folder.
#include <errno.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include "temp_folder.h"

namespace {

class ProcessTempFolder {
 public:
  ProcessTempFolder() {
    m_Path.pop_back();  // no trailing '/': paths made from TMPDIR stay as the programs print them
    setenv("TMPDIR", m_Path.c_str(), 1);
  }
  ~ProcessTempFolder() {
    // A forked child that exits runs this too: only the process that made the folder removes it.
    if (::getpid() != m_Owner) return;
    std::error_code ec;
    std::filesystem::remove_all(m_Path, ec);
  }
  ProcessTempFolder(const ProcessTempFolder&) = delete;
  ProcessTempFolder& operator=(const ProcessTempFolder&) = delete;

 private:
  const pid_t m_Owner = ::getpid();
  std::string m_Path = MakeTempFolder(std::string("kx-") + program_invocation_short_name + "-");
};

const ProcessTempFolder g_Folder;

}  // namespace
