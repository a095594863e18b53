// CGradientDecoder: loading a gradient file into the decoder's request, and
// the gradient objects, by name or all of them, and the names it hands out.
#include "imaging/gradients/GradientDecoder.h"
#include <memory>
#include <new>
#include "GradientFile.h"
#include "QFile.h"
#include "imaging/gradients/GradientBlockView.h"
#include "requests/support/OperationGuard.h"
#include "requests/support/PathHelpers.h"

namespace {

// The two stop lists of a gradient being made, until the host's list takes them.
struct SNewStopLists {
    std::unique_ptr<CColorStopList> colors = std::make_unique<CColorStopList>(10);
    std::unique_ptr<CTransparencyStopList> transparencies = std::make_unique<CTransparencyStopList>(10);
};

// Foreground and background stops ignore their stored colour and yield a marker constant instead;
// a stop of another kind keeps its own colour.
uint32_t HostColor(const SGradientColorStop& stop) {
    switch (stop.kind) {
    case GRADIENT_STOP_FOREGROUND: return kGradientForegroundColor;
    case GRADIENT_STOP_BACKGROUND: return kGradientBackgroundColor;
    default: return stop.color;
    }
}

// The file object lives only while a load runs.
class CLoadFileScope final {
public:
    // May be set up before a file exists, because deleting a null pointer does nothing. When an
    // exception leaves Read, this runs during unwinding, so LoadFile's Clear already finds a null
    // file.
    explicit CLoadFileScope(SGradientRequest& request) noexcept : m_request(request) {}
    ~CLoadFileScope() {
        delete m_request.file;
        m_request.file = nullptr;
    }
    CLoadFileScope(const CLoadFileScope&) = delete;
    CLoadFileScope& operator=(const CLoadFileScope&) = delete;

private:
    SGradientRequest& m_request;
};

}  // namespace

CGradientDecoder::~CGradientDecoder() {
    // Quietly keeps an exception from leaving the destructor, which would end the program.
    nexa::Quietly([&] { FreeGradientRequest(&m_request).Take(); });
}

void CGradientDecoder::Clear() noexcept {
    nexa::Quietly([&] { FreeGradientRequest(&m_request).Take(); });
    // The reset drops the pointers just freed, so that the destructor or the next load does not
    // free them again.
    m_request = SGradientRequest{};
    m_request.size = 0;
}

// An empty path returns before anything is touched, so earlier gradients survive it. Once Read has
// started, the earlier ones are gone whatever the outcome.
CErrorAutoThrow CGradientDecoder::LoadFile(const WCHAR* path) {
    if (!path || !*path) return QERR::EmptyPath;
    CErrorAutoThrow result = nexa::Guarded(nexa::kDecodeFailures, [&] { return Read(path); });
    // A truncated file keeps the records decoded before the break, and its code still reaches the
    // caller. Other failures leave an empty request.
    if (result.Peek() != QERR::Success && result.Peek() != QERR::TruncatedFile) Clear();
    return result;
}

CErrorAutoThrow CGradientDecoder::Read(const WCHAR* path) {
    // The old blocks must be freed before the reset below overwrites the only pointers to them.
    FreeGradientRequest(&m_request).Take();
    m_request = SGradientRequest{};
    CLoadFileScope scope(m_request);
    if (CErrorAutoThrow opened = OpenFile(path); opened.IsError()) return opened;
    CErrorAutoThrow decoded = DecodeGRD(&m_request);
    // Only a fully decoded file with exactly one gradient takes its name from the file; with two
    // or more, or after an error, the stored names stay.
    if (decoded.IsError() || m_request.recordCount != 1) return decoded;
    return NameFromFile(CString(path));
}

// Opens the file just to measure it and closes it again, so DecodeGRD receives a closed file
// object. On failure the object stays in the request for Read's scope to delete.
CErrorAutoThrow CGradientDecoder::OpenFile(const WCHAR* path) {
    m_request.file = new (std::nothrow) CQFileDisk(path);
    if (!m_request.file) return QERR::OutOfMemory;
    if (CErrorAutoThrow opened = m_request.file->Open(vcQFile::modeRead); opened.IsError()) return opened;
    ULONGLONG size = 0;
    CErrorAutoThrow sized = m_request.file->GetSize(size);
    // Closed before the size result is looked at, so both outcomes leave the file closed.
    m_request.file->Close().Take();
    if (sized.IsError()) return sized;
    return size == 0 ? QERR::EmptyFile : QERR::Success;
}

CErrorAutoThrow CGradientDecoder::NameFromFile(const CString& path) {
    int start = GetFileNameIndex(path);
    if (start < 0) return QERR::Success;
    CString name = path.Mid(start);
    // Only the last extension goes: "Warm.v2.grd" becomes "Warm.v2".
    if (const int dot = name.ReverseFind(u'.'); dot >= 0) name.Truncate(dot);
    nexa::CBlockView<SGradientRecord> records(m_request.records);
    if (!records.Readable()) return QERR::OutOfMemory;
    // Zero when there is no block or it is smaller than one record; the load still counts as good.
    if (!records.Bounded(1)) return QERR::Success;
    SGradientRecord& first = records.Entries()[0];
    const int length = std::min(name.GetLength(), int(kGradientNameMax));
    // Clears the whole array first, otherwise "Sun" written over "Midnight" would read "Sunnight".
    std::fill(std::begin(first.name), std::end(first.name), u'\0');
    std::copy_n(name.GetString(), length, first.name);
    return QERR::Success;
}

CErrorAutoThrow CGradientDecoder::ConvertGradient(CGradientList& list, const SGradientRecord* record) {
    if (!record) return QERR::InvalidArgument;
    // A record without a stop block is no error: its view is readable and bounded to 0, so the
    // gradient gets an empty list.
    nexa::CBlockView<const SGradientColorStop> colorStops(record->colorStops);
    nexa::CBlockView<const SGradientTransparencyStop> transparencyStops(record->transparencyStops);
    if (!colorStops.Readable() || !transparencyStops.Readable()) return QERR::OutOfMemory;

    SNewStopLists stops;
    // A record that claims 5 stops with a block holding 3 gives 3.
    for (size_t i = 0; i < colorStops.Bounded(record->colorStopCount); ++i) {
        const SGradientColorStop& stop = colorStops.Entries()[i];
        SColor color{HostColor(stop), stop.value1, stop.value2};
        stops.colors->AddTail(color);
    }
    for (size_t i = 0; i < transparencyStops.Bounded(record->transparencyStopCount); ++i) {
        const SGradientTransparencyStop& stop = transparencyStops.Entries()[i];
        STransparency transparency{stop.opacity, 0, stop.value1, stop.value2};
        stops.transparencies->AddTail(transparency);
    }

    SGradientData gradient;
    // The search stops at the array's end, so a name that fills it without a terminator is taken
    // whole.
    gradient.name = CString(record->name, int(std::find(record->name, std::end(record->name), u'\0') - record->name));
    gradient.colorStops = stops.colors.get();
    gradient.transparencyStops = stops.transparencies.get();
    // The lists are released only after the entry is added. If AddTail throws, the unique pointers
    // still own and free them.
    list.AddTail(gradient);
    stops.colors.release();
    stops.transparencies.release();
    return QERR::Success;
}

// Appends each record the predicate accepts, without emptying the list. The records stay locked
// for the whole loop, as ConvertGradient works on pointers into them. A failure part-way leaves
// the gradients already added.
template <class Wanted>
CErrorAutoThrow CGradientDecoder::ConvertRecords(CGradientList& list, Wanted&& wanted) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        nexa::CBlockView<const SGradientRecord> records(m_request.records);
        if (!records.Readable()) return QERR::OutOfMemory;
        for (size_t i = 0; i < records.Bounded(m_request.recordCount); ++i) {
            if (!wanted(records.Entries()[i])) continue;
            if (CErrorAutoThrow converted = ConvertGradient(list, &records.Entries()[i]); converted.IsError())
                return converted;
        }
        return QERR::Success;
    });
}

// Case is ignored and every match is added, so duplicate names give several gradients. No match is
// still a success, with the list unchanged.
CErrorAutoThrow CGradientDecoder::GetGradientByName(CGradientList& list, const WCHAR* name) {
    if (!name || !*name) return QERR::EmptyPath;
    return ConvertRecords(list, [&](const SGradientRecord& record) { return _wcsicmp(record.name, name) == 0; });
}

CErrorAutoThrow CGradientDecoder::GetAllGradients(CGradientList& list) {
    return ConvertRecords(list, [](const SGradientRecord&) { return true; });
}

// Unlike the gradient getters, this empties the list first, so a failed lock leaves it empty.
CErrorAutoThrow CGradientDecoder::GetGradientNames(CGradientNameList& list) {
    return nexa::Guarded(nexa::kOpenFailures, [&]() -> CErrorAutoThrow {
        list.RemoveAll();
        nexa::CBlockView<const SGradientRecord> records(m_request.records);
        if (!records.Readable()) return QERR::OutOfMemory;
        for (size_t i = 0; i < records.Bounded(m_request.recordCount); ++i) {
            SGradientNameEntry entry;
            entry.name = records.Entries()[i].name;
            // The record's position from 0, which tells entries with the same name apart.
            entry.index = uint32_t(i);
            list.AddTail(entry);
        }
        return QERR::Success;
    });
}
