// An XML file of any bytes: decoded, parsed and walked element by element.
#include <cstdint>
#include <string>

#include "fuzz_input.h"
#include "xml_doc.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CXmlDoc doc;
  if (!doc.LoadFile(kxfuzz::WriteFile("in.xml", {reinterpret_cast<const char*>(data), size}))) return 0;
  std::string seen;
  while (doc.FindElement()) {
    seen += doc.GetElementName(doc.GetCurrentPos()) + doc.GetCurrentAttribute("name");
    if (doc.FindChildElement()) seen += doc.GetChildAttribute("inst");
    if (!doc.EnterElement()) break;
  }
  return 0;
}
