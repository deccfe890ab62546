#include "board_front_panel.h"

#include "board/panel.h"
#include "core/relay_control.h"

namespace {

constexpr uint32_t kFirstLampLine = 8;  // lamp i drives line i + 8 of "KEY1:"

class CBoardFrontPanel : public gui::IFrontPanel {
 public:
  bool GetLamp(int index) const override { return board::Lamps().Line(kFirstLampLine + uint32_t(index)); }
  bool GetRelay(int index) const override { return board::Pins().Pin(CRelayControl::kRelayPins[index & 1]); }
  bool GetInput(int index) const override { return board::Inputs().Input(uint32_t(index)); }
  void SetInput(int index, bool on) override { board::Inputs().SetInput(uint32_t(index), on); }
};

}  // namespace

gui::IFrontPanel& BoardFrontPanel() {
  static CBoardFrontPanel panel;
  return panel;
}
