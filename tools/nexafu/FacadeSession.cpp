// nexafu's facade session and the reports every request command shares.
#include "FacadeSession.h"
#include <cstdio>
#include <cstring>
#include "NexaControls.h"
#include "afxdriver.h"
#include "afxmsg.h"
#include "winfont.h"

namespace {

// Sets up and tears down the facade that the request commands work through, and prints their
// outcomes. The constructor installs the font providers, creates the singleton, obtains its
// interface and then configures it; if creation or the interface request fails, it stops with a
// failure text and leaves Facade() null. Message boxes collect in a shared dialog journal, which
// the report functions print and then empty, so each box is shown once.
const char* AnswerName(int answer) {
    switch (answer) {
    case IDOK: return "OK";
    case IDCANCEL: return "Cancel";
    case IDABORT: return "Abort";
    case IDRETRY: return "Retry";
    case IDIGNORE: return "Ignore";
    case IDYES: return "Yes";
    case IDNO: return "No";
    default: return "?";
    }
}

// The desktop's installed faces (listed once) and their metrics.
void UseDesktopFonts() {
    NexaSetFontFaceProvider([] {
        static const std::vector<std::u16string> faces = NexaSystemFontFaces();
        return faces;
    });
    NexaSetFontMetricsProvider(NexaSystemFontMetrics);
}

}  // namespace

CFacadeSession::CFacadeSession(bool userInterface, std::string profile) : m_hook(std::move(profile)) {
    UseDesktopFonts();
    if (const QiroErrorCode created = CFileUtility::CreateSingleton(userInterface).Take(); created != 0) {
        m_failure = "the facade was not created (error " + std::to_string(created) + ")";
        return;
    }
    // Set before the interface is requested, so the destructor still deletes the singleton when
    // that request fails.
    m_facade = &CFileUtility::Instance();
    // Requests go through the interface, as they do from the editor.
    if (m_facade->QueryInterface(IID_IFileUtility, reinterpret_cast<void**>(m_interface.Slot())) != S_OK) {
        m_failure = "the facade answers no IFileUtility";
        return;
    }
    m_requests = m_interface;
    m_context = new CHostExecutionContext();
    // The context must hold the document factories before Initialize receives it, since the
    // factory arguments of that call are null here.
    m_context->Application().SetDocumentFactories(m_model.Objects(), m_model.Values(), m_model.Properties());
    m_requests->Initialize(&m_hook, m_context.p, nullptr, nullptr, nullptr).Take();
    m_requests->ConfigureFormats(nullptr, 0, nullptr).Take();
    m_requests->ConfigurePluginFormats(m_context.p).Take();
}

CFacadeSession::~CFacadeSession() {
    // Teardown runs backwards: the formats are ended through the interface, its reference is
    // dropped, and only then is the object behind it deleted.
    if (m_requests) m_requests->TerminateFormats().Take();
    m_interface.Release();
    if (m_facade) CFileUtility::DeleteSingleton();
}

int ReportRequest(QiroErrorCode code) {
    // Boxes are printed for successful requests too, ahead of any error line.
    PrintShownToUser();
    if (code == 0) return 0;
    std::printf("error %d: %s\n", code, nexa::Utf16ToUtf8(QiroErrorText(code)).c_str());
    return 1;
}

void PrintShownToUser() {
    AfxDialogJournal& journal = AfxGetDialogJournal();
    for (const AfxMessageBoxRecord& box : journal.messageBoxes)
        std::printf("message box \"%s\": %s [%s]\n", nexa::Utf16ToUtf8(box.caption).c_str(),
                    nexa::Utf16ToUtf8(box.text).c_str(), AnswerName(box.answer));
    journal.Clear();
}

int CommandUsage(const char* usage, bool asked) {
    std::fputs(usage, asked ? stdout : stderr);
    return asked ? 0 : 2;
}

bool AskedForHelp(int argc, char** argv) {
    // The word counts wherever it stands, even as the value of another option.
    for (int i = 0; i < argc; ++i)
        if (std::strcmp(argv[i], "--help") == 0) return true;
    return false;
}
