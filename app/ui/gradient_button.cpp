#include "ui/gradient_button.h"

#include <algorithm>

using namespace gui;

namespace {

uint32_t g_ShadeSeed = 1;

// Fills the palette: dark to mid over entries 0-128, mid to light over 128-255.
void FillPalette(CPackedDib& dib, Color dark, Color mid, Color light) {
  auto mix = [](int a, int b, int i) { return ((128 - i) * a + i * b) / 128; };
  for (int i = 0; i <= 128; ++i)
    dib.SetPaletteEntry(i, mix(dark.r, mid.r, i), mix(dark.g, mid.g, i), mix(dark.b, mid.b, i));
  for (int i = 1; i <= 128; ++i)
    dib.SetPaletteEntry(127 + i, mix(mid.r, light.r, i), mix(mid.g, light.g, i), mix(mid.b, light.b, i));
}

// One shading pass; `row` is counted from the bottom line upwards (storage order).
class CShader {
 public:
  CShader(CPackedDib& dib, int g)
      : m_Dib(dib),
        m_W(dib.GetWidth()),
        m_H(dib.GetHeight()),
        m_G(g),
        m_Lo(g),
        m_Hi(255 - g),
        m_N(32767 / std::max(2 * g, 1)) {}

  int Grain() const { return ShadeRand() / m_N - m_G; }
  void Put(int x, int row, int v) { m_Dib.GetPixels()[row * m_Dib.GetStride() + x] = uint8_t(v); }
  int Get(int x, int row) const { return m_Dib.GetPixels()[row * m_Dib.GetStride() + x]; }
  static int Cube(int t) { return (t * t * t / 128) / 128; }

  void Run(int type) {
    if (type == 8) return BrushedMetal();
    int a = (m_Hi - m_Lo) / 2;
    for (int y = 0; y < m_H; ++y) {
      int ty = 255 * y / m_H - 127;
      for (int x = 0; x < m_W; ++x) {
        int tx = 255 * (m_W - x) / m_W - 127;
        int v;
        switch (type) {
          case 1: v = m_Lo + a * y / m_H + a * (m_W - x) / m_W; break;
          case 2: v = m_Lo + (m_Hi - m_Lo) * y / m_H; break;
          case 3: v = m_Lo + (m_Hi - m_Lo) * (m_W - x) / m_W; break;
          case 4: v = Cube(ty) * (128 - m_G) / 128 + 128; break;
          case 5: v = Cube(tx) * (128 - m_G) / 128 + 128; break;
          case 6: v = std::clamp((Cube(ty) + Cube(tx)) * (128 - m_G) / 128 + 128, m_Lo, m_Hi); break;
          case 7: v = Cube(ty) * (128 - 2 * m_G) / 128 + 128; break;
          default: v = 128; break;
        }
        Put(x, y, v + Grain());
      }
    }
    if (type == 7) RoundEnds();
  }

 private:
  // Ramps the two ends of every row of type 7 into a rounded shape.
  void RoundEnds() {
    int k = std::min(m_W / 6, 16);
    int q = m_H * m_H / 4;
    if (k == 0 || q == 0) return;
    for (int y = 0; y < m_H; ++y) {
      int dy = y - m_H / 2;
      int r = m_W / 2 - k + dy * dy * k / q;
      for (int x = 0; x < m_W; ++x) {
        int dx = x - m_W / 2;
        int v = Get(x, y);
        if (dx > r) v = m_Lo + 128 * (m_W - x) / k;
        else if (dx + r < 0) v = m_Hi - 128 * x / k;
        Put(x, y, v + Grain());
      }
    }
  }

  void BrushedMetal() {
    m_Dib.FillPixels(0);
    for (int i = 0; i < 200; ++i) {
      int x0 = ShadeRand() % m_W, y0 = ShadeRand() % m_H;
      int len = ShadeRand() % std::max(m_W, m_H);
      int level = ShadeRand() % 41;
      for (int s = 0; s < len && x0 + s < m_W && y0 + s < m_H; ++s) Put(x0 + s, y0 + s, level);
    }
    int a = (m_Hi - m_Lo - 40) / 2;
    for (int y = 0; y < m_H; ++y)
      for (int x = 0; x < m_W; ++x) Put(x, y, Get(x, y) + a * y / m_H + a * (m_W - x) / m_W + ShadeRand() / m_N);
  }

  CPackedDib& m_Dib;
  int m_W, m_H, m_G, m_Lo, m_Hi, m_N;
};

}  // namespace

int ShadeRand() {
  g_ShadeSeed = g_ShadeSeed * 214013u + 2531011u;
  return int((g_ShadeSeed >> 16) & 0x7FFF);
}

void SeedShadeRand(uint32_t seed) { g_ShadeSeed = seed; }

void CGradientButton::SetGradient(int type, int granularity, int highlightPercent, int tintPercent, Color tint) {
  Rect wr = GetWindowRect();
  m_Highlight.Release();
  if (!m_Normal.Allocate(wr.Width(), wr.Height(), 8)) {
    m_Normal.Release();
    return;  // an empty button keeps an unpainted face
  }
  FillPalette(m_Normal, m_Dark, m_Mid, m_Light);
  m_Normal.TintPalette(tint, tintPercent);
  CShader(m_Normal, std::clamp(granularity, 0, 255)).Run(type);
  if (m_Highlight.CopyImage(m_Normal)) m_Highlight.TintPalette(m_Light, highlightPercent);
}

void CGradientButton::PaintFace(CDC& dc, const Rect& /*r: the image starts at the client origin*/) {
  if (m_Hover) {
    int offset = m_Pressed ? 1 : 0;
    m_Highlight.DrawAt(dc, offset, offset);
  } else {
    m_Normal.DrawAt(dc, 0, 0);
  }
}
