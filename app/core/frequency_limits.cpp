#include "core/frequency_limits.h"

#include <utility>

#include "core/comtrade_event_writer.h"
#include "core/indicator_lamps.h"
#include "foundation/wire_conn_mgr.h"

CFrequencyLimits::CFrequencyLimits(ISoeQueue* soe, Distribute distribute)
    : m_Soe(soe), m_Distribute(std::move(distribute)) {}

void CFrequencyLimits::Reset() {
  for (FrequencyEvent* e : {&m_Over, &m_Under}) {
    e->active = false;
    e->phase = 0;
  }
}

void CFrequencyLimits::Check(float f, float upper, float lower, const SYSTEMTIME& time) {
  if (f > upper) {
    if (!m_Over.active) Begin(m_Over, f, time);
    if (m_Under.active) End(m_Under, f, time);
  } else if (f < lower) {
    if (m_Over.active) End(m_Over, f, time);
    if (!m_Under.active) Begin(m_Under, f, time);
  } else {
    if (m_Over.active) End(m_Over, f, time);
    if (m_Under.active) End(m_Under, f, time);
  }
}

void CFrequencyLimits::Begin(FrequencyEvent& e, float f, const SYSTEMTIME& time) {
  SetIndicatorLamp(kFrequencyLamp);
  e.active = true;
  e.value = f;
  Report(e, time);
}

void CFrequencyLimits::End(FrequencyEvent& e, float f, const SYSTEMTIME& time) {
  e.active = false;
  // The lamp stays on while the other limit is still passed.
  if (!m_Over.active && !m_Under.active) ResetIndicatorLamp(kFrequencyLamp);
  e.value = f;
  Report(e, time);
}

void CFrequencyLimits::Report(const FrequencyEvent& e, const SYSTEMTIME& time) {
  EnsureExportFolders();
  SoeRecord record;
  record.time = time;
  record.type = e.type;
  record.begin = e.active ? 1 : 0;
  record.phase = e.phase;
  record.harmOrder = 0;
  record.value = e.value;
  if (m_Distribute) m_Distribute(record);
  if (m_Soe != nullptr) {
    m_Soe->PutSoeEvent(record);
    m_Soe->SignalSoeEvent();
  }
}
