#include "fluct_flick.h"

CFluctFlick::CFluctFlick(gui::CWnd* parent) : CBlankPage("CFluctFlick", IDD_FLUCT_FLICK, parent) {}

void CFluctFlick::Init(const ValueScreenData* data) {
  m_Record = data->record;
  m_pDisplayLock = data->displayLock;
  SetMainWnd(data->mainWnd);
}

void CFluctFlick::ShowFluctuationView() { TraceNotBuilt("ShowFluctuationView"); }

void CFluctFlick::ShowFlickerView() { TraceNotBuilt("ShowFlickerView"); }

void CFluctFlick::OnDataUpdate() { TraceFirstNotice("OnDataUpdate"); }
