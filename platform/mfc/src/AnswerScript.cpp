// The answer-script user: a host's scripted answers to dialogs and message boxes.
#include <sstream>
#include "afxdriver.h"
#include "WindowState.h"

namespace {

struct NamedAnswer {
    const char* name;
    int answer;
};
constexpr NamedAnswer kAnswers[] = {{"ok", IDOK},       {"cancel", IDCANCEL}, {"yes", IDYES},   {"no", IDNO},
                                    {"abort", IDABORT}, {"retry", IDRETRY},   {"ignore", IDIGNORE}, {"default", 0}};

}  // namespace

// Sorts the script into two queues that are consumed apart: m_boxAnswers by AnswerMessageBox and
// m_actions by Step. The first bad line ends the parse with false, and entries from the lines
// before it stay queued. For example, "choose 1001 2" becomes verb "choose", id 1001, number 2.
bool CAnswerScriptDriver::Parse(std::string_view script, std::string* error) {
    std::istringstream lines{std::string(script)};
    std::string line;
    int number = 0;
    auto fail = [&](const char* why) {
        if (error) *error = "line " + std::to_string(number) + ": " + why;
        return false;
    };
    while (std::getline(lines, line)) {
        // Blank and comment lines count too, so the number in an error matches the line in the
        // script.
        ++number;
        std::istringstream words(line);
        Action a;
        // The read has to be tested first: on a blank line the verb stays empty and there is no
        // first character worth looking at.
        if (!(words >> a.verb) || a.verb[0] == '#') continue;
        if (a.verb == "box") {
            std::string name;
            words >> name;
            bool known = false;
            for (const auto& n : kAnswers)
                if (name == n.name) { m_boxAnswers.push_back(n.answer); known = true; }
            if (!known) return fail("unknown message-box answer");
            continue;
        }
        // Enter and close act on the dialog as a whole and take no ID. The ID is read before the
        // verb is checked, so an unknown verb standing alone is reported as a missing ID.
        bool needsId = a.verb != "enter" && a.verb != "close";
        if (needsId && !(words >> a.id)) return fail("a control ID is missing");
        if (a.verb == "type" || a.verb == "replace" || a.verb == "choosetext") {
            std::string rest;
            // Skips the gap after the ID, then keeps the remainder as it stands, inner and
            // trailing spaces included. With nothing after the ID the text is empty, which is
            // accepted.
            std::getline(words >> std::ws, rest);
            a.text = nexa::Utf8ToUtf16(rest);
        } else if (a.verb == "choose" || a.verb == "scroll") {
            if (!(words >> a.number)) return fail("a number is missing");
        } else if (a.verb != "click" && a.verb != "focus" && a.verb != "enter" && a.verb != "close") {
            return fail("unknown action");
        }
        m_actions.push_back(std::move(a));
    }
    return true;
}

bool CAnswerScriptDriver::Step(CDialogSession& s) {
    if (m_next >= m_actions.size()) {
        // A spent script confirms the dialog once, as the Enter key would.
        if (m_enterPressedFor == s.Dialog().GetModalSerial()) return false;
        m_enterPressedFor = s.Dialog().GetModalSerial();
        s.PressEnter();
        return true;
    }
    // The index moves on before the action runs. If the action opens another dialog before it
    // returns, that dialog's steps begin with the following action instead of repeating this one.
    const Action& a = m_actions[m_next++];
    if (a.verb == "click") s.Click(a.id);
    else if (a.verb == "type") s.Type(a.id, a.text);
    else if (a.verb == "replace") s.Replace(a.id, a.text);
    else if (a.verb == "choose") s.Choose(a.id, a.number);
    else if (a.verb == "choosetext") s.ChooseText(a.id, a.text);
    else if (a.verb == "scroll") s.Scroll(a.id, a.number);
    else if (a.verb == "focus") s.Focus(a.id);
    else if (a.verb == "enter") s.PressEnter();
    else if (a.verb == "close") s.Close();
    return true;
}

int CAnswerScriptDriver::AnswerMessageBox(const AfxMessageBoxRecord& box) {
    // Queued answers go out in script order, whatever buttons the box has; once they are spent,
    // the standing answer decides. Zero stands for no particular choice, as the word "default"
    // does in a script.
    if (m_nextBox < m_boxAnswers.size()) return m_boxAnswers[m_nextBox++];
    // Takes the first button the box offers. Under Standing::Yes a Yes/No box gets IDYES, a box
    // with just OK gets IDOK, and a box with neither gets 0.
    auto pick = [&](int first, int second) { return nexa::ui::MessageBoxOffers(box.flags, first) ? first : nexa::ui::MessageBoxOffers(box.flags, second) ? second : 0; };
    switch (m_standing) {
    case Standing::Yes: return pick(IDYES, IDOK);
    case Standing::No: return pick(IDNO, IDCANCEL);
    default: return 0;
    }
}
