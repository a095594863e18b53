// The save-option and open-option dialogs of the module, one runner per
// dialog: each shows its dialog modally on the record and answers 0 after OK
// (the choices written back), 100 after Cancel, 101 for a null record and,
// for the formats with the extra button, 570 when that button ended it.
#pragma once
#include "NexaErrorCodes.h"
#include "afxstr.h"

struct SEncodeParms;

CErrorAutoThrow GetSaveOptionsZT(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsBmp(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsCompression(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsEMF(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsEPS(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsFPX(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsGIF(SEncodeParms* parms, bool allowExtraButton);
CErrorAutoThrow GetSaveOptionsHDP(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsJP2(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsJPG(SEncodeParms* parms, bool allowExtraButton);
CErrorAutoThrow GetSaveOptionsMAC(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsPCX(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsPNG(SEncodeParms* parms, bool allowExtraButton);
CErrorAutoThrow GetSaveOptionsLUM(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsPXM(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsRAW(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsRLE(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsSCT(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsTGA(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsTIF(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsWMF(SEncodeParms* parms);
CErrorAutoThrow GetSaveOptionsWPG(SEncodeParms* parms);

// Raw-data open options: width, height, planes, interleave, colour order,
// inversion and header size.
CErrorAutoThrow GetRawOpenOptions(SEncodeParms* parms);

// The remembered answer of the missing-font dialog; null pointers skip their value.
void GetReplaceFontChoice(bool* useForAll, CString& face, int* reserved);
void ResetReplaceFontChoice();
