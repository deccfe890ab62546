// Focus grid: moves a current position between cells or controls with the arrow keys.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

struct NaviNode {
  uintptr_t data = 0;  // the caller's pointer or identifier
  int32_t up = -1;
  int32_t down = -1;
  int32_t left = -1;
  int32_t right = -1;
};

class CKeyNavigator {
 public:
  enum Direction { kUp = 0, kDown = 1, kLeft = 2, kRight = 3 };

  // Replaces the nodes with n nodes without neighbours; the current index becomes 0.
  bool Create(int n);
  void SetNode(int index, uintptr_t data, int up, int down, int left, int right);
  void SetNeighbour(int index, int direction, int neighbour);
  void SetCurrent(int index);
  uintptr_t GetCurrentData() const;
  int GetCurrentIndex() const { return m_Current; }
  void Release();
  // False when the current node has no neighbour that way (or no node exists).
  bool Move(int direction);
  // Fills columns x rows nodes from `first` in row order with data[i]: up and down wrap within
  // a column, left and right run along the row order and stop at both ends. False, with nothing
  // changed, when the nodes do not exist or `data` is too short.
  bool BuildGrid(const std::vector<uintptr_t>& data, int first, int columns, int rows);
  const NaviNode* GetNode(int index) const;

 private:
  std::vector<NaviNode> m_Nodes;
  int32_t m_Current = 0;
};
