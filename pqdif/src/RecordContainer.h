// Container record operations over the pool's general record tagged tagContainer.
#pragma once
#include "Record.h"

struct PQDIFContainerInfo;

// The record classes work on a general record from the pool: they fill and read its main
// collection and add no state of their own.
class PQDIF_R_Container {
 public:
  explicit PQDIF_R_Container(PQDIF_R_General& record) : m_Record(record) {}

  bool SetInfo(const PQDIFContainerInfo* info);
  bool UpdateInfo(const PQDIFContainerInfo* info);
  bool GetInfo(PQDIFContainerInfo* info);
  bool GetCompression(UINT4* style, UINT4* algorithm);

 private:
  PQDIF_R_General& m_Record;
};

// True when an optional text field holds the text that keeps its tag out of the file.
bool IsUnsetText(const char* text);
// Copies a zero-terminated text of at most 255 characters into a 256-character field.
void CopyText(char (&field)[256], const std::string& text);
