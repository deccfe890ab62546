#include "ui/packed_dib.h"

#include <algorithm>
#include <fstream>

namespace {

constexpr int kHeaderBytes = 40;
constexpr int kFileHeaderBytes = 14;

void Put16(uint8_t* p, uint32_t v) {
  p[0] = uint8_t(v);
  p[1] = uint8_t(v >> 8);
}

void Put32(uint8_t* p, uint32_t v) {
  Put16(p, v & 0xFFFF);
  Put16(p + 2, v >> 16);
}

int EntriesFor(int bits) {
  switch (bits) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
  }
}

}  // namespace

uint8_t* CPackedDib::Allocate(int width, int height, int bits) {
  Release();
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return nullptr;
  if (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return nullptr;
  m_Width = width;
  m_Height = height;
  m_Bits = bits;
  m_Stride = ((bits * width + 31) / 32) * 4;
  m_Entries = EntriesFor(bits);
  m_Block.assign(size_t(kHeaderBytes + m_Entries * 4 + m_Stride * height), 0);
  uint8_t* h = m_Block.data();
  Put32(h, kHeaderBytes);
  Put32(h + 4, uint32_t(width));
  Put32(h + 8, uint32_t(height));
  Put16(h + 12, 1);
  Put16(h + 14, uint32_t(bits));
  Put32(h + 20, uint32_t(m_Stride * height));  // compression BI_RGB (0) before it
  return h;
}

void CPackedDib::Release() {
  m_Block.clear();
  m_Block.shrink_to_fit();
  m_Width = m_Height = m_Bits = m_Stride = m_Entries = 0;
  m_Section.Release();
}

void CPackedDib::SetPaletteEntry(int index, int red, int green, int blue) {
  if (index < 0 || index >= m_Entries) return;
  uint8_t* e = m_Block.data() + kHeaderBytes + index * 4;
  e[0] = uint8_t(blue);
  e[1] = uint8_t(green);
  e[2] = uint8_t(red);
  e[3] = 0;
}

gui::Color CPackedDib::GetPaletteEntry(int index) const {
  if (index < 0 || index >= m_Entries) return {};
  const uint8_t* e = m_Block.data() + kHeaderBytes + index * 4;
  return gui::Rgb(e[2], e[1], e[0]);
}

void CPackedDib::TintPalette(gui::Color color, int percent) {
  int p = std::min(percent, 100);
  auto mix = [p](int c, int k) { return (c * (100 - p) + k * p) / 100; };
  for (int i = 0; i < m_Entries; ++i) {
    gui::Color c = GetPaletteEntry(i);
    SetPaletteEntry(i, mix(c.r, color.r), mix(c.g, color.g), mix(c.b, color.b));
  }
}

void CPackedDib::MakeGrayPalette() {
  if (m_Entries < 2) return;
  for (int i = 0; i < m_Entries; ++i) {
    int grey = i * 255 / (m_Entries - 1);
    SetPaletteEntry(i, grey, grey, grey);
  }
}

bool CPackedDib::CopyImage(const CPackedDib& other) {
  if (&other == this) return true;
  if (!Allocate(other.m_Width, other.m_Height, other.m_Bits)) return false;
  m_Block = other.m_Block;
  return true;
}

uint8_t* CPackedDib::GetPixels() { return m_Block.empty() ? nullptr : m_Block.data() + kHeaderBytes + m_Entries * 4; }

const uint8_t* CPackedDib::GetPixels() const {
  return m_Block.empty() ? nullptr : m_Block.data() + kHeaderBytes + m_Entries * 4;
}

void CPackedDib::FillPixels(uint8_t value) {
  if (uint8_t* p = GetPixels()) std::fill(p, p + m_Stride * m_Height, value);
}

void CPackedDib::SetPixel8(int x, int y, uint8_t index) {
  if (m_Bits != 8 || x < 0 || y < 0 || x >= m_Width || y >= m_Height) return;
  GetPixels()[(m_Height - 1 - y) * m_Stride + x] = index;
}

int CPackedDib::GetPixel8(int x, int y) const {
  if (m_Bits != 8 || x < 0 || y < 0 || x >= m_Width || y >= m_Height) return -1;
  return GetPixels()[(m_Height - 1 - y) * m_Stride + x];
}

bool CPackedDib::SaveToFile(const std::string& path) const {
  if (path.empty() || m_Block.empty()) return false;
  std::ofstream out(path, std::ios::binary);
  if (!out) return false;
  uint8_t fh[kFileHeaderBytes] = {'B', 'M'};
  Put32(fh + 2, uint32_t(m_Block.size() + kFileHeaderBytes));
  Put32(fh + 10, uint32_t(kFileHeaderBytes + kHeaderBytes + GetPaletteBytes()));
  out.write(reinterpret_cast<const char*>(fh), sizeof fh);
  out.write(reinterpret_cast<const char*>(m_Block.data()), std::streamsize(m_Block.size()));
  return bool(out);
}

int CPackedDib::PaletteIndexAt(int x, int rowFromBottom) const {
  const uint8_t* row = GetPixels() + rowFromBottom * m_Stride;
  int bitPos = x * m_Bits;
  int shift = 8 - m_Bits - bitPos % 8;
  return (row[bitPos / 8] >> shift) & ((1 << m_Bits) - 1);
}

void CPackedDib::DrawAt(gui::CDC& dc, int x, int y) {
  if (m_Block.empty()) return;
  if (m_Section.IsNull() && !m_Section.Create(m_Width, m_Height)) return;
  const uint8_t* pixels = GetPixels();
  for (int row = 0; row < m_Height; ++row) {
    int top = m_Height - 1 - row;
    for (int col = 0; col < m_Width; ++col) {
      gui::Color c;
      if (m_Entries > 0) {
        c = GetPaletteEntry(PaletteIndexAt(col, row));
      } else {
        const uint8_t* p = pixels + row * m_Stride + col * (m_Bits / 8);
        c = gui::Rgb(p[2], p[1], p[0]);
      }
      m_Section.SetPixel(col, top, c);
    }
  }
  gui::CDC src(m_Section);
  dc.BitBlt(x, y, m_Width, m_Height, src, 0, 0);
}
