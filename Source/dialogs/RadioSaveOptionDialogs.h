// The save-option dialogs made only of radio-button groups.
#pragma once
#include "SaveOptionDialog.h"

// One radio group: where its buttons start and how its index maps to a record field.
struct RadioGroupSpec {
    UINT firstButton;
    encfield::Mapping mapping;
};

struct RadioDialogSpec {
    UINT templateId;
    // How many entries of groups are in use. The loops in CRadioSaveOptDlg run up to it, so it
    // must not exceed 2.
    int groupCount;
    RadioGroupSpec groups[2];
    // A field every OK writes whatever was there (the ZT version), or null.
    const encfield::Field* fixedField;
    // Read only when fixedField is set.
    int fixedValue;
};

// Drives its fields and data exchange from a row, so a new format needs a row and a constructor
// but no new logic.
class CRadioSaveOptDlg : public CSaveOptDlg {
public:
    explicit CRadioSaveOptDlg(const RadioDialogSpec& spec);
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    int Choice(int group) const { return m_choice[group]; }

private:
    // A reference, so the row must outlive the dialog.
    const RadioDialogSpec& m_spec;
    int m_choice[2] = {0, 0};
};

// The closing brace has no semicolon because each use below supplies it.
#define NEXA_RADIO_DIALOG(name) \
    class name final : public CRadioSaveOptDlg { \
    public: \
        name(); \
    }
NEXA_RADIO_DIALOG(CSaveOptDlgZT);
NEXA_RADIO_DIALOG(CSaveOptDlgBmp);
NEXA_RADIO_DIALOG(CSaveOptDlgCompression);
NEXA_RADIO_DIALOG(CSaveOptDlgEMF);
NEXA_RADIO_DIALOG(CSaveOptDlgWMF);
NEXA_RADIO_DIALOG(CSaveOptDlgEPS);
NEXA_RADIO_DIALOG(CSaveOptDlgGIF);
NEXA_RADIO_DIALOG(CSaveOptDlgMAC);
NEXA_RADIO_DIALOG(CSaveOptDlgPCX);
NEXA_RADIO_DIALOG(CSaveOptDlgPNG);
NEXA_RADIO_DIALOG(CSaveOptDlgPXM);
NEXA_RADIO_DIALOG(CSaveOptDlgRLE);
NEXA_RADIO_DIALOG(CSaveOptDlgSCT);
NEXA_RADIO_DIALOG(CSaveOptDlgTGA);
NEXA_RADIO_DIALOG(CSaveOptDlgWPG);
#undef NEXA_RADIO_DIALOG
