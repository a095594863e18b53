// The formats of the host's plug-in commands: ConfigurePluginFormats finds
// the commands, registers the formats they serve and makes the plug-in
// coder; the facade's plug-in command operations forward to the coder.
#include "CommandSystem.h"
#include "FileUtility.h"
#include "IPluginFormat.h"
#include "requests/plugins/PluginCoder.h"
#include "requests/dispatch/DroppedResult.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/QiroTrace.h"

namespace {

constexpr const WCHAR* kPluginCommandClass = u"CmdPluginHost";
// A plug-in the module never registers (its own GIF reader serves).
constexpr const WCHAR* kExcludedPlugin = u"GIF (RD)";
constexpr int kPluginSearchScope = 2;
// Width in characters of one slot in the field text that Describe returns.
// PrepPluginFileExtensions walks the text in steps of this size, so the slots need no separator
// between them.
constexpr int kExtensionField = 4;

// A null string object reads as empty text, so callers need only test IsEmpty.
CString TextOf(IStringObject* text) { return text ? CString(text->GetText()) : CString(); }

}  // namespace

// Rewrites the list in place from blank-padded slots to a semicolon-separated one. "PSD PDD AI  "
// has 12 characters, so it yields the slots "PSD ", "PDD " and "AI  ", each cut at its first
// blank, and ends as "PSD;PDD;AI". A tail shorter than four characters is dropped: "PSD AI" leaves
// only "PSD". A slot without a blank is taken whole.
void CFileUtility::PrepPluginFileExtensions(CString& list) {
    const CString fields = list;
    list.Empty();
    for (int at = 0; at + kExtensionField <= fields.GetLength(); at += kExtensionField) {
        const CString field = fields.Mid(at, kExtensionField);
        const int blank = field.Find(u' ');
        if (!list.IsEmpty()) list += u';';
        list += blank < 0 ? field : field.Left(blank);
    }
}

// Success does not mean that a format was registered: a command that is no format plug-in, has no
// identifier or name, or serves nothing is skipped with success too. The found flag tells the
// caller the difference. The ThrowIfError calls leave by exception and rely on the guard in
// ConfigurePluginFormats.
CErrorAutoThrow CFileUtility::RegisterPluginCommand(INexaCommand* command, bool& found) {
    CComQIPtr<IPluginFormat> format(command);
    if (!format) return QERR::Success;
    CComPtr<ICommandInfo> info;
    command->GetCommandInfo(info.Slot()).ThrowIfError();
    CComPtr<IStringObject> identifier, name;
    if (info) {
        info->GetIdentifier(identifier.Slot());
        info->GetDisplayName(name.Slot());
    }
    // When the command gives no info object both texts stay empty, and the next test skips it.
    const CString handle = TextOf(identifier), description = TextOf(name);
    if (handle.IsEmpty() || description.IsEmpty()) return QERR::Success;

    CComPtr<IStringObject> text, fields;
    bool canRead = false, canWrite = false;
    format->Describe(text.Slot(), fields.Slot(), &canRead, &canWrite).ThrowIfError();
    CString extensions = TextOf(fields);
    PrepPluginFileExtensions(extensions);
    // The excluded plug-in is matched by its display name, not by its identifier, and before found
    // is set, so on its own it does not cause a coder to be made.
    if ((!canRead && !canWrite) || description == kExcludedPlugin) return QERR::Success;

    // A format is found even when its registration fails.
    found = true;
    return ConfigureExternalFormat(description, extensions, canRead, canWrite, handle);
}

CErrorAutoThrow CFileUtility::ConfigurePluginFormats(ICommandExecutionContext* context) {
    if (!context) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        ICommandManager* manager = nullptr;
        FindCommandManager(context, manager).ThrowIfError();

        bool found = false;
        CErrorAutoThrow firstError;
        // Each command gets a guard of its own, so one that fails is traced and the loop goes on
        // to the next. Only the first failure is kept for the return value; later ones are taken
        // and dropped.
        auto registerOne = [&](INexaCommand* command) {
            CErrorAutoThrow result = nexa::Guarded(nexa::kOpenFailures, [&] { return RegisterPluginCommand(command, found); });
            if (!result.IsError()) return;
            RTRACE_ERROR(u"CFileUtility::ConfigurePluginFormats")(u"a plug-in command was not registered: %d\n",
                                                                  result.Peek());
            if (firstError.IsError()) result.Take();
            else firstError = std::move(result);
        };
        // The search runs under an inner guard so that control comes back here on a failure and
        // EndCommandSearch is still reached.
        CErrorAutoThrow searched = nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
            CComPtr<IStringObject> className;
            className.Attach(CStringObject::Make(kPluginCommandClass));
            CComPtr<INexaCommand> command;
            manager->FindFirstCommand(command.Slot(), className, kPluginSearchScope, false);
            // FindNextCommand refills the same pointer, and a null pointer ends the loop.
            while (command) {
                registerOne(command);
                manager->FindNextCommand(command.Slot());
            }
            return QERR::Success;
        });
        // The search is ended whatever a command answered.
        manager->EndCommandSearch();
        // A failure of the search itself is answered only when no plug-in failed before it.
        if (searched.IsError() && !firstError.IsError()) firstError = std::move(searched);
        searched.Take();

        // The coder is made only once a format was found, and one left from an earlier call is
        // kept. Its creation can fail, which is traced but not returned, so availability is tested
        // again before the coder is used.
        if (found && !IsPluginCoderAvailable()) {
            TraceDropped(u"CFileUtility::ConfigurePluginFormats", u"CreatePluginCoder", CreatePluginCoder());
            if (IsPluginCoderAvailable())
                TraceDropped(u"CFileUtility::ConfigurePluginFormats", u"SetExecutionContext",
                             GetPluginCoder()->SetExecutionContext(context));
        }
        return firstError;
    });
}

// Without a coder these succeed and do nothing.
CErrorAutoThrow CFileUtility::InitPluginCmd(ICommandExecutionContext* context) {
    // A coder's failure goes to the trace only; the caller gets success here and in the other
    // three forwarding operations.
    if (IsPluginCoderAvailable()) TraceDropped(u"CFileUtility::InitPluginCmd", u"InitPluginCmd", GetPluginCoder()->InitPluginCmd(context));
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::ExitPluginCmd() {
    if (IsPluginCoderAvailable()) TraceDropped(u"CFileUtility::ExitPluginCmd", u"ExitPluginCmd", GetPluginCoder()->ExitPluginCmd());
    return QERR::Success;
}

CErrorAutoThrow CFileUtility::SetPluginCmdParams(IParameterRepository* parameters) {
    if (IsPluginCoderAvailable())
        TraceDropped(u"CFileUtility::SetPluginCmdParams", u"SetPluginCmdParams",
                     GetPluginCoder()->SetPluginCmdParams(parameters));
    return QERR::Success;
}

// A null out-pointer is refused whether or not there is a coder. The result is cleared before the
// coder is asked, so without one the caller reads null along with success.
CErrorAutoThrow CFileUtility::GetPluginCmdParams(IParameterRepository** parameters) {
    if (!parameters) return QERR::InvalidArgument;
    *parameters = nullptr;
    if (IsPluginCoderAvailable())
        TraceDropped(u"CFileUtility::GetPluginCmdParams", u"GetPluginCmdParams",
                     GetPluginCoder()->GetPluginCmdParams(parameters));
    return QERR::Success;
}
