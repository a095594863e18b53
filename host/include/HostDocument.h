// The in-process host's layered document model: factories that make its
// documents, objects, properties and values, and the counters tests read to
// see brackets closed and no object left.
#pragma once
#include <atomic>
#include <functional>
#include "QGLDocument.h"

// Containers nest at most this deep; a deeper insert answers 101.
constexpr int kHostMaxContainerLevels = 256;

struct SHostModelCounters {
    std::atomic<int> liveObjects{0};  // objects, properties, values, styles, grids and guides alive
    std::atomic<int> liveEnumerators{0};
    std::atomic<int> loadsBegun{0};
    std::atomic<int> loadsEnded{0};
    std::atomic<int> changesBegun{0};
    std::atomic<int> changesEnded{0};
};
SHostModelCounters& HostModelCounters();

// Answers a test makes the host give, to see the module hold out against a
// host that lies or fails; all off by default. Reset() after each test.
struct SHostHostility {
    int enumeratorCountBias = 0;  // enumerators' GetCount answers this much more
    int childCountBias = 0;       // GetChildCount answers this much more
    bool failGetAt = false;       // enumerators' GetAt reports 102
    bool failRaster = false;      // layers' GetRaster reports 102
    bool failProperties = false;  // GetProperty reports 102
    bool opacityOverride = false;
    double opacity = 0.0;  // what GetOpacity answers with the override
    void Reset() { *this = SHostHostility(); }
};
SHostHostility& HostHostility();

// Which write operation last filled a host value (tests tell Set from SetAlternate).
enum class EHostWrite : uint8_t { None, Set, SetAlternate, SetDirect, SetHolder, Build };

// The three factories in one object; the host hands out its three faces.
class CHostDocumentFactories final : public VQGLObjectFactory, public VQGLPropertyFactory, public VQGLValueFactory {
public:
    CErrorAutoThrow CreateObject(EQGLObjectType type, IQGLGraphicDoc** out) override;
    CErrorAutoThrow CreateEnumerator(IQGLEnumerator** out, IQGLGraphicDoc* parent, EQGLObjectType childClass,
                                     int reserved1, int reserved2, bool resolve) override;
    CErrorAutoThrow CreatePropertyHolder(IQGLGraphicDoc** out) override;
    CErrorAutoThrow CreateProperty(EQGLPropertyId id, IQGLProperty** out) override;
    CErrorAutoThrow CreateValue(EQGLValueType type, IQGLValue** out) override;

    // A new empty document with one reference.
    CErrorAutoThrow CreateDocument(IQGLGraphic** out);

    VQGLObjectFactory* Objects() { return this; }
    VQGLPropertyFactory* Properties() { return this; }
    VQGLValueFactory* Values() { return this; }
};

// What the host application sets on a document of this host: the palette
// of an indexed document (at most 256 entries kept) and whether it carries
// extras beyond its layers. False for a document of another host.
bool HostSetDocumentPalette(IQGLGraphic* document, const RGBQUAD* entries, int count);
bool HostSetDocumentExtras(IQGLGraphic* document, bool extras);

// Which read operation last read a host value.
enum class EHostRead : uint8_t { None, Get, GetDirect, GetHolder };

// The write operation that last filled a value made by this host; None for another's.
EHostWrite HostLastWrite(IQGLValue* value);
EHostRead HostLastRead(IQGLValue* value);

// What a test gives an adjustment layer of this host to draw with: the host
// answers the adjustment renderer only then. False for another host's layer.
using THostAdjustmentDrawing = std::function<CErrorAutoThrow(CRowIteratorBands* out, const RECT& rect, bool* success)>;
bool HostSetAdjustmentDrawing(IQGLGraphicDoc* layer, THostAdjustmentDrawing drawing);
