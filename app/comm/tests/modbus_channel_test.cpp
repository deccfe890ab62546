// The Modbus channel as a master sees it: libmodbus over socat's linked pty pair, the slave end
// mapped to COM2, answering from the adapter's data map over the channel's image.
#include "comm/modbus_channel.h"

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "ce/paths.h"
#include "comm/communication_data.h"
#include "foundation/param_mgr.h"
#include "foundation/sys_log.h"
#include "modbus_master.h"
#include "temp_folder.h"
#include "records/soe_record.h"
#include "socat_pair.h"

namespace {

using Bytes = ModbusMaster::Bytes;

int32_t Accept(const RemoteRequest*) { return 1; }

// socat relaying between "<folder>/slave", mapped to COM2, and "<folder>/master".
class LinkedPair {
 public:
  bool Start() {
    const bool up = m_Socat.Start(Slave(), Master());
    std::ofstream(ce::DeviceDir() + "serial.ini", std::ios::trunc) << "COM2=" << Slave() << "\n";
    return up;
  }
  ~LinkedPair() { m_Socat.Stop(); }
  std::string Slave() const { return m_Folder / "slave"; }
  std::string Master() const { return m_Folder / "master"; }

 private:
  const TempFolder m_Folder{"kx-modbus-"};
  SocatPair m_Socat;
};

SoeRecord Event(int32_t type, int32_t begin, int32_t phase, uint16_t second, uint16_t ms) {
  SoeRecord r;
  r.time = SYSTEMTIME{2026, 5, 0, 6, 7, 8, second, ms};
  r.type = type;
  r.begin = begin;
  r.phase = phase;
  return r;
}

class ModbusAdapterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Pair.Start()) << "socat is needed (scripts/install-deps.sh installs it)";
    m_Module = dlopen(PELLAN_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(nullptr, m_Module) << dlerror();
    auto create = reinterpret_cast<pellan::CreateProtocolFn>(dlsym(m_Module, "CreateProtocol"));
    auto free = reinterpret_cast<pellan::FreeProtocolFn>(dlsym(m_Module, "FreeProtocol"));
    ASSERT_TRUE(create && free);
    ASSERT_EQ(1, m_Image.InitData());
    m_Adapter = new CModbusAdapter(create(kMbProtocolType), free, pellan::MbSlaveConfig{1, 2, 9600});
    ASSERT_EQ(1, m_Adapter->Attach(&m_Image, &Accept, 0));
    ASSERT_EQ(1, m_Adapter->StartServer());
    m_Master = std::make_unique<ModbusMaster>(m_Pair.Master());
    ASSERT_TRUE(m_Master->Reached());
  }
  void TearDown() override {
    m_Master.reset();
    delete m_Adapter;  // stops the server and frees it
    if (m_Module) dlclose(m_Module);
  }
  void Queue(const SoeRecord& r) {
    ASSERT_EQ(1, m_Image.PutSoeEvent(&r));
    m_Adapter->NotifyDataChanged(kChangeSoeQueued);
  }

  LinkedPair m_Pair;
  void* m_Module = nullptr;
  CommunicationData m_Image;
  CModbusAdapter* m_Adapter = nullptr;
  std::unique_ptr<ModbusMaster> m_Master;
};

TEST_F(ModbusAdapterTest, ValuesAreTheRealTimeBlockAtRegisterPairs) {
  const struct {
    int index;
    float value;
  } cases[] = {{0, 1.5f}, {38, 49.98f}, {39, -0.02f}, {1263, 123.25f}};
  float* block = m_Image.GetArrayBlock(0);
  for (const auto& c : cases) block[c.index] = c.value;
  EXPECT_EQ(0.0f, m_Master->Value(38));  // the block is read once its writer hands it over
  m_Adapter->NotifyDataChanged(kChangeRealTime);
  for (const auto& c : cases) EXPECT_EQ(c.value, m_Master->Value(c.index)) << c.index;
  errno = 0;
  EXPECT_TRUE(std::isnan(m_Master->Value(1264)));  // register 10720: past the map
  EXPECT_EQ(EMBXILADD, errno);
}

// Reads at the next index go on in the copy the previous read used; any other read takes the
// newest.
TEST(ModbusDataMapTest, ReadsThatGoOnKeepTheirCopy) {
  CommunicationData image;
  ASSERT_EQ(1, image.InitData());
  CModbusDataMap map;
  map.SetImage(&image);
  float* block = image.GetArrayBlock(0);
  const auto value = [&](int index) {
    uint32_t bits = 0;
    map.GetValue(index, &bits);
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  };
  std::fill(block, block + kImageBlockValues, 1.0f);
  EXPECT_EQ(0.0f, value(0));  // nothing taken yet
  map.TakeValues();
  EXPECT_EQ(1.0f, value(5));
  std::fill(block, block + kImageBlockValues, 2.0f);
  map.TakeValues();
  EXPECT_EQ(1.0f, value(6));
  std::fill(block, block + kImageBlockValues, 3.0f);
  map.TakeValues();  // the copy in use is kept
  EXPECT_EQ(1.0f, value(7));
  EXPECT_EQ(3.0f, value(7));
  EXPECT_EQ(3.0f, value(8));
  EXPECT_EQ(0.0f, value(static_cast<int>(kImageBlockValues)));
  map.SetImage(nullptr);
  EXPECT_EQ(0.0f, value(0));
}

// A writer refills the block as the real-time filler does (cleared, then written) and hands
// each update over while the master reads: every request answers the values of one update.
TEST_F(ModbusAdapterTest, ARequestReadsOneCompletedUpdate) {
  std::atomic<bool> stop{false};
  std::thread writer([&] {
    float* block = m_Image.GetArrayBlock(0);
    for (float update = 1.0f; !stop.load(); update += 1.0f) {
      std::fill(block, block + kImageBlockValues, 0.0f);
      std::fill(block, block + kImageBlockValues, update);
      m_Adapter->NotifyDataChanged(kChangeRealTime);
    }
  });
  for (int first : {0, 31, 0, 1233, 600, 601, 0, 31}) {
    const std::vector<float> values = m_Master->Values(first, 31);
    ASSERT_EQ(31u, values.size()) << first;
    EXPECT_GT(values[0], 0.0f) << first;
    EXPECT_EQ(std::vector<float>(31, values[0]), values) << first;
  }
  stop.store(true);
  writer.join();
}

TEST_F(ModbusAdapterTest, CoilsShowWhichStateEntriesAreSet) {
  const struct {
    int entry;
    uint32_t state;
  } cases[] = {{0, 1}, {5, 0}, {77, 0xFFFFFFFF}, {120, 7}};
  for (const auto& c : cases) ASSERT_EQ(1, m_Image.SetStateValue(c.entry, c.state));
  const std::vector<uint8_t> coils = m_Master->Coils(404);
  ASSERT_EQ(404u, coils.size());
  for (int k = 0; k < 404; ++k) {
    uint32_t state = 0;
    const bool set = k < kImageStateCount && m_Image.GetStateValue(k, &state) && state != 0;
    EXPECT_EQ(set ? 1 : 0, coils[k]) << "coil " << k;
  }
}

TEST_F(ModbusAdapterTest, EventsSetTheirStateEntryAndAreReadOldestFirst) {
  EXPECT_EQ(0, m_Master->RecordCount());
  Queue(Event(1, 1, 2, 9, 0x123));
  Queue(Event(25, 1, -1, 10, 0));
  uint32_t state = 0;
  ASSERT_EQ(1, m_Image.GetStateValue(0, &state));
  EXPECT_EQ(1u, state);
  EXPECT_EQ(1, m_Master->Coils(1).at(0));
  EXPECT_EQ(2, m_Master->RecordCount());
  // Year - 2000, month, day, hour, minute, second, ms (LE), begin, type, phase.
  EXPECT_EQ((Bytes{0x02, 11, 26, 5, 6, 7, 8, 9, 0x23, 0x01, 1, 1, 2}), m_Master->Record(0));
  EXPECT_EQ((Bytes{0x02, 11, 26, 5, 6, 7, 8, 10, 0, 0, 1, 25, 0xFF}), m_Master->Record(1));
  EXPECT_EQ((Bytes{0x82, 0x02}), m_Master->Record(50));

  Queue(Event(1, 0, 2, 11, 0));
  ASSERT_EQ(1, m_Image.GetStateValue(0, &state));
  EXPECT_EQ(0u, state);
  EXPECT_EQ(0, m_Master->Coils(1).at(0));
}

TEST_F(ModbusAdapterTest, TheFiftyFirstEventDropsTheOldest) {
  for (uint16_t i = 0; i < 51; ++i) Queue(Event(25, 1, -1, i % 60, i));
  EXPECT_EQ(50, m_Master->RecordCount());
  const Bytes oldest = m_Master->Record(0), newest = m_Master->Record(49);
  ASSERT_EQ(13u, oldest.size());
  ASSERT_EQ(13u, newest.size());
  EXPECT_EQ(1, oldest[8]);   // ms of the second event
  EXPECT_EQ(50, newest[8]);  // ms of the last
}

// CreateModbusChannel as the data center calls it, from [ModbusConfig].
class ModbusChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Pair.Start()) << "socat is needed (scripts/install-deps.sh installs it)";
    m_Params = CParamMgr::GetInstance();
    ASSERT_NE(nullptr, m_Params);
    m_LogStart = Log().size();
  }
  void Configure(int32_t enable, int32_t port) { ASSERT_EQ(1, m_Params->SetModbusParam(MODBUSPARAM{enable, port, 1})); }
  static std::string Log() {
    std::ifstream in(CSysLog::GetLogDir() + CSysLog::kFileName);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // Written to the log since the test began.
  bool Logged(const std::string& text) { return Log().find(text, m_LogStart) != std::string::npos; }

  LinkedPair m_Pair;
  CParamMgr* m_Params = nullptr;
  size_t m_LogStart = 0;
};

TEST_F(ModbusChannelTest, CreatedFromTheConfigurationOrLoggedAndLeftOut) {
  Configure(0, 2);
  EXPECT_EQ(nullptr, CreateModbusChannel(PELLAN_PATH, &Accept));
  EXPECT_FALSE(Logged("Create Modbus channel Error!"));

  Configure(1, 2);
  CommunicationManager* channel = CreateModbusChannel(PELLAN_PATH, &Accept);
  ASSERT_NE(nullptr, channel);
  {
    ModbusMaster master(m_Pair.Master());
    ASSERT_TRUE(master.Reached());
    SoeRecord powerUp = Event(25, 1, -1, 0, 0);
    channel->PushEvent(&powerUp);
    EXPECT_EQ(1, master.RecordCount());
    EXPECT_EQ(25, master.Record(0).at(11));
  }
  EXPECT_EQ(1, channel->Stop());
  EXPECT_EQ(1, channel->DetachProtocol());
  delete channel;

  Configure(1, 3);  // no COM3 in serial.ini
  EXPECT_EQ(nullptr, CreateModbusChannel(PELLAN_PATH, &Accept));
  EXPECT_TRUE(Logged("ERROR: Create Modbus channel Error!"));
  Configure(0, 2);
}

}  // namespace
