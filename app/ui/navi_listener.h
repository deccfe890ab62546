// The listener of the navigation tree: told the id of each chosen item.
#pragma once

class CNaviListener {
 public:
  virtual ~CNaviListener() = default;
  // An item was chosen (by key or tap); the result is not used by the tree.
  virtual bool OnItemClicked(int itemId) = 0;
};
