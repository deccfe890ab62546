#include "core/voltage_presence.h"

#include <cmath>

void CVoltagePresence::OnRecord(const float voltRms[3], float limit, bool detectorIdle, bool communicationStarted) {
  if (m_FirstSeen) {
    for (int p = 0; p < 3; ++p) {
      const double change = std::fabs(static_cast<double>(voltRms[p]) - m_Previous[p]);
      if (voltRms[p] > limit && change / m_Previous[p] < 0.05) {
        if (detectorIdle) {
          m_Actions->SetVoltageEventState(0);
          m_Present = 1;
        }
        break;
      }
    }
  }
  m_FirstSeen = true;
  for (int p = 0; p < 3; ++p) m_Previous[p] = voltRms[p];
  if (communicationStarted) StartUpWindow(voltRms, limit);
}

void CVoltagePresence::StartUpWindow(const float voltRms[3], float limit) {
  if (m_Waiting) {
    if (voltRms[0] < limit || voltRms[1] < limit || voltRms[2] < limit) {
      ++m_Missing;
    } else {
      m_Waiting = false;
      m_CountdownActive = false;
      m_ReportsEnabled = 1;
      m_Actions->EnableEventReports(1);
    }
  }
  if (m_CountdownActive && --m_Countdown == 0) {
    m_CountdownActive = false;
    if (m_Missing == kWindowRecords) {
      m_Actions->EnableEventReports(0);
      m_ReportsEnabled = 0;
      m_Actions->ResetAlarmsAndLamps();
    }
  }
}
