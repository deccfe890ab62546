// What the parameter apply reads of the settings screens' controls. The screens implement
// these narrow interfaces over their edit fields, combo boxes and harmonic table.
#pragma once
#include <cstdint>

// Field numbers of the parameter screen's pages.
enum SysPageField {
  kSysPtRatio,
  kSysCtRatio,
  kSysPtN,
  kSysCtN,
  kSysStandVol,
  kSysI,
  kSysST,
  kSysStoreT,
  kSysMinVA,
  kSysVolClass,
  kSysZeroComponent
};
enum TransientPageField { kTrSwlStrVal, kTrDipStrVal, kTrIntrStrVal, kTrEleOver, kTrPstTmms, kTrPreTmms };
enum LimitPageField {
  kLmThdV,
  kLmCurThd,
  kLmVolOddHarm,
  kLmVolEvenHarm,
  kLmImbNgV,
  kLmCurImb,
  kLmHzDevLo,
  kLmHzDevUp,
  kLmPst,
  kLmPlt,
  kLmOverCur,
  kLmLongIntr,
  kLmVDevUp,
  kLmVDevLo
};

// A numeric edit field: mode 0 integer, 1 floating, 2 IPv4 address.
class IPQEdit {
 public:
  virtual ~IPQEdit() = default;
  virtual int32_t GetMode() const = 0;
  virtual int32_t GetIntValue() const = 0;
  virtual float GetFloatValue() const = 0;
};

// A page of the parameter screen: its edit fields by field number;
// null for a field the page does not have.
class ISettingsPage {
 public:
  virtual ~ISettingsPage() = default;
  virtual const IPQEdit* GetEdit(int field) const = 0;
};

class IComboBoxExtend {
 public:
  virtual ~IComboBoxExtend() = default;
  virtual int32_t GetCurSel() const = 0;  // -1 when nothing is selected
};

// The harmonic current limit table of the limit tab.
class IHarmCurCtrl {
 public:
  static constexpr int kValueCount = 24;  // orders 2 to 25
  virtual ~IHarmCurCtrl() = default;
  virtual void GetValues(float values[kValueCount]) const = 0;
};

// Integer edit: the value converted to f32; float edit: its value; other modes leave `out`.
void GetEditFloat(const IPQEdit& edit, float* out);
// Integer edit: its value; float edit: the value truncated toward zero (saturated where it has
// no i32); other modes leave `out`.
void GetEditInt(const IPQEdit& edit, int32_t* out);
