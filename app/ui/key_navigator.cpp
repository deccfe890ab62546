#include "ui/key_navigator.h"

#include <cstddef>

bool CKeyNavigator::Create(int n) {
  Release();
  if (n < 0) return false;
  m_Nodes.assign(size_t(n), NaviNode{});
  m_Current = 0;
  return true;
}

void CKeyNavigator::Release() {
  m_Nodes.clear();
  m_Current = 0;
}

const NaviNode* CKeyNavigator::GetNode(int index) const {
  if (index < 0 || size_t(index) >= m_Nodes.size()) return nullptr;
  return &m_Nodes[size_t(index)];
}

void CKeyNavigator::SetNode(int index, uintptr_t data, int up, int down, int left, int right) {
  if (!GetNode(index)) return;
  m_Nodes[size_t(index)] = {data, up, down, left, right};
}

void CKeyNavigator::SetNeighbour(int index, int direction, int neighbour) {
  if (!GetNode(index)) return;
  NaviNode& node = m_Nodes[size_t(index)];
  switch (direction) {
    case kUp: node.up = neighbour; break;
    case kDown: node.down = neighbour; break;
    case kLeft: node.left = neighbour; break;
    case kRight: node.right = neighbour; break;
    default: break;
  }
}

void CKeyNavigator::SetCurrent(int index) {
  if (GetNode(index)) m_Current = index;
}

uintptr_t CKeyNavigator::GetCurrentData() const {
  const NaviNode* node = GetNode(m_Current);
  return node ? node->data : 0;
}

bool CKeyNavigator::Move(int direction) {
  const NaviNode* node = GetNode(m_Current);
  if (!node) return false;
  int next = -1;
  switch (direction) {
    case kUp: next = node->up; break;
    case kDown: next = node->down; break;
    case kLeft: next = node->left; break;
    case kRight: next = node->right; break;
    default: return false;
  }
  if (!GetNode(next)) return false;
  m_Current = next;
  return true;
}

bool CKeyNavigator::BuildGrid(const std::vector<uintptr_t>& data, int first, int columns, int rows) {
  if (first < 0 || columns <= 0 || rows <= 0) return false;
  int n = columns * rows;
  if (data.size() < size_t(n) || size_t(first) + size_t(n) > m_Nodes.size()) return false;
  for (int i = 0; i < n; ++i) {
    int up = i < columns ? i + columns * (rows - 1) : i - columns;
    int down = i >= columns * (rows - 1) ? i - columns * (rows - 1) : i + columns;
    int left = i == 0 ? -1 : first + i - 1;
    int right = i == n - 1 ? -1 : first + i + 1;
    m_Nodes[size_t(first + i)] = {data[size_t(i)], first + up, first + down, left, right};
  }
  return true;
}
