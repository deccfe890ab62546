#include "shell/board_front_panel.h"

#include <vector>

#include "board/panel.h"
#include "core/relay_control.h"
#include "foundation/network_adapter.h"
#include "foundation/network_links.h"

namespace {

constexpr uint32_t kFirstLampLine = 8;  // lamp i drives line i + 8 of "KEY1:"

// The link of the index-th adapter of the device folder's adapter table: up when both its
// administrative and its operational status are.
bool AdapterLinkUp(int index) {
  MIB_IFROW row{};
  row.Index = uint32_t(index) + 1;  // interface indexes are the 1-based places in the table
  if (GetIfEntry(&row) != kIpHelperOk) return false;
  return row.AdminStatus != kIfAdminDown && row.OperStatus != kIfOperNonOperational;
}

class CBoardFrontPanel : public gui::IFrontPanel {
 public:
  bool GetLamp(int index) const override { return board::Lamps().Line(kFirstLampLine + uint32_t(index)); }
  bool GetRelay(int index) const override { return board::Pins().Pin(CRelayControl::kRelayPins[index & 1]); }
  bool GetInput(int index) const override { return board::Inputs().Input(uint32_t(index)); }
  void SetInput(int index, bool on) override { board::Inputs().SetInput(uint32_t(index), on); }
  // The switches stand for the first two adapters of the table. Their state is read from the
  // device folder once (the window asks for it at every input poll) and kept as switched.
  bool GetLink(int index) const override {
    if (!m_LinksRead) {
      for (int i = 0; i < 2; ++i) m_Links[i] = AdapterLinkUp(i);
      m_LinksRead = true;
    }
    return m_Links[index & 1];
  }
  // A port switched off is administratively down with no link.
  void SetLink(int index, bool up) override {
    const std::vector<AdapterTableEntry> adapters = ReadAdapterTable();
    if (size_t(index) >= adapters.size()) return;
    if (SetAdapterLinkStatus(adapters[size_t(index)].name, up ? kIfAdminUp : kIfAdminDown,
                             up ? kIfOperOperational : kIfOperNonOperational))
      m_Links[index & 1] = up;
  }

 private:
  mutable bool m_Links[2] = {false, false};
  mutable bool m_LinksRead = false;
};

}  // namespace

gui::IFrontPanel& BoardFrontPanel() {
  static CBoardFrontPanel panel;
  return panel;
}
