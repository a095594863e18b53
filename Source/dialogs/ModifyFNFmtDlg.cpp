// The template editor: the available tokens on one side, the template's
// tokens in order on the other, an editor for the selected token's option,
// the dash choice, and the template and a sample name shown as they change.
#include "ModifyFNFmtDlg.h"
#include "DialogIds.h"
#include "DialogResources.h"
#include "FileNmFmt.h"
#include "NexaControls.h"

using namespace dlgid;

namespace {

// Characters that may not stay in a literal or named token.
constexpr char16_t kForbidden[] = u"<>:\"/\\|?*'";

// Every editor and label the token kinds show.
constexpr UINT kEditors[] = {kDateLabel, kDateCombo, kTimeLabel, kTimeCombo, kCounterLabel, kCounterEdit,
                             kTextLabel, kTextEdit, kCaseLabel, kCaseCombo};

struct KindEditor {
    UINT label;
    UINT editor;
};
// Kinds 0 to 4; named tokens have no editor.
constexpr KindEditor kKindEditors[] = {
    {kTextLabel, kTextEdit}, {kCounterLabel, kCounterEdit}, {kDateLabel, kDateCombo},
    {kTimeLabel, kTimeCombo}, {kCaseLabel, kCaseCombo}};

// These kinds are written to the template in quotes and without an option; the others are written
// as a name with an option.
bool IsLiteralKind(uint32_t kind) { return kind == kTokenText || kind >= kTokenNamed2; }

// Putting the text back raises the edit's change handler again.
void PutBack(CEdit& edit, const CString& text) {
    // The caller must return right after this call: the nested change handler has by then stored
    // the text and refreshed the preview.
    edit.SetWindowText(text);
    // Setting the text moves the caret to the start, so it goes back to the end where typing can
    // continue.
    int end = edit.GetWindowTextLength();
    edit.SetSel(end, end);
}

}  // namespace

BEGIN_MESSAGE_MAP(CModifyFNFmtDlg, CDialog)
    ON_BN_CLICKED(kAddButton, OnAdd)
    ON_BN_CLICKED(kRemoveButton, OnRemove)
    ON_BN_CLICKED(kUpButton, OnUp)
    ON_BN_CLICKED(kDownButton, OnDown)
    ON_LBN_SELCHANGE(kTemplateList, OnTemplateSelChange)
    ON_CBN_SELCHANGE(kDateCombo, OnDateChange)
    ON_CBN_CLOSEUP(kDateCombo, OnDateChange)
    ON_CBN_SELCHANGE(kTimeCombo, OnTimeChange)
    ON_CBN_CLOSEUP(kTimeCombo, OnTimeChange)
    ON_CBN_SELCHANGE(kCaseCombo, OnCaseChange)
    ON_CBN_CLOSEUP(kCaseCombo, OnCaseChange)
    ON_EN_CHANGE(kCounterEdit, OnCounterChange)
    ON_EN_CHANGE(kTextEdit, OnTextChange)
    ON_BN_CLICKED(kDashCheck, OnDashClicked)
    ON_BN_CLICKED(kEditorHelp, OnHelpButton)
    ON_WM_DESTROY()
END_MESSAGE_MAP()

CModifyFNFmtDlg::CModifyFNFmtDlg(CWnd* parent) : CDialog(kFileNameEditor, parent) {}

void CModifyFNFmtDlg::DoDataExchange(CDataExchange* pDX) {
    CDialog::DoDataExchange(pDX);
    DDX_Control(pDX, kUpButton, m_upButton);
    DDX_Control(pDX, kDownButton, m_downButton);
}

BOOL CModifyFNFmtDlg::OnInitDialog() {
    CDialogResourceScope scope;
    CDialog::OnInitDialog();
    CWnd* owner = m_pParentWnd ? m_pParentWnd : this;
    // The font still belongs to the window it was taken from; the dialog only borrows it and must
    // not delete it.
    m_parentFont = owner->GetFont();

    const SFileNameVocabulary& vocabulary = m_pFormatter->Vocabulary();
    struct { UINT id; const CString& list; } combos[] = {
        {kCaseCombo, vocabulary.caseList}, {kDateCombo, vocabulary.dateList}, {kTimeCombo, vocabulary.timeList}};
    for (auto& c : combos) {
        CDlgItem<CComboBox> combo(this, int(c.id));
        if (combo) FillComboFromString(*combo, c.list, true, nullptr);
    }
    {
        // The image module is the editor's own; without it the buttons carry no image.
        CDialogResourceScope images(u"NexaXUI");
        m_upButton.SetImage(kUpImage);
        m_downButton.SetImage(kDownImage);
    }
    // Runs while the template list is still empty, so its call to ShowItemEditors hides all
    // editors and disables both move buttons.
    FillAvailableTokens();

    if (!m_template.IsEmpty()) {
        m_pFormatter->SetFormat(m_template);
        const CString kindNames[] = {vocabulary.textName, vocabulary.counterName, vocabulary.dateName,
                                     vocabulary.timeName, vocabulary.documentName};
        CDlgItem<CListBox> list(this, kTemplateList);
        // These refer to the formatter's own vectors, which any SetFormat or FormatName call
        // rebuilds. Nothing in the loop may refresh the preview, so UpdatePreview waits until all
        // items are in.
        const auto& kinds = m_pFormatter->TokenKinds();
        const auto& parameters = m_pFormatter->TokenParameters();
        for (size_t i = 0; i < kinds.size(); ++i) {
            // The kind is the index into kindNames for 0 to 4, so that array must follow the enum.
            // A named token shows its parameter, which is its name right after parsing.
            SFNFmtToken token{kinds[i] <= kTokenDocument ? kindNames[kinds[i]] : parameters[i], parameters[i], kinds[i]};
            AddTokenItem(*list, list->GetCount(), token);
        }
    }
    if (CWnd* shown = GetDlgItem(kTemplateStatic)) {
        shown->SetFont(m_parentFont);
        shown->SetWindowText(m_template);
    }
    CheckDlgButton(kDashCheck, BST_CHECKED);
    // Checking the box from code raises no click, so the state has to be read by hand before the
    // preview uses it.
    ReadDashState();
    UpdatePreview();
    return TRUE;
}

void CModifyFNFmtDlg::FillAvailableTokens() {
    const SFileNameVocabulary& v = m_pFormatter->Vocabulary();
    // The second field is the option a token starts with when it is added. A named token carries
    // its own name there, because the formatter recognises it by that text.
    const SFNFmtToken tokens[] = {
        {v.textName, CString(), kTokenText},
        {v.counterName, u"01", kTokenCounter},
        {v.dateName, v.dateOptions[9], kTokenDate},
        {v.timeName, v.timeOptions[0], kTokenTime},
        {v.documentName, v.caseOptions[0], kTokenDocument},
        {v.namedTokens[0], v.namedTokens[0], kTokenNamed1},
        {v.namedTokens[1], v.namedTokens[1], kTokenNamed2},
        {v.namedTokens[2], v.namedTokens[2], kTokenNamed3},
        {v.namedTokens[3], v.namedTokens[3], kTokenNamed4},
    };
    CDlgItem<CListBox> list(this, kAvailableList);
    for (const auto& token : tokens) AddTokenItem(*list, -1, token);
    list->SetCurSel(0);
    ShowItemEditors();
}

void CModifyFNFmtDlg::AddTokenItem(CListBox& list, int index, const SFNFmtToken& token) {
    // AddString lets a sorted list box place the item, while InsertString keeps the given
    // position, which the template's order depends on.
    int at = index < 0 ? list.AddString(token.text) : list.InsertString(index, token.text);
    // Each item owns its own heap copy, freed in OnRemove or FreeItems. If the list refused the
    // string, nothing is allocated.
    if (at >= 0) list.SetItemDataPtr(at, new SFNFmtToken(token));
}

SFNFmtToken* CModifyFNFmtDlg::SelectedToken() {
    CDlgItem<CListBox> list(this, kTemplateList);
    int sel = list->GetCurSel();
    // The list keeps ownership; the pointer is good only until the item is removed.
    return sel < 0 ? nullptr : static_cast<SFNFmtToken*>(list->GetItemDataPtr(sel));
}

void CModifyFNFmtDlg::UpdateMoveButtons() {
    CDlgItem<CListBox> list(this, kTemplateList);
    int sel = list->GetCurSel(), count = list->GetCount();
    // With no selection or a single item there is nowhere to move, so both buttons are disabled.
    bool some = sel >= 0 && count > 1;
    m_upButton.EnableWindow(some && sel > 0);
    m_downButton.EnableWindow(some && sel < count - 1);
}

void CModifyFNFmtDlg::ShowItemEditors() {
    UpdateMoveButtons();
    for (UINT id : kEditors)
        if (CWnd* c = GetDlgItem(int(id))) c->ShowWindow(SW_HIDE);
    SFNFmtToken* token = SelectedToken();
    // Named tokens stop here with every editor hidden, which also keeps the index into
    // kKindEditors within its five rows.
    if (!token || token->kind > kTokenDocument) return;
    const KindEditor& editor = kKindEditors[token->kind];
    for (UINT id : {editor.label, editor.editor})
        if (CWnd* c = GetDlgItem(int(id))) c->ShowWindow(SW_SHOW);
    if (token->kind <= kTokenCounter) {
        CString parameter = token->parameter;  // the edit's handler rewrites it
        SetDlgItemText(int(editor.editor), parameter);
    } else {
        CDlgItem<CComboBox> combo(this, int(editor.editor));
        // An option that is not in the list gives -1, which clears the selection. Selecting from
        // code raises no change message, so the token keeps its option.
        combo->SetCurSel(combo->FindStringExact(-1, token->parameter));
    }
}

// Writes the list in the syntax that ParsePiece reads, such as 'Scan'|name:01, where name is the
// counter's name. It also cleans the tokens' stored parameters as it goes, so it changes the items
// and does not just read them.
CString CModifyFNFmtDlg::BuildTemplate() {
    CDlgItem<CListBox> list(this, kTemplateList);
    CString result;
    for (int i = 0; i < list->GetCount(); ++i) {
        auto* token = static_cast<SFNFmtToken*>(list->GetItemDataPtr(i));
        if (!token) continue;
        if (i > 0) result += u'|';
        if (IsLiteralKind(token->kind)) {
            token->parameter = WithoutChars(token->parameter, kForbidden);
            // An empty literal is still written as two quotes, which parse back to an empty text
            // token.
            result += u'\'' + token->parameter + u'\'';
        } else {
            // No option may split the template.
            token->parameter = WithoutChars(token->parameter, u"|");
            // An empty counter is written as the counter edit makes it: a bare
            // counter name would read back as a counter of that name's width.
            if (token->kind == kTokenCounter && token->parameter.IsEmpty()) token->parameter = u"01";
            result += token->text;
            // Any other empty option is left out with its colon. A bare date name, for instance,
            // reads back with the name as its option, matches no date form and gets the default
            // one.
            if (!token->parameter.IsEmpty()) result += u':' + token->parameter;
        }
    }
    return result;
}

void CModifyFNFmtDlg::UpdatePreview() {
    CString format = BuildTemplate();
    SetDlgItemText(kTemplateStatic, format);
    // FormatName must not see an empty format: the formatter would keep its former tokens and show
    // a name for a template that is now empty.
    if (format.IsEmpty()) {
        SetDlgItemText(kPreviewStatic, u"");
        return;
    }
    ReadDashState();
    CString document;
    {
        CDialogResourceScope scope;
        document.LoadString(kStrPreviewDocument);
    }
    // FormatName parses afresh every time, so the sample shows the counter's first value however
    // often the preview is refreshed.
    SetDlgItemText(kPreviewStatic, m_pFormatter->FormatName(format, document, m_dashState != 0));
}

void CModifyFNFmtDlg::OnAdd() {
    CDlgItem<CListBox> available(this, kAvailableList);
    int from = available->GetCurSel();
    if (from < 0) return;
    auto* token = static_cast<SFNFmtToken*>(available->GetItemDataPtr(from));
    if (!token) return;
    CDlgItem<CListBox> list(this, kTemplateList);
    // The new token goes right after the selected one, or to the top if none is selected.
    int at = list->GetCurSel() < 0 ? 0 : list->GetCurSel() + 1;
    // Passes the token by value into a new copy, so the two lists never share a pointer that both
    // would delete.
    AddTokenItem(*list, at, *token);
    list->SetCurSel(at);
    // SetCurSel from code sends no selection message, so the editors are switched by hand.
    ShowItemEditors();
    UpdatePreview();
}

void CModifyFNFmtDlg::OnRemove() {
    CDlgItem<CListBox> list(this, kTemplateList);
    int sel = list->GetCurSel();
    if (sel < 0) return;
    // Freed first, because deleting the string loses the only pointer to the token.
    delete static_cast<SFNFmtToken*>(list->GetItemDataPtr(sel));
    list->DeleteString(UINT(sel));
    int count = list->GetCount();
    // The selection stays at the same index, now the following item, or falls back to the new last
    // one.
    if (count > 0) list->SetCurSel(sel < count ? sel : count - 1);
    ShowItemEditors();
    UpdatePreview();
}

void CModifyFNFmtDlg::MoveSelected(int delta) {
    CDlgItem<CListBox> list(this, kTemplateList);
    int sel = list->GetCurSel(), to = sel + delta;
    // The test on sel is needed as well: with nothing selected, sel is -1 and a move down would
    // give a valid-looking target of 0.
    if (sel < 0 || to < 0 || to >= list->GetCount()) return;
    CString text;
    list->GetText(sel, text);
    // The token itself is kept and handed to the new item, so it is neither copied nor freed.
    void* data = list->GetItemDataPtr(sel);
    list->DeleteString(UINT(sel));
    // The index holds in both directions once the item is out: moving A down in A, B, C leaves B,
    // C, and inserting at 1 gives B, A, C.
    list->InsertString(to, text);
    list->SetItemDataPtr(to, data);
    list->SetCurSel(to);
    UpdatePreview();
    UpdateMoveButtons();
}

void CModifyFNFmtDlg::OnOptionChange(UINT comboId) {
    SFNFmtToken* token = SelectedToken();
    CDlgItem<CComboBox> combo(this, int(comboId));
    if (!token || !combo) return;
    int sel = combo->GetCurSel();
    // The text is stored, not the index, since the template and the formatter match options by
    // their text.
    if (sel >= 0) combo->GetLBText(sel, token->parameter);
    else combo->GetWindowText(token->parameter);
    UpdatePreview();
}

void CModifyFNFmtDlg::OnTextChange() {
    SFNFmtToken* token = SelectedToken();
    CDlgItem<CEdit> edit(this, kTextEdit);
    if (!token || !edit) return;
    edit->GetWindowText(token->parameter);
    // Each pass strips one kind of character and leaves the rest to the nested call. "a:b?"
    // becomes "ab?", then "ab", and only that last call reaches the preview.
    for (const char16_t* c = kForbidden; *c; ++c) {
        if (token->parameter.Find(*c) < 0) continue;
        CString cleaned = token->parameter;
        cleaned.Remove(*c);
        // The handler runs again for the next character.
        PutBack(*edit, cleaned);
        return;
    }
    UpdatePreview();
}

void CModifyFNFmtDlg::OnCounterChange() {
    SFNFmtToken* token = SelectedToken();
    CDlgItem<CEdit> edit(this, kCounterEdit);
    if (!token || !edit) return;
    CString text;
    edit->GetWindowText(text);
    // Only the bar is refused here, as it would split the template; other characters stay, and the
    // formatter reads just the leading number.
    if (text.Find(u'|') >= 0) {
        text.Remove(u'|');
        PutBack(*edit, text);
        return;
    }
    // The edit may stay empty while the user retypes; the token holds "01" meanwhile.
    token->parameter = text.IsEmpty() ? CString(u"01") : text;
    UpdatePreview();
}

void CModifyFNFmtDlg::ReadDashState() { m_dashState = IsDlgButtonChecked(kDashCheck) == BST_CHECKED ? 1 : 0; }

void CModifyFNFmtDlg::OnDashClicked() { ReadDashState(); }

void CModifyFNFmtDlg::OnHelpButton() { ShowDialogHelp(kFileNameEditor); }

void CModifyFNFmtDlg::OnOK() {
    // Built before the base class closes the dialog, while the list and its tokens are still
    // there.
    m_template = BuildTemplate();
    CDialog::OnOK();
}

void CModifyFNFmtDlg::FreeItems(UINT listId) {
    CDlgItem<CListBox> list(this, int(listId));
    if (!list) return;
    for (int i = 0; i < list->GetCount(); ++i) {
        delete static_cast<SFNFmtToken*>(list->GetItemDataPtr(i));
        // Cleared so that a later walk over the list finds null, which BuildTemplate skips and
        // delete ignores.
        list->SetItemDataPtr(i, nullptr);
    }
}

void CModifyFNFmtDlg::OnDestroy() {
    CWnd::OnDestroy();
    // The child lists still exist while the dialog handles WM_DESTROY. The template has to be
    // built before FreeItems, because BuildTemplate reads the tokens that are freed next.
    m_template = BuildTemplate();
    FreeItems(kAvailableList);
    FreeItems(kTemplateList);
}
