#include "harm_analy.h"

CHarmAnaly::CHarmAnaly(gui::CWnd* parent) : CBlankPage("CHarmAnaly", IDD_HARM_ANALY, parent) {}

void CHarmAnaly::Init(const HarmonicScreenData* data) {
  m_Record = data->record;
  m_pDisplayLock = data->displayLock;
  SetMainWnd(data->mainWnd);
}

void CHarmAnaly::ShowVoltageSpectrum() { TraceNotBuilt("ShowVoltageSpectrum"); }

void CHarmAnaly::ShowVoltageTable() { TraceNotBuilt("ShowVoltageTable"); }

void CHarmAnaly::ShowCurrentSpectrum() { TraceNotBuilt("ShowCurrentSpectrum"); }

void CHarmAnaly::ShowCurrentTable() { TraceNotBuilt("ShowCurrentTable"); }

void CHarmAnaly::ShowContentTable() { TraceNotBuilt("ShowContentTable"); }

void CHarmAnaly::ShowVoltageCurrentTable() { TraceNotBuilt("ShowVoltageCurrentTable"); }

void CHarmAnaly::ShowHarmonicPowerTable() { TraceNotBuilt("ShowHarmonicPowerTable"); }

void CHarmAnaly::OnDataUpdate() { TraceFirstNotice("OnDataUpdate"); }
