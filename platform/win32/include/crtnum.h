// Number-to-text conversions of the C run-time that the module's stored
// settings depend on.
#pragma once

// `digits` significant digits in the run-time's own form: fixed notation
// where the exponent allows, trailing zeros dropped but the decimal point
// kept ("11." for 11.0), else exponential with a three-digit exponent
// ("1.5e+020"). `buffer` needs digits + 10 characters. Returns `buffer`.
char* _gcvt(double value, int digits, char* buffer);
