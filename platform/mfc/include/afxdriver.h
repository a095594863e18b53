// The user behind a headless dialog. DoModal hands the live dialog to the
// driver a host or a test installed, one step at a time; message boxes ask the
// same driver. Without a driver the default button answers. Everything shown
// to the user (message boxes, dialogs, failures) is kept in a journal.
#pragma once
#include <functional>
#include <string>
#include <vector>
#include "afxdlg.h"

struct AfxMessageBoxRecord {
    std::u16string text;
    UINT stringId = 0;  // the string the text came from, 0 for a literal text
    std::u16string caption;
    UINT flags = 0;
    int answer = 0;
};

// What a user can do to and see of a live dialog. Actions on a control that
// is missing, hidden or disabled do nothing, are recorded as failures and
// answer false.
class CDialogSession final {
public:
    explicit CDialogSession(CDialog& dialog) : m_dialog(dialog) {}
    CDialog& Dialog() const { return m_dialog; }
    UINT TemplateId() const { return m_dialog.GetTemplateId(); }
    bool IsOpen() const { return !m_dialog.IsEnded(); }

    bool Click(UINT id);
    // Types at the caret, replacing the selection, as keystrokes would.
    bool Type(UINT id, std::u16string_view text);
    // Selects everything in the edit and types the text over it.
    bool Replace(UINT id, std::u16string_view text);
    bool Focus(UINT id);
    bool Choose(UINT id, int index);
    bool ChooseText(UINT id, std::u16string_view text);
    bool Scroll(UINT id, int pos);
    bool Resize(int cx, int cy);
    void Close();
    // The Enter key: the default button's command, the focus where it is.
    bool PressEnter();

    bool Exists(UINT id) const;
    CString Text(UINT id) const;
    int Checked(UINT id) const;
    bool Enabled(UINT id) const;
    bool Visible(UINT id) const;
    int Selection(UINT id) const;
    int Count(UINT id) const;
    CString ItemText(UINT id, int index) const;
    int Position(UINT id) const;
    int RangeMin(UINT id) const;
    int RangeMax(UINT id) const;
    int Limit(UINT id) const;
    void Caret(UINT id, int& start, int& end) const;
    UINT FocusId() const;
    HICON Icon(UINT id) const;
    HFONT Font(UINT id) const;
    CString ToolTip(UINT id) const;

private:
    HWND Usable(UINT id, const char* action);
    CDialog& m_dialog;
};

class IDialogDriver {
public:
    virtual ~IDialogDriver() = default;
    // One step of the user's; false when the driver has nothing more to do.
    virtual bool Step(CDialogSession& session) = 0;
    // The button that answers a message box; 0 lets the default button answer.
    virtual int AnswerMessageBox(const AfxMessageBoxRecord& box) { return 0; }
};

void AfxSetDialogDriver(IDialogDriver* driver);
IDialogDriver* AfxGetDialogDriver();

struct AfxDialogJournal {
    std::vector<UINT> dialogs;  // template IDs in the order they were shown
    std::vector<AfxMessageBoxRecord> messageBoxes;
    std::vector<std::u16string> failures;
    void Clear() { *this = AfxDialogJournal{}; }
};
AfxDialogJournal& AfxGetDialogJournal();
void AfxReportDialogFailure(std::u16string_view what);

// A user who follows a script: steps run in order, message boxes take the
// queued answers (then the default button).
class CScriptedDialogDriver final : public IDialogDriver {
public:
    using StepFn = std::function<void(CDialogSession&)>;
    CScriptedDialogDriver& Then(StepFn step);
    CScriptedDialogDriver& Answer(int button);
    bool Step(CDialogSession& session) override;
    int AnswerMessageBox(const AfxMessageBoxRecord& box) override;
    size_t StepsLeft() const { return m_steps.size() - m_next; }

private:
    std::vector<StepFn> m_steps;
    size_t m_next = 0;
    std::vector<int> m_answers;
    size_t m_nextAnswer = 0;
};

// The user of a host run from a script (nexafu's answers). One action a line:
//   click ID | type ID TEXT | replace ID TEXT | choose ID INDEX |
//   choosetext ID TEXT | scroll ID POS | focus ID | enter | close
// act on the open dialog, in order; "box ANSWER" (ok, cancel, yes, no, abort,
// retry, ignore, default) answers the next message box. Once its actions are
// spent a dialog gets the Enter key once; message boxes then take the
// standing answer (IDYES/IDOK for --yes, IDNO/IDCANCEL for --no, else their
// default button). Blank lines and lines starting with "#" are skipped.
class CAnswerScriptDriver final : public IDialogDriver {
public:
    enum class Standing { Default, Yes, No };
    explicit CAnswerScriptDriver(Standing standing = Standing::Default) : m_standing(standing) {}
    // False, with the line number and reason in `error`, for a line it cannot read.
    bool Parse(std::string_view script, std::string* error = nullptr);
    bool Step(CDialogSession& session) override;
    int AnswerMessageBox(const AfxMessageBoxRecord& box) override;

private:
    struct Action {
        std::string verb;
        UINT id = 0;
        std::u16string text;
        int number = 0;
    };
    std::vector<Action> m_actions;
    size_t m_next = 0;
    std::vector<int> m_boxAnswers;
    size_t m_nextBox = 0;
    Standing m_standing;
    uint64_t m_enterPressedFor = 0;  // the modal run that had its Enter key
};

// Installs a driver for one scope and restores the previous one.
class CDialogDriverScope final {
public:
    explicit CDialogDriverScope(IDialogDriver* driver) : m_previous(AfxGetDialogDriver()) { AfxSetDialogDriver(driver); }
    ~CDialogDriverScope() { AfxSetDialogDriver(m_previous); }
    CDialogDriverScope(const CDialogDriverScope&) = delete;
    CDialogDriverScope& operator=(const CDialogDriverScope&) = delete;

private:
    IDialogDriver* m_previous;
};
