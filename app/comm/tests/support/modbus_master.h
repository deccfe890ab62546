// libmodbus as the Modbus master of slave 1 at 9600 baud, reading the instrument's data map
// (app/comm/README.md) over one end of a serial link.
#pragma once
#include <modbus/modbus.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

class ModbusMaster {
 public:
  using Bytes = std::vector<uint8_t>;

  explicit ModbusMaster(const std::string& port) : m_Ctx(modbus_new_rtu(port.c_str(), 9600, 'N', 8, 1)) {
    if (m_Ctx && modbus_connect(m_Ctx) == 0) modbus_set_slave(m_Ctx, 1);
  }
  ~ModbusMaster() {
    if (!m_Ctx) return;
    modbus_close(m_Ctx);
    modbus_free(m_Ctx);
  }
  ModbusMaster(const ModbusMaster&) = delete;
  ModbusMaster& operator=(const ModbusMaster&) = delete;

  // The slave drops what arrives before its first silence: asks until it answers (at most
  // `tries` times).
  bool Reached(int tries = 6) {
    uint16_t regs[2];
    modbus_set_response_timeout(m_Ctx, 0, 400000);
    bool ok = false;
    for (int i = 0; i < tries && !ok; ++i) ok = modbus_read_input_registers(m_Ctx, 8192, 2, regs) == 2;
    modbus_set_response_timeout(m_Ctx, 3, 0);
    return ok;
  }
  // The float of value `index` (registers 8192 + 2 x index), NaN with errno on an exception.
  float Value(int index) {
    uint16_t regs[2];
    if (modbus_read_input_registers(m_Ctx, 8192 + 2 * index, 2, regs) != 2) return NAN;
    return modbus_get_float_dcba(regs);  // the value's bytes as they lie in memory, LSB first
  }
  // `count` values from `first` in one request (at most 31); empty on an exception.
  std::vector<float> Values(int first, int count) {
    std::vector<uint16_t> regs(2 * count);
    std::vector<float> values;
    if (modbus_read_input_registers(m_Ctx, 8192 + 2 * first, 2 * count, regs.data()) != 2 * count) return values;
    for (int i = 0; i < count; ++i) values.push_back(modbus_get_float_dcba(&regs[2 * i]));
    return values;
  }
  // Coils 0..count-1 (FC1); empty on an exception.
  std::vector<uint8_t> Coils(int count) {
    std::vector<uint8_t> bits(count);
    if (modbus_read_bits(m_Ctx, 0, count, bits.data()) != count) bits.clear();
    return bits;
  }
  // The reply PDU (function code first) to a request PDU; empty when none came.
  Bytes Exchange(const Bytes& pdu) {
    Bytes adu{1};
    adu.insert(adu.end(), pdu.begin(), pdu.end());
    if (modbus_send_raw_request(m_Ctx, adu.data(), static_cast<int>(adu.size())) < 0) return {};
    uint8_t reply[MODBUS_RTU_MAX_ADU_LENGTH];
    const int n = modbus_receive_confirmation(m_Ctx, reply);
    return n < 3 ? Bytes{} : Bytes(reply + 1, reply + n - 2);
  }
  // Event `index` of the history (FC2): 0x02, 11, then year - 2000, month, day, hour, minute,
  // second, milliseconds (LE), begin flag, type, phase.
  Bytes Record(int index) { return Exchange({0x02, static_cast<uint8_t>(index), 0x01, 0x00, 0x58}); }
  // The number of events held, -1 without an answer.
  int RecordCount() {
    const Bytes r = Exchange({0x02, 0xFF, 0xFF, 0x00, 0x10});
    return r.size() == 4 ? r[2] << 8 | r[3] : -1;
  }

 private:
  modbus_t* m_Ctx;
};
