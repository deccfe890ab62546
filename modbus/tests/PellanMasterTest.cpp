// Pellan.so loaded as a host loads it, serving libmodbus as the Modbus master over socat's
// linked pty pair.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <modbus/modbus.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <functional>
#include <string>

#include "FakeDataSource.h"
#include "PtyPair.h"
#include "socat_pair.h"
#include "temp_device_dir.h"

namespace {

using Bytes = std::vector<uint8_t>;

int g_CallbackCalls = 0;
void RequestCallback() { ++g_CallbackCalls; }

// Fixture with the slave on one end of a pty pair and libmodbus on the other. SetUp loads the
// module and attaches the data source but leaves the server stopped, so a test can set its own
// configuration first. TearDown also runs after a SetUp that failed halfway, which is why the
// handles begin as null and are checked there.
class PellanMaster : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(m_Socat.Start(SlaveEnd(), MasterEnd())) << "socat is needed (scripts/install-deps.sh installs it)\n"
                                                        << m_Socat.Log();
    WriteSerialIni(m_Device.Path(), "COM2=" + SlaveEnd() + "\n");
    m_Module = dlopen(PELLAN_MODULE_PATH, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(m_Module, nullptr) << dlerror();
    m_Create = reinterpret_cast<pellan::CreateProtocolFn>(dlsym(m_Module, "CreateProtocol"));
    m_Free = reinterpret_cast<pellan::FreeProtocolFn>(dlsym(m_Module, "FreeProtocol"));
    ASSERT_NE(m_Create, nullptr);
    ASSERT_NE(m_Free, nullptr);
    m_Plugin = m_Create(kMbProtocolType);
    ASSERT_NE(m_Plugin, nullptr);
    EXPECT_EQ(m_Plugin->Attach(&m_Source, reinterpret_cast<void*>(&RequestCallback)), 1);

    m_Master = modbus_new_rtu(MasterEnd().c_str(), 57600, 'N', 8, 1);
    ASSERT_NE(m_Master, nullptr);
    ASSERT_EQ(modbus_connect(m_Master), 0) << modbus_strerror(errno);
    modbus_set_slave(m_Master, 1);
    modbus_set_response_timeout(m_Master, 3, 0);
  }
  void TearDown() override {
    if (m_Master) {
      modbus_close(m_Master);
      modbus_free(m_Master);
    }
    // The object must go before dlclose, because its code and destructor live in the module.
    // StopServer gives 1 even for a server that was never started.
    if (m_Plugin) {
      EXPECT_EQ(m_Plugin->StopServer(), 1);
      EXPECT_EQ(m_Plugin->Detach(), 1);
      EXPECT_EQ(m_Free(m_Plugin, kMbProtocolType), 1);
    }
    if (m_Module) dlclose(m_Module);
    EXPECT_EQ(g_CallbackCalls, 0);
  }

  // A fatal assertion here ends this helper but not the calling test. The slave answers at slaveId
  // & 0xFF because StartServer cuts the id to 8 bits.
  void Start(int slaveId = 1, int port = 2, int baud = 57600) {
    const pellan::MbSlaveConfig config{slaveId, port, baud};
    ASSERT_EQ(m_Plugin->SetConfig(&config), 1);
    ASSERT_EQ(m_Plugin->StartServer(), 1);
    ASSERT_TRUE(Answers(slaveId & 0xFF));
  }
  // Bytes that arrive before the slave's first t3.5 of silence are dropped, so a master asks
  // again until the started slave `slave` answers (at most five times).
  bool Answers(int slave) {
    modbus_set_slave(m_Master, slave);
    modbus_set_response_timeout(m_Master, 0, 500000);
    uint8_t bit;
    bool answered = false;
    for (int i = 0; i < 5 && !answered; ++i) answered = modbus_read_bits(m_Master, 0, 1, &bit) == 1;
    // Restores the 3 s timeout and slave 1 whatever address was probed, so later requests in a
    // test go to slave 1.
    modbus_set_response_timeout(m_Master, 3, 0);
    modbus_set_slave(m_Master, 1);
    return answered;
  }
  // The reply to a raw request (slave address and PDU; libmodbus adds the CRC), without CRC.
  Bytes RawExchange(const Bytes& request) {
    EXPECT_EQ(modbus_send_raw_request(m_Master, request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()) + 2);
    uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    const int n = modbus_receive_confirmation(m_Master, reply);
    // The count includes the CRC, which is cut off. An error (-1) gives an empty result, which
    // matches no expected reply.
    return n < 2 ? Bytes{} : Bytes(reply, reply + n - 2);
  }
  // True when bytes come back within `ms` (a reply that should not exist).
  bool AnythingWithin(int ms) {
    pollfd pfd{modbus_get_socket(m_Master), POLLIN, 0};
    return poll(&pfd, 1, ms) > 0;
  }
  // Reads `count` input bits at `address` and packs them into bytes, least significant bit first.
  Bytes ReadInputBytes(int address, int count) {
    // libmodbus unpacks the reply to one byte per bit; packing restores the data bytes, which for
    // SOE replies are numbers and not single bits. A failed read gives an empty result.
    std::vector<uint8_t> bits(count);
    if (modbus_read_input_bits(m_Master, address, count, bits.data()) != count) return {};
    Bytes bytes((count + 7) / 8, 0);
    for (int k = 0; k < count; ++k) bytes[k / 8] |= static_cast<uint8_t>(bits[k] << (k % 8));
    return bytes;
  }

  std::string SlaveEnd() const { return m_Device.Path() + "slave"; }
  std::string MasterEnd() const { return m_Device.Path() + "master"; }

  // Members are destroyed in reverse order, so m_Socat goes before the directory that holds its
  // two ends.
  TempDeviceDir m_Device;
  SocatPair m_Socat;
  void* m_Module = nullptr;
  pellan::CreateProtocolFn m_Create = nullptr;
  pellan::FreeProtocolFn m_Free = nullptr;
  pellan::IProtocolPlugin* m_Plugin = nullptr;
  FakeDataSource m_Source;
  modbus_t* m_Master = nullptr;
};

TEST_F(PellanMaster, ReadsCoils0To403) {
  Start();
  uint8_t bits[404];
  // 404 coils fill 51 bytes, the last one half used. Coils that the source reports as 2 must read
  // as 0.
  ASSERT_EQ(modbus_read_bits(m_Master, 0, 404, bits), 404) << modbus_strerror(errno);
  for (int k = 0; k < 404; ++k) EXPECT_EQ(bits[k], FakeDataSource::Bit(k) == 1 ? 1 : 0) << k;
  ASSERT_EQ(modbus_read_bits(m_Master, 400, 4, bits), 4);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(bits[k], FakeDataSource::Bit(400 + k) == 1 ? 1 : 0) << k;
}

TEST_F(PellanMaster, ReadsSoeCountAndEveryRecord) {
  Start();
  // Address 0xFFFF with 16 bits asks for the record count, sent high byte first.
  EXPECT_EQ(ReadInputBytes(0xFFFF, 16), (Bytes{0x00, 50}));
  // The high address byte is the record and the low byte the number of records: record 5 is
  // 0x0501. A record is sent as 11 bytes, hence 88 bits.
  for (int i = 0; i < 50; ++i) EXPECT_EQ(ReadInputBytes(i << 8 | 1, 88), SoeBytes(i)) << i;
}

TEST_F(PellanMaster, ReadsEveryValuePairFrom8192To10719) {
  Start();
  // 62 registers are 31 values, the biggest reply. The 2528 registers take 40 full reads and a
  // last one of 48 at address 10672.
  for (int address = 8192; address < 10720; address += 62) {
    const int count = std::min(62, 10720 - address);
    uint16_t registers[62];
    ASSERT_EQ(modbus_read_input_registers(m_Master, address, count, registers), count) << address;
    Bytes bytes;
    for (int r = 0; r < count; ++r) {
      bytes.push_back(static_cast<uint8_t>(registers[r] >> 8));  // wire order
      bytes.push_back(static_cast<uint8_t>(registers[r] & 0xFF));
    }
    EXPECT_EQ(bytes, ValueBytes((address - 8192) / 2, count / 2)) << address;
  }
}

TEST_F(PellanMaster, ExceptionsReachTheMaster) {
  // Ten records make record 10 the first one missing: the room is 10 - 10 = 0, less than the one
  // requested, so GetSoeData fails and the handler answers with an illegal data address.
  m_Source.soeCount = 10;
  Start();
  uint8_t bits[500];
  uint16_t regs[70];
  struct Row {
    const char* name;
    std::function<int()> request;
    int error;
  };
  // Start and quantity fail differently: 404 coils from 1 run past coil 403 and give an illegal
  // address, while 405 coils from 0 are too many and give an illegal value.
  const Row rows[] = {
      {"read holding registers", [&] { return modbus_read_registers(m_Master, 8192, 2, regs); }, EMBXILFUN},
      {"write coil", [&] { return modbus_write_bit(m_Master, 0, 1); }, EMBXILFUN},
      {"write register", [&] { return modbus_write_register(m_Master, 8192, 1); }, EMBXILFUN},
      {"write coils", [&] { return modbus_write_bits(m_Master, 0, 8, bits); }, EMBXILFUN},
      {"write registers", [&] { return modbus_write_registers(m_Master, 8192, 2, regs); }, EMBXILFUN},
      {"coils past 403", [&] { return modbus_read_bits(m_Master, 1, 404, bits); }, EMBXILADD},
      {"405 coils", [&] { return modbus_read_bits(m_Master, 0, 405, bits); }, EMBXILVAL},
      {"odd register", [&] { return modbus_read_input_registers(m_Master, 8193, 2, regs); }, EMBXILADD},
      {"below the map", [&] { return modbus_read_input_registers(m_Master, 8190, 2, regs); }, EMBXILADD},
      {"past the map", [&] { return modbus_read_input_registers(m_Master, 10720, 2, regs); }, EMBXILADD},
      {"odd quantity", [&] { return modbus_read_input_registers(m_Master, 8192, 3, regs); }, EMBXILVAL},
      {"64 registers", [&] { return modbus_read_input_registers(m_Master, 8192, 64, regs); }, EMBXILVAL},
      {"record 50", [&] { return modbus_read_input_bits(m_Master, 50 << 8 | 1, 88, bits); }, EMBXILADD},
      {"record not held", [&] { return modbus_read_input_bits(m_Master, 10 << 8 | 1, 88, bits); }, EMBXILADD},
      {"two records", [&] { return modbus_read_input_bits(m_Master, 5 << 8 | 2, 176, bits); }, EMBXILVAL},
  };
  for (const Row& row : rows) {
    errno = 0;
    EXPECT_EQ(row.request(), -1) << row.name;
    EXPECT_EQ(errno, row.error) << row.name << ": " << modbus_strerror(errno);
  }
  // A request PDU one byte too long, for each served code.
  for (uint8_t code : {0x01, 0x02, 0x04}) {
    // Slave address plus a six-byte PDU, where these reads take five. It is sent raw because
    // libmodbus's read functions build the right length themselves.
    EXPECT_EQ(RawExchange({0x01, code, 0x20, 0x00, 0x00, 0x02, 0x00}), (Bytes{0x01, uint8_t(code | 0x80), 0x03}))
        << int(code);
  }
}

TEST_F(PellanMaster, BadFramesGetNoReply) {
  Start();
  const int fd = modbus_get_socket(m_Master);
  const Bytes frames[] = {
      {0x01, 0x04, 0x20, 0x00, 0x00, 0x02, 0x0B, 0x7A},  // CRC bytes swapped
      {0x01, 0x04, 0x20},                                // short
      {0x02, 0x04, 0x20, 0x00, 0x00, 0x02, 0x7A, 0x38},  // another slave (good CRC)
      {0x00, 0x04, 0x20, 0x00, 0x00, 0x02, 0x7B, 0xDA},  // broadcast (good CRC)
  };
  for (const Bytes& frame : frames) {
    // Written straight to the descriptor, since libmodbus would append a correct CRC. The 300 ms
    // wait far exceeds t3.5, so the next frame is not joined to this one.
    ASSERT_EQ(write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));
    EXPECT_FALSE(AnythingWithin(300)) << int(frame[0]);
  }
  uint16_t regs[2];
  // A normal read still succeeds, which shows that the silence above did not come from a dead
  // server.
  EXPECT_EQ(modbus_read_input_registers(m_Master, 8192, 2, regs), 2) << modbus_strerror(errno);
}

TEST_F(PellanMaster, DefaultsAreCom1At57600AsSlave1) {
  // SetConfig is not called here, so the slave end is mapped to COM1 and StartServer runs on the
  // object's initial values.
  WriteSerialIni(m_Device.Path(), "COM1=" + SlaveEnd() + "\n");
  ASSERT_EQ(m_Plugin->StartServer(), 1);
  const int fd = open(SlaveEnd().c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(TtySpeed(fd), 57600u);
  close(fd);
  EXPECT_TRUE(Answers(1));
}

TEST_F(PellanMaster, ConfigurationTakesEffectAtTheNextStart) {
  EXPECT_EQ(m_Plugin->StopServer(), 1);  // never started
  Start(300, 2, 0);                      // slave 300 & 0xFF = 44, baud kept
  const int fd = open(SlaveEnd().c_str(), O_RDONLY | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(TtySpeed(fd), 57600u);
  close(fd);
  uint8_t bit;
  modbus_set_response_timeout(m_Master, 0, 300000);
  // Answers() left the master on slave 1 while the server is slave 44, so this request gets no
  // reply.
  EXPECT_EQ(modbus_read_bits(m_Master, 0, 1, &bit), -1);
  EXPECT_EQ(errno, ETIMEDOUT);
  modbus_set_response_timeout(m_Master, 3, 0);

  EXPECT_EQ(m_Plugin->StopServer(), 1);
  // eMBInit takes addresses up to 247, so storing 248 succeeds and the start fails.
  const pellan::MbSlaveConfig refused{248, 2, 0};
  ASSERT_EQ(m_Plugin->SetConfig(&refused), 1);
  EXPECT_EQ(m_Plugin->StartServer(), 0);

  // The master stays at 57600: a pty carries bytes whatever speed is set on it.
  Start(1, 2, 9600);  // served again after a stop
}

TEST_F(PellanMaster, FreeingARunningServerStopsIt) {
  Start();
  // Freed without StopServer, so the destructor has to end the thread and close the line.
  EXPECT_EQ(m_Free(m_Plugin, kMbProtocolType), 1);
  // The port was released: a new object serves on it.
  m_Plugin = m_Create(kMbProtocolType);
  ASSERT_NE(m_Plugin, nullptr);
  // The new object needs no Attach: the source set through the first one is process-wide and was
  // not detached.
  Start();
}

TEST_F(PellanMaster, UnknownTypesAreRefused) {
  EXPECT_EQ(m_Create(0), nullptr);
  EXPECT_EQ(m_Create(4), nullptr);
  // The type is checked before the delete, so the object lives on and TearDown frees it.
  EXPECT_EQ(m_Free(m_Plugin, 2), 0);
  EXPECT_EQ(m_Plugin->Placeholder(), 1);  // still alive
  EXPECT_EQ(m_Plugin->NotifyDataChanged(0), 1);
}

}  // namespace
