// CDspParamResend: the parameter apply's resend of the DSP parameter packet over a DSP link.
#pragma once
#include "core/dsp_link.h"
#include "foundation/param_apply_ports.h"

class CDspParamResend : public IDspParamSender {
 public:
  explicit CDspParamResend(CDspLink* link) : m_Link(link) {}

  // Edits the link's packet in place, replacing the measurement-point values and all seven
  // statistic intervals, and sends it as one step under the link's send lock; nothing while the
  // link is not created. A failed send is traced.
  void ResendParam(const DspSysValues& values) override;

 private:
  CDspLink* m_Link;
};
