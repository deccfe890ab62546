#include "foundation/storage_driver.h"

#include <limits>
#include <string>

#include "board/driver.h"
#include "board/ioctl.h"
#include "foundation/system_helpers.h"

static_assert(IStorageDriver::kQueryStatus == board::epm::kQueryStatus);
static_assert(IStorageDriver::kSetLevel == board::epm::kSetLevel);
static_assert(IStorageDriver::kSetSwitch == board::epm::kSetSwitch);
static_assert(IStorageDriver::kCommandA == board::epm::kCommandA);
static_assert(IStorageDriver::kCommandB == board::epm::kCommandB);

namespace {

constexpr char kDeviceName[] = "EPM1:";

// "EPM1:" through the board's stream drivers; the handle is closed with the object.
class CBoardStorageDriver final : public IStorageDriver {
 public:
  explicit CBoardStorageDriver(board::Handle handle) : m_Handle(handle) {}
  ~CBoardStorageDriver() override { board::Close(m_Handle); }
  CBoardStorageDriver(const CBoardStorageDriver&) = delete;
  CBoardStorageDriver& operator=(const CBoardStorageDriver&) = delete;

  bool Control(uint32_t code, const void* in, size_t inSize, void* out, size_t outSize, size_t* returned) override {
    *returned = 0;
    constexpr size_t kMax = std::numeric_limits<uint32_t>::max();
    if (inSize > kMax || outSize > kMax) return false;
    uint32_t got = 0;
    if (!board::IoControl(m_Handle, code, in, static_cast<uint32_t>(inSize), out, static_cast<uint32_t>(outSize), &got))
      return false;
    *returned = got;
    return true;
  }

 private:
  board::Handle m_Handle;
};

}  // namespace

std::unique_ptr<IStorageDriver> OpenStorageDriver() {
  board::Handle handle = board::Open(kDeviceName);
  if (handle == board::kInvalidHandle) {
    TraceError(std::string("Open ") + kDeviceName + " failed: " + board::ErrorText(board::LastError()));
    return nullptr;
  }
  return std::make_unique<CBoardStorageDriver>(handle);
}
