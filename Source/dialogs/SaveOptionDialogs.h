// The save-option dialogs with quality sliders, combo boxes, profile
// checks and numeric edits.
#pragma once
#include "NexaControls.h"
#include "QualitySlider.h"
#include "SaveOptionDialog.h"

// Declares dialogs that hold a record's choices in plain int members between LoadFields and
// StoreFields. RunSaveOptions builds such a dialog on the stack, so the members last for one run.
// The int members follow the controls either through data exchange, which reads them on OK, or
// through handlers that update them at once. Where there is a quality setting, a CQualitySlider
// ties edit, slider and number together, and the dialog just forwards its messages.
class CSaveOptDlgFPX final : public CSaveOptDlg {
public:
    CSaveOptDlgFPX();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // The quality controls are usable only while a compression is chosen.
    void OnCompression() { m_qualityControls.Enable(true); }
    void OnNoCompression() { m_qualityControls.Enable(false); }
    void OnQualityChange() { m_qualityControls.OnEditChange(); }
    void OnQualityKillFocus() { m_qualityControls.OnEditKillFocus(); }
    // A slider reports its moves to the parent window as WM_HSCROLL, which is why the dialog
    // receives them and passes them on.
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { m_qualityControls.OnHScroll(code, pos, bar); }
    CEdit m_qualityEdit;
    int m_compression = 0;
    CBuddySliderCtrl m_slider;
    int m_quality = 0;
    // Takes the three members by name, so they must stay declared above it: members are
    // constructed in declaration order and destroyed in reverse.
    CQualitySlider m_qualityControls{m_qualityEdit, m_slider, m_quality};
    DECLARE_MESSAGE_MAP()
};

class CSaveOptDlgHDP final : public CSaveOptDlg {
public:
    CSaveOptDlgHDP();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Both variant handlers go through this one switch: the first variant turns quality off, the
    // second turns it on.
    void EnableQuality(bool enable);
    void OnFirstVariant() { EnableQuality(false); }
    void OnSecondVariant() { EnableQuality(true); }
    void OnQualityChange() { m_qualityControls.OnEditChange(); }
    void OnQualityKillFocus() { m_qualityControls.OnEditKillFocus(); }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { m_qualityControls.OnHScroll(code, pos, bar); }
    int m_variant = 0;
    CEdit m_qualityEdit;
    CBuddySliderCtrl m_slider;
    int m_quality = 0;
    CQualitySlider m_qualityControls{m_qualityEdit, m_slider, m_quality};
    DECLARE_MESSAGE_MAP()
};

class CSaveOptDlgJP2 final : public CSaveOptDlg {
public:
    CSaveOptDlgJP2();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Works like EnableQuality in CSaveOptDlgHDP, but here choosing a method also enables the
    // controls.
    void EnableControls(bool enable);
    void OnFirstVariant() { EnableControls(false); }
    void OnMethodOrVariant() { EnableControls(true); }
    void OnQualityChange() { m_qualityControls.OnEditChange(); }
    void OnQualityKillFocus() { m_qualityControls.OnEditKillFocus(); }
    // The size edit has its own pair of handlers, as m_qualityControls is given only the quality
    // edit, slider and number.
    void OnSizeChange();
    void OnSizeKillFocus();
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { m_qualityControls.OnHScroll(code, pos, bar); }
    void ShowSize();
    int m_codeStream = 0;
    int m_variant = 0;
    int m_method = 0;
    CEdit m_qualityEdit;
    CEdit m_sizeEdit;
    CBuddySliderCtrl m_slider;
    int m_quality = 0;
    int m_size = 0;
    CQualitySlider m_qualityControls{m_qualityEdit, m_slider, m_quality};
    DECLARE_MESSAGE_MAP()
};

class CSaveOptDlgJPG final : public CSaveOptDlg {
public:
    CSaveOptDlgJPG();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Called from OnInitDialog and OnEncodingChange, so opening the dialog and changing the
    // encoding lead to the same enabled controls.
    void ApplyEncoding();
    void OnSubsamplingChange();
    void OnEncodingChange();
    void OnEmbedProfile();
    void OnQualityChange() { m_qualityControls.OnEditChange(); }
    void OnQualityKillFocus() { m_qualityControls.OnEditKillFocus(); }
    void OnHScroll(UINT code, UINT pos, CScrollBar* bar) { m_qualityControls.OnHScroll(code, pos, bar); }
    // A combo index, as is m_encoding. The selection handlers keep both current because
    // DoDataExchange attaches the combos but does not read their selection.
    int m_subsampling = 0;
    int m_quality = 0;
    int m_encoding = 0;
    int m_embedProfile = 0;
    CBuddySliderCtrl m_slider;
    // Read by DDX_Check on OK, so until then it may differ from the box on screen.
    int m_exif = 0;
    CEdit m_qualityEdit;
    CComboBox m_subsamplingCombo;
    CComboBox m_encodingCombo;
    CQualitySlider m_qualityControls{m_qualityEdit, m_slider, m_quality};
    DECLARE_MESSAGE_MAP()
};

class CSaveOptDlgLUM final : public CSaveOptDlg {
public:
    CSaveOptDlgLUM();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Relies on m_versionIndex being current, so OnVersionChange sets that first.
    void UpdateProfileCheck();
    void OnVersionChange();
    void OnEmbedProfile();
    int m_compression = 0;
    CComboBox m_versionCombo;
    int m_embedProfile = 0;
    // A combo entry and not a version number: version 12 is held here as 9. Only LoadFields and
    // StoreFields convert between the two.
    int m_versionIndex = 0;
    DECLARE_MESSAGE_MAP()
};

// Has no message map of its own, since it adds no handlers; messages are looked up in the map of
// CSaveOptDlg.
class CSaveOptDlgRAW final : public CSaveOptDlg {
public:
    CSaveOptDlgRAW();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    CQNumEdit m_headerEdit;
    // Receives the number from the edit through DDX_Text on OK, and gives m_headerEdit its
    // starting value in OnInitDialog.
    int m_headerSize = 0;
    int m_invert = 0;
    int m_interleave = 0;
    int m_colorOrder = 0;
};

class CSaveOptDlgTIF final : public CSaveOptDlg {
public:
    CSaveOptDlgTIF();
    void LoadFields(const SEncodeParms* rec) override;
    void StoreFields(SEncodeParms* rec) override;
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;

private:
    // Serves both as the click handler of the two model buttons and as a step of OnInitDialog.
    void ShowProfileName();
    void OnEmbedProfile();
    int m_compression = 0;
    // The index of the radio button in its group, 0 or 1 after loading, and not the plane count
    // stored in the record.
    int m_colorModel = 0;
    int m_embedProfile = 0;
    DECLARE_MESSAGE_MAP()
};
