// The listener of the navigation tree: told the id of each chosen item, it runs the handler of
// that item. The handlers do nothing here; the main window overrides them.
#pragma once
#include <string>

#include "ce/debug.h"

class CNaviListener {
 public:
  virtual ~CNaviListener() = default;
  // An item was chosen (by key or tap): "Clicked ID = <id>\r\n" to the debug output, then the
  // item's handler; FALSE for an id without handler (the branch items). The tree ignores the
  // result.
  virtual bool OnItemClicked(int itemId) {
    ce::DebugOutput("Clicked ID = " + std::to_string(itemId) + "\r\n");
    switch (itemId) {
      case 2: OnNaviItem2(); break;
      case 3: OnNaviItem3(); break;
      case 4: OnNaviItem4(); break;
      case 10: OnNaviItem10(); break;
      case 22: OnNaviItem22(); break;
      case 23: OnNaviItem23(); break;
      case 25: OnNaviItem25(); break;
      case 26: OnNaviItem26(); break;
      case 27: OnNaviItem27(); break;
      case 28: OnNaviItem28(); break;
      case 29: OnNaviItem29(); break;
      case 42: OnNaviItem42(); break;
      case 41: OnNaviItem41(); break;
      case 50: OnNaviItem50(); break;
      case 61: OnNaviItem61(); break;
      case 62: OnNaviItem62(); break;
      case 71: OnNaviItem71(); break;
      case 73: OnNaviItem73(); break;
      case 74: OnNaviItem74(); break;
      case 81: OnNaviItem81(); break;
      case 83: OnNaviItem83(); break;
      case 84: OnNaviItem84(); break;
      case 85: OnNaviItem85(); break;
      case 86: OnNaviItem86(); break;
      case 87: OnNaviItem87(); break;
      default: return false;
    }
    return true;
  }
  virtual void OnNaviItem2() {}
  virtual void OnNaviItem3() {}
  virtual void OnNaviItem4() {}
  virtual void OnNaviItem10() {}
  virtual void OnNaviItem22() {}
  virtual void OnNaviItem23() {}
  virtual void OnNaviItem25() {}
  virtual void OnNaviItem26() {}
  virtual void OnNaviItem27() {}
  virtual void OnNaviItem28() {}
  virtual void OnNaviItem29() {}
  virtual void OnNaviItem42() {}
  virtual void OnNaviItem41() {}
  virtual void OnNaviItem50() {}
  virtual void OnNaviItem61() {}
  virtual void OnNaviItem62() {}
  virtual void OnNaviItem71() {}
  virtual void OnNaviItem73() {}
  virtual void OnNaviItem74() {}
  virtual void OnNaviItem81() {}
  virtual void OnNaviItem83() {}
  virtual void OnNaviItem84() {}
  virtual void OnNaviItem85() {}
  virtual void OnNaviItem86() {}
  virtual void OnNaviItem87() {}
};
