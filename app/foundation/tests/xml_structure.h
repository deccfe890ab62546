// Checks of the XML document's position index, shared by the edit tests and the fuzz target.
#pragma once
#include <functional>
#include <string>

#include "foundation/xml_doc.h"

namespace kxtest {

// Every element with its depth, path and markup, walked through the index (on a copy, so the
// positions of `doc` stay).
inline std::string XmlStructure(const CXmlDoc& doc) {
  CXmlDoc copy;
  copy = doc;
  copy.ResetPositions();
  std::string out;
  std::function<void(int)> walk = [&](int depth) {
    while (copy.FindElement()) {
      out += std::to_string(depth) + " " + copy.GetElementPath(copy.GetCurrentPos()) + " " +
             copy.GetElementMarkup(copy.GetCurrentPos()) + "\n";
      copy.EnterElement();
      walk(depth + 1);
      copy.LeaveElement();
    }
  };
  walk(0);
  return out;
}

}  // namespace kxtest
