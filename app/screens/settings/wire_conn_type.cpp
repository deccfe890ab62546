#include "wire_conn_type.h"

CWireConnType::CWireConnType(gui::CWnd* parent) : CBlankPage("CWireConnType", IDD_WIRE_CONN_TYPE, parent) {}

void CWireConnType::HideWirePicture() { TraceNotBuilt("HideWirePicture"); }
