// Window-less elements: objects that draw into a bitmap of their own, copy it onto a parent
// window and take the front-panel keys through virtual operations. CTextElement is a one-line
// text entry with a label; CNumberElement a decimal number entry with a range.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "gui/dc.h"
#include "gui/window.h"

class CBaseUIObject {
 public:
  CBaseUIObject();
  virtual ~CBaseUIObject();
  CBaseUIObject(const CBaseUIObject&) = delete;
  CBaseUIObject& operator=(const CBaseUIObject&) = delete;

  // Makes the element's bitmap (the rectangle's size) on `parent`, in its client coordinates.
  virtual bool Create(gui::CWnd* parent, const gui::Rect& rect);
  virtual void Destroy();
  // Copies the bitmap to the rectangle's place in `dc`, or, with none, onto the parent.
  virtual void Paint(gui::CDC* dc);
  virtual const char* GetClassName() const { return "CBaseUIObject"; }
  virtual void OnKeyUp() {}
  virtual void OnKeyDown() {}
  virtual void OnKeyLeft() {}
  virtual void OnKeyRight() {}
  virtual void OnKeyOk() {}
  virtual void OnKeyCancel() {}
  virtual void SetFocus() {}
  virtual void KillFocus() {}
  virtual void Commit() {}
  virtual bool IsChanged() { return false; }

  const gui::Rect& GetRect() const { return m_Rect; }
  const gui::CBitmap& GetBitmap() const { return m_Bitmap; }

 protected:
  // Shared by all elements: label font (18 px) and text font (20 px), weight 500.
  static const gui::CFont& LabelFont();
  static const gui::CFont& TextFont();

  gui::CWnd* m_Parent = nullptr;
  gui::Rect m_Rect;
  gui::CDC m_MemDC;
  gui::CBitmap m_Bitmap;

 private:
  static int s_InstanceCount;
  static gui::CFont s_LabelFont;
  static gui::CFont s_TextFont;
};

class CTextElement : public CBaseUIObject {
 public:
  // The characters an edit can step through; the last is a space.
  static constexpr const char kCharSet[] = "0123456789abcdefghijklmnopqrstuvwxyz_- ";
  static constexpr int kCharCount = sizeof(kCharSet) - 1;

  CTextElement() = default;

  void OnKeyUp() override;
  void OnKeyDown() override;
  void OnKeyLeft() override;
  void OnKeyRight() override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  void SetFocus() override;
  void KillFocus() override;
  void Commit() override;
  bool IsChanged() override;

  virtual void SetLabel(const std::string& label);
  // Copies characters up to the first 0 or the length; the rest of the positions become empty.
  virtual void SetText(const std::u16string& text);
  // The text up to the first empty position.
  virtual std::u16string GetText() const;
  virtual bool IsEditing() const { return m_Editing != 0; }
  using CBaseUIObject::Create;
  virtual bool Create(gui::CWnd* parent, const gui::Rect& rect, int labelWidth, int length);
  // Moves the element so that its top-left corner is (x, y).
  virtual void MoveTo(int x, int y);
  virtual void StepChar(bool up);
  virtual void MoveCursor(bool left);
  virtual void Draw();
  virtual void UpdatePositions(int first);

  int GetCursor() const { return m_Cursor; }
  int GetLength() const { return m_Length; }
  bool HasFocus() const { return m_Focused != 0; }
  const gui::Rect& GetCursorRect() const { return m_CursorRect; }

 protected:
  // Draws the element and copies it onto the parent; every key, focus and edit operation ends so.
  void Refresh();
  // A space under the cursor followed by an empty position becomes empty again.
  void DropTrailingSpace();
  std::u16string BufferText() const;

  std::vector<char16_t> m_Text;  // length + 1, 0 marks an empty position
  std::vector<int32_t> m_Positions;
  int32_t m_Length = 8;
  int32_t m_Cursor = 0;
  int32_t m_LabelWidth = 0;
  int32_t m_Focused = 0;
  int32_t m_Editing = 0;
  gui::Rect m_LabelRect, m_LabelTextRect, m_ValueRect, m_ValueTextRect, m_CursorRect;
  std::string m_Label;
  std::u16string m_SavedText;
  std::u16string m_CommittedText;

 private:
  static void BuildTables(gui::CDC& dc);
  int CharWidth(char16_t c);
  static uint16_t s_Index[256];
  static int32_t s_Width[256];
  static bool s_TablesBuilt;
};

class CNumberElement : public CTextElement {
 public:
  CNumberElement() = default;

  void StepChar(bool up) override;
  void MoveCursor(bool left) override;
  void OnKeyOk() override;
  void OnKeyCancel() override;
  // Creates the element for `decimals` decimals and the integer digits the maximum needs, and
  // shows `value`.
  virtual bool Setup(gui::CWnd* parent, const gui::Rect& rect, int labelWidth, double value, double minimum,
                     double maximum, int decimals);
  // Shows the value zero-padded to the full length.
  void SetValue(double v);
  // Parses the text into the value.
  double GetValue();
  int GetIntegerDigits() const { return m_IntegerDigits; }

 private:
  double m_Maximum = 9999.0;
  double m_Minimum = 0.0;
  double m_Value = 0.0;
  double m_SavedValue = 0.0;
  int32_t m_IntegerDigits = 4;
};
