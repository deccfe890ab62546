// A packed device-independent bitmap: one block holding the 40-byte header, the palette and the
// pixel rows (bottom-up), drawn through a section made on first use.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/dc.h"

class CPackedDib {
 public:
  CPackedDib() = default;
  virtual ~CPackedDib() = default;

  // Releases everything, then makes a w x h image of `bits` per pixel with a zeroed palette and
  // zeroed pixels. Returns the block, or null for an empty or unsupported size.
  uint8_t* Allocate(int width, int height, int bits);
  void Release();
  // Ignored when the index is not below the entry count.
  void SetPaletteEntry(int index, int red, int green, int blue);
  gui::Color GetPaletteEntry(int index) const;
  // Every palette entry moves `percent` (at most 100) towards `color`, truncating.
  void TintPalette(gui::Color color, int percent);
  // Entry i becomes grey i scaled over the entries (first black, last white).
  void MakeGrayPalette();
  // Allocates the same size and depth and copies the whole block.
  bool CopyImage(const CPackedDib& other);

  uint8_t* GetPixels();
  const uint8_t* GetPixels() const;
  int GetStride() const { return m_Stride; }
  int GetWidth() const { return m_Width; }
  int GetHeight() const { return m_Height; }
  int GetDepth() const { return m_Bits; }
  int GetTotalSize() const { return int(m_Block.size()); }
  int GetPaletteBytes() const { return m_Entries * 4; }
  int GetPaletteEntryCount() const { return m_Entries; }
  const std::vector<uint8_t>& GetBlock() const { return m_Block; }

  // 8-bit images: sets every pixel / one pixel (row y counted from the top; ignored outside).
  void FillPixels(uint8_t value);
  void SetPixel8(int x, int y, uint8_t index);
  int GetPixel8(int x, int y) const;  // -1 outside the image or for another depth

  // Writes a .bmp file (14-byte file header, then the block); false for an empty path or image.
  bool SaveToFile(const std::string& path) const;
  // Copies the pixels through the palette to (x, y) at full size; nothing for an empty image.
  void DrawAt(gui::CDC& dc, int x, int y);

 private:
  int PaletteIndexAt(int x, int rowFromBottom) const;

  std::vector<uint8_t> m_Block;
  int m_Width = 0;
  int m_Height = 0;
  int m_Bits = 0;
  int m_Stride = 0;
  int m_Entries = 0;
  gui::CBitmap m_Section;  // made on first drawing, dropped by Allocate and Release
};
