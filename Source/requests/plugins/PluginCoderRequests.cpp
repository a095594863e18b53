// The plug-in coder's questions to a format's command: identification,
// information and capabilities ask a fresh command; decode and encode run
// one, handing it the coder's parameter set and taking back what it leaves.
#include <cstring>
#include "ExecutionServices.h"
#include "records/ConduitRecords.h"
#include "requests/plugins/PluginCoder.h"
#include "requests/support/OperationGuard.h"

namespace {

// A null pointer and a zero-length string both count as no text.
bool IsEmpty(const WCHAR* text) { return !text || !text[0]; }

// The capability block's fixed layout: five depth flags, then the largest
// and the smallest size entries (a flag, a width and a height each).
constexpr size_t kDepthFlags = 0, kDepthFlagCount = 5;
// Each size entry keeps its flag at the first offset and two four-byte sides at the second. The
// largest entry has its flag in byte 8 and its sides in bytes 12 to 19; the smallest has its flag
// in byte 20 and its sides in bytes 24 to 31. These numbers must move together with the layout of
// SFormatCapabilities.
constexpr size_t kLargestSet = 8, kLargestSize = 12;
constexpr size_t kSmallestSet = 20, kSmallestSize = 24;
constexpr size_t kSizeBytes = 8;

// No depth, a largest size of 0 by 0, no smallest size; the reserved bytes stay.
void PresetCapabilities(SFormatCapabilities* block) {
    auto* bytes = reinterpret_cast<uint8_t*>(block);
    std::memset(bytes + kDepthFlags, 0, kDepthFlagCount);
    // The flag goes up although both sides are 0. DetermineDIBSizeChanges refuses a block with
    // neither size flag set but reads a side of 0 as no limit, so a command that leaves the size
    // entries alone puts no limit on the size.
    bytes[kLargestSet] = 1;
    std::memset(bytes + kLargestSize, 0, kSizeBytes);
    bytes[kSmallestSet] = 0;
    std::memset(bytes + kSmallestSize, 0, kSizeBytes);
}

}  // namespace

// Opens the context with makeNew false and asks for the format interface alone, passing null for
// the command. The context is handed out too, so it stays in the caller's hands while the format
// is being used.
CErrorAutoThrow CPluginCoder::AskFormat(const WCHAR* handle, CComPtr<ICommandExecutionContext>& context,
                                        CComPtr<IPluginFormat>& format) {
    GetCommandContext(context.Slot(), false).ThrowIfError();
    return CreatePluginCommand(context, handle, nullptr, format.Slot());
}

// Walks from the context to its services, the permission table, the plug-in item and its flags. An
// interface that is absent on the way means no, while a failed call raises its error. The context
// is dereferenced at once and must not be null.
bool CPluginCoder::IdentificationPermitted(ICommandExecutionContext* context) {
    CComPtr<IUnknown> services;
    context->GetServices(services.Slot()).ThrowIfError();
    CComQIPtr<IExecutionServices> execution(services.p);
    if (!execution) return false;
    CComPtr<IUnknown> table;
    execution->GetPermissionTable(table.Slot()).ThrowIfError();
    CComQIPtr<IPermissionTable> permissions(table.p);
    if (!permissions) return false;
    CComPtr<IUnknown> item;
    permissions->GetItem(kPluginPermissionItem, item.Slot()).ThrowIfError();
    CComQIPtr<IPermissionFlags> flags(item.p);
    return flags && (flags->GetFlags() & kPluginIdentifyPermitted);
}

CErrorAutoThrow CPluginCoder::Identify(const WCHAR* handle, const WCHAR* path, bool& found) {
    // Cleared before the first return, so an empty path, a refusal or an early failure leaves
    // false behind.
    found = false;
    if (IsEmpty(path)) return QERR::Success;
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        CComPtr<ICommandExecutionContext> context;
        GetCommandContext(context.Slot(), false).ThrowIfError();
        // The check sits between opening the context and making the command, which is why
        // AskFormat is not used here: without permission no command is created. The caller sees
        // success with found still false, the same answer as for a file the format does not
        // recognise.
        if (!IdentificationPermitted(context)) return QERR::Success;
        CComPtr<IPluginFormat> format;
        CreatePluginCommand(context, handle, nullptr, format.Slot()).ThrowIfError();
        format->Identify(path, &found).ThrowIfError();
        return QERR::Success;
    });
}

CErrorAutoThrow CPluginCoder::GetInfo(const WCHAR* handle, const WCHAR* path, SExternalImageInfo* info) {
    if (IsEmpty(path)) return QERR::EmptyPath;
    if (!info) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        *info = SExternalImageInfo{};
        CComPtr<ICommandExecutionContext> context;
        CComPtr<IPluginFormat> format;
        AskFormat(handle, context, format).ThrowIfError();
        format->GetInfo(path, info).ThrowIfError();
        return QERR::Success;
    });
}

CErrorAutoThrow CPluginCoder::Prep(const WCHAR* handle, SFormatCapabilities* block) {
    if (!block) return QERR::InvalidArgument;
    return nexa::Guarded(nexa::kWriteFailures, [&]() -> CErrorAutoThrow {
        // The preset comes before the command is even created, so whatever the caller had in those
        // fields is gone also when the question fails.
        PresetCapabilities(block);
        CComPtr<ICommandExecutionContext> context;
        CComPtr<IPluginFormat> format;
        AskFormat(handle, context, format).ThrowIfError();
        format->GetCapabilities(block).ThrowIfError();
        return QERR::Success;
    });
}

// Fills the run in the order its parts depend on each other: context, command with format, then
// the command's parameter set. Some errors are raised and others returned, so callers put
// ThrowIfError on the result and work inside a guard.
CErrorAutoThrow CPluginCoder::PrepareRun(const WCHAR* handle, const WCHAR* path, SCommandRun& run) {
    if (IsEmpty(path)) return QERR::InvalidArgument;
    GetCommandContext(run.context.Slot(), true).ThrowIfError();
    CreatePluginCommand(run.context, handle, run.command.Slot(), run.format.Slot()).ThrowIfError();
    run.command->SetCommandContext(run.context, true).ThrowIfError();
    run.command->GetParameters(run.parameters.Slot(), false).ThrowIfError();
    if (!run.parameters) return QERR::NoParameterSet;
    // Until a run has left a set behind there is nothing to hand over, and the command keeps what
    // it has under this identifier. Once a set is held it replaces the command's own, and the
    // removal is asked for only when there is something to remove.
    if (m_spParameters) {
        if (run.parameters->HasParameter(kPluginParametersId))
            run.parameters->RemoveParameter(kPluginParametersId).ThrowIfError();
        run.parameters->SetObjectParameter(kPluginParametersId, m_spParameters).ThrowIfError();
    }
    return QERR::Success;
}

CErrorAutoThrow CPluginCoder::RunAndTakeParameters(SCommandRun& run) {
    ICommandManager* manager = nullptr;
    GetHostObject(run.context, &manager).ThrowIfError();
    manager->RunCommand(run.command, nullptr, run.context, m_commandValue, false, 0, true, true, nullptr, false);
    // The repository fetched before the run is read again after it. When nothing is left under the
    // identifier, the run still succeeds and the held set stays for the next one.
    if (!run.parameters->HasParameter(kPluginParametersId)) return QERR::Success;
    // What the command left must be read back as a parameter set; anything
    // else leaves the held set as it was.
    CComQIPtr<IObjectParameterReader> reader(run.parameters.p);
    if (!reader) return QERR::NoParameterSet;
    CComPtr<IUnknown> left;
    reader->GetObjectParameter(kPluginParametersId, left.Slot()).ThrowIfError();
    CComQIPtr<IParameterRepository> parameters(left.p);
    if (!parameters) return QERR::NoParameterSet;
    // From here on PrepareRun passes this set to the next decode or encode, whichever format
    // handle that one names.
    m_spParameters = parameters.p;
    return QERR::Success;
}

CErrorAutoThrow CPluginCoder::Decode(const WCHAR* handle, const WCHAR* path, CRowIteratorBands& image,
                                     uint16_t& alphaCount, QMMBlock& alphaBlock, int32_t& resolution,
                                     const SDibSpecs* specs, CStatusControl* status) {
    return nexa::Guarded(nexa::kDecodeFailures, [&]() -> CErrorAutoThrow {
        SCommandRun run;
        PrepareRun(handle, path, run).ThrowIfError();
        // The sides are read only when the structure's own size field matches; otherwise 0 by 0 is
        // passed on.
        const bool sized = specs && specs->size == SDibSpecs::kSize;
        const uint32_t width = sized ? uint32_t(specs->width) : 0;
        const uint32_t height = sized ? uint32_t(specs->height) : 0;
        run.format->PrepareDecode(path, status, width, height).ThrowIfError();
        // The run stands between preparing and fetching: the pixels, alpha and resolution are
        // collected only after it. The parameter set is therefore already taken back if the fetch
        // then fails.
        RunAndTakeParameters(run).ThrowIfError();
        run.format->Decode(image, alphaCount, alphaBlock, resolution).ThrowIfError();
        return QERR::Success;
    });
}

CErrorAutoThrow CPluginCoder::Encode(const WCHAR* handle, const WCHAR* path, CRowIteratorBands& image,
                                     uint16_t alphaCount, IBinAccessor* alphaBlock, int32_t resolution,
                                     CStatusControl* status) {
    return nexa::Guarded(nexa::kSaveFailures, [&]() -> CErrorAutoThrow {
        SCommandRun run;
        PrepareRun(handle, path, run).ThrowIfError();
        run.format->PrepareEncode(path, status).ThrowIfError();
        // The reverse of Decode's order: the image is handed to the format before the command
        // runs, so the run has it at hand.
        run.format->Encode(image, alphaCount, alphaBlock, resolution).ThrowIfError();
        RunAndTakeParameters(run).ThrowIfError();
        return QERR::Success;
    });
}
