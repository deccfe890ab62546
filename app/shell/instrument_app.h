// The application object: one copy of the program at a time, the main window run modally for
// the program's whole life.
#pragma once

class CInstrumentApp {
 public:
  // Runs the program on the started desktop; FALSE in every case (there is no loop after the
  // main window). The process exit code is in GetExitCode.
  bool InitInstance();
  int GetExitCode() const { return m_ExitCode; }

 private:
  int m_ExitCode = 0;
};
