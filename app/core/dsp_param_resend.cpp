#include "core/dsp_param_resend.h"

#include "foundation/system_helpers.h"

void CDspParamResend::ResendParam(const DspSysValues& values) {
  if (!m_Link->IsCreated()) return;
  const int sent = m_Link->UpdateParam([&values](DspParamPacket& packet) {
    packet.firstCt = values.ctRatio;
    packet.firstPt = values.ptRatio;
    packet.ct = values.ct;
    packet.pt = values.pt;
    packet.curRMS = values.curRms;
    packet.volRMS = values.volRms;
    for (uint32_t& interval : packet.statIntervals) interval = values.statInterval;
    packet.pt_n = values.pt_n;
    packet.ct_n = values.ct_n;
    packet.enableExtZeroComponent = values.enableExtZeroComponent;
  });
  if (!sent) TraceError("DSP parameter resend failed");
}
