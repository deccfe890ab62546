#include "ui/key_event.h"

#include "ce/debug.h"

void CkeyEvent::OnKeyLeft() { ce::DebugOutput("Not Implement CkeyEvent OnKeyLeft\r\n"); }
void CkeyEvent::OnKeyRight() { ce::DebugOutput("Not Implement CkeyEvent OnKeyRight\r\n"); }
void CkeyEvent::OnKeyUp() { ce::DebugOutput("Not Implement CkeyEvent OnKeyUp\r\n"); }
void CkeyEvent::OnKeyDown() { ce::DebugOutput("Not Implement CkeyEvent OnKeyDown\r\n"); }
void CkeyEvent::OnKeyOk() { ce::DebugOutput("Not Implement CkeyEvent OnKeyOk\r\n"); }
void CkeyEvent::OnKeyCancel() { ce::DebugOutput("Not Implement CkeyEvent OnKeyCancel\r\n"); }
