// Setting a value field from a number whatever its mode, shared by the settings pages.
#pragma once
#include <cstdint>

class CPQEdit;

// Integer field: the value; decimal field: the value as a float; address and text fields are
// left unchanged.
void SetEditFromInt(CPQEdit& edit, int32_t value);
// Integer field: the value truncated toward zero (saturated to the i32 range, NaN as 0); decimal
// field: the value; address and text fields are left unchanged.
void SetEditFromFloat(CPQEdit& edit, float value);
