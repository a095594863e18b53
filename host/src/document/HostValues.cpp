// The host's property values, one class template over the typed interfaces,
// and its properties. A value keeps what it is given: a raster it takes over,
// an IPTC object it copies, references it counts.
#include <memory>
#include <vector>
#include "HostUnknown.h"
#include "HostValues.h"
#include "IPTC.h"

namespace {

// Implements the host's property values in layers: a TStore decides how a content is kept, copied
// and read back, TValueCore maps the getters and setters of a typed interface onto that store, and
// small final classes add cloning, interface answers and reference counting. NewHostValue picks
// the class for a value type, and CloneHostValue copies an existing value. Each read or write also
// leaves a mark in this base naming the entry point used last, which HostLastRead and
// HostLastWrite report. The base is not an interface, so those functions reach it from an
// IQGLValue by dynamic_cast.
class CHostValueBase {
public:
    virtual ~CHostValueBase() = default;
    EHostWrite LastWrite() const { return m_lastWrite; }
    EHostRead LastRead() const { return m_lastRead; }
    virtual IQGLValue* Clone() const = 0;

protected:
    // Both marks start at None, in a clone too, because CloneAs copies the store alone.
    EHostWrite m_lastWrite = EHostWrite::None;
    EHostRead m_lastRead = EHostRead::None;
};

// How a content is kept and handed back; the plain form copies.
template <class Content, class ReadForm>
struct TStore {
    Content kept{};
    void CopyFrom(const TStore& other) { kept = other.kept; }
    CErrorAutoThrow Put(const Content& value) {
        kept = value;
        return QERR::Success;
    }
    CErrorAutoThrow Read(ReadForm* out) const {
        if (!out) return QERR::InvalidArgument;
        *out = kept;
        return QERR::Success;
    }
};

// Interface pointers are held as counted references, so a clone shares the object with its
// original. Null is a valid content: Read then hands out null with Success, unlike the raster and
// IPTC stores, which refuse to read while empty.
template <class Interface>
struct TStore<Interface*, Interface*> {
    CComPtr<Interface> kept;
    void CopyFrom(const TStore& other) { kept = other.kept; }
    CErrorAutoThrow Put(Interface* const& value) {
        kept = value;
        return QERR::Success;
    }
    // The template argument is spelled out because deduction would not see through CComPtr to the
    // raw pointer.
    CErrorAutoThrow Read(Interface** out) const { return ShareOut<Interface>(kept, out); }
};

// A raster: taken over; read as a view of the same pixels.
template <>
struct TStore<CRowIteratorBands*, CRowIteratorBands> {
    std::unique_ptr<CRowIteratorBands> kept;
    void CopyFrom(const TStore& other) {
        kept.reset(other.kept ? new CRowIteratorBands(*other.kept) : nullptr);
        // The copy made above still views the original's pixels. OwnCopy separates them; without
        // it, a change to one value's pixels would show in the other.
        if (kept && kept->IsAttached()) kept->OwnCopy().Take();
    }
    // Ownership passes with the call, so the raster must come from new and the caller must not
    // delete it or give it to a second value. The raster held before is deleted. Null empties the
    // store, and Read then answers InvalidArgument.
    CErrorAutoThrow Put(CRowIteratorBands* const& value) {
        kept.reset(value);
        return QERR::Success;
    }
    CErrorAutoThrow Read(CRowIteratorBands* out) const {
        if (!out || !kept) return QERR::InvalidArgument;
        *out = *kept;
        return QERR::Success;
    }
};

// An IPTC object: the value keeps its own copy; read fills the caller's.
template <>
struct TStore<CIPTC*, CIPTC> {
    std::unique_ptr<CIPTC> kept;
    void CopyFrom(const TStore& other) { kept.reset(other.kept ? new CIPTC(*other.kept) : nullptr); }
    // The caller still owns its object and may change or delete it afterwards. Null drops the kept
    // copy.
    CErrorAutoThrow Put(CIPTC* const& value) {
        kept.reset(value ? new CIPTC(*value) : nullptr);
        return QERR::Success;
    }
    CErrorAutoThrow Read(CIPTC* out) const {
        if (!out || !kept) return QERR::InvalidArgument;
        *out = *kept;
        return QERR::Success;
    }
};

// Keeps a counted array as a vector of its own, while callers pass and receive only a pointer and
// a count.
template <class Element, class View>
struct TListStore {
    std::vector<Element> kept;
    void CopyFrom(const TListStore& other) { kept = other.kept; }
    CErrorAutoThrow Put(const View& view) {
        // A null pointer passes only with a zero count, which empties the list. A count of 3 with
        // a null pointer is refused before anything changes, so the old elements stay.
        if (view.count && !ViewData(view)) return QERR::InvalidArgument;
        kept.assign(ViewData(view), ViewData(view) + view.count);
        return QERR::Success;
    }
    // The view points into the vector and copies nothing. It holds only until the next write to
    // this value, since assigning or appending may move the elements, and it must not outlive the
    // value.
    CErrorAutoThrow Read(View* out) const {
        if (!out) return QERR::InvalidArgument;
        out->count = uint32_t(kept.size());
        SetViewData(*out, kept.data());
        return QERR::Success;
    }
    // The two view types name their pointer differently, nodes and values; these overloads let Put
    // and Read serve both.
    static const Element* ViewData(const SQGLPathView& v) { return v.nodes; }
    static const Element* ViewData(const SQGLDoublesView& v) { return v.values; }
    static void SetViewData(SQGLPathView& v, const Element* p) { v.nodes = p; }
    static void SetViewData(SQGLDoublesView& v, const Element* p) { v.values = p; }
};
// Without this specialization the plain store would keep just the caller's pointer and count,
// which dangle once the caller's array is gone.
template <>
struct TStore<SQGLPathView, SQGLPathView> : TListStore<SPathNode, SQGLPathView> {};
template <>
struct TStore<SQGLDoublesView, SQGLDoublesView> : TListStore<double, SQGLDoublesView> {};

// Get and GetDirect behave alike, as do the three setters; they differ only in the mark they
// leave.
template <class Interface>
class TValueCore : public Interface, public CHostValueBase {
public:
    using Content = typename Interface::content_type;
    using ReadForm = typename Interface::read_type;

    EQGLValueType GetValueType() override { return Interface::kValueType; }
    CErrorAutoThrow Get(ReadForm* out) override { return Read(out, EHostRead::Get); }
    CErrorAutoThrow GetDirect(ReadForm* out) override { return Read(out, EHostRead::GetDirect); }
    CErrorAutoThrow Set(const Content& value) override { return Write(value, EHostWrite::Set); }
    CErrorAutoThrow SetAlternate(const Content& value) override { return Write(value, EHostWrite::SetAlternate); }
    CErrorAutoThrow SetDirect(const Content& value) override { return Write(value, EHostWrite::SetDirect); }

protected:
    // The mark is set before the store answers, so a refused call is recorded as well.
    CErrorAutoThrow Read(ReadForm* out, EHostRead how) {
        m_lastRead = how;
        return m_store.Read(out);
    }
    CErrorAutoThrow Write(const Content& value, EHostWrite how) {
        m_lastWrite = how;
        return m_store.Put(value);
    }
    // Same is the final class, so the clone has the original's full type. It leaves here with a
    // count of 0, and the receiver must take the first reference.
    template <class Same>
    IQGLValue* CloneAs() const {
        auto* copy = new Same;
        copy->m_store.CopyFrom(m_store);
        return copy;
    }
    // The result travels as a void pointer and is used as an interface without a further cast, so
    // it has to be converted to Interface here, not left as a pointer to the whole object.
    void* AnswerValue(REFIID iid) {
        if (iid == IID_IUnknown || iid == IID_IQGLValue || iid == nexa::InterfaceId<Interface>::value)
            return static_cast<Interface*>(this);
        return nullptr;
    }
    TStore<Content, ReadForm> m_store;
};

// Serves the interfaces that need nothing beyond TValueCore; those with extra methods get classes
// of their own below.
template <class Interface>
class CHostValue final : public TValueCore<Interface> {
public:
    // The base depends on the template parameter, so its members must be named through this->, and
    // CloneAs needs the template keyword.
    IQGLValue* Clone() const override { return this->template CloneAs<CHostValue>(); }

private:
    void* Answer(REFIID iid) { return this->AnswerValue(iid); }
    // Expanded in each final class, so that Release deletes the object by its complete type.
    HOST_UNKNOWN_METHODS
};

class CHostPathValue final : public TValueCore<IQGLValuePath> {
public:
    IQGLValue* Clone() const override { return CloneAs<CHostPathValue>(); }
    // Appends to the same vector that Set fills, so points may follow a path set as a whole. Views
    // read earlier may dangle afterwards.
    CErrorAutoThrow AddPathPoint(const SPathNode& node) override {
        m_lastWrite = EHostWrite::Build;
        m_store.kept.push_back(node);
        return QERR::Success;
    }

private:
    void* Answer(REFIID iid) { return AnswerValue(iid); }
    HOST_UNKNOWN_METHODS
};

class CHostDoublesValue final : public TValueCore<IQGLValue38> {
public:
    IQGLValue* Clone() const override { return CloneAs<CHostDoublesValue>(); }
    CErrorAutoThrow Append(double value) override {
        m_lastWrite = EHostWrite::Build;
        m_store.kept.push_back(value);
        return QERR::Success;
    }

private:
    void* Answer(REFIID iid) { return AnswerValue(iid); }
    HOST_UNKNOWN_METHODS
};

// The holder calls work on the same stored reference as Get and Set: what SetHolder stores, Get
// returns, and only the marks tell the two routes apart.
class CHostLineEndValue final : public TValueCore<IQGLValue45> {
public:
    IQGLValue* Clone() const override { return CloneAs<CHostLineEndValue>(); }
    CErrorAutoThrow GetHolder(IQGLGraphicDoc** out) override { return Read(out, EHostRead::GetHolder); }
    CErrorAutoThrow SetHolder(IQGLGraphicDoc* const& holder) override { return Write(holder, EHostWrite::SetHolder); }

private:
    void* Answer(REFIID iid) { return AnswerValue(iid); }
    HOST_UNKNOWN_METHODS
};

// Holds one counted reference to its value, null until SetValue is called. GetValue adds a
// reference for the caller, ignores its flag, and answers Success with null when there is no
// value.
class CHostProperty final : public IQGLProperty {
public:
    explicit CHostProperty(EQGLPropertyId id) : m_id(id) {}
    EQGLPropertyId GetPropertyId() override { return m_id; }
    CErrorAutoThrow SetValue(IQGLValue* value) override {
        m_value = value;
        return QERR::Success;
    }
    CErrorAutoThrow GetValue(IQGLValue** out, bool) override { return ShareOut<IQGLValue>(m_value, out); }

private:
    void* Answer(REFIID iid) {
        return iid == IID_IUnknown || iid == IID_IQGLProperty ? static_cast<IQGLProperty*>(this) : nullptr;
    }
    EQGLPropertyId m_id;
    CComPtr<IQGLValue> m_value;
    HOST_UNKNOWN_METHODS
};

template <class Interface>
IQGLValue* Make() {
    return new CHostValue<Interface>;
}

}  // namespace

// A new value type needs a case here. Path, doubles and line end values have classes of their own
// because of their additional methods, so they bypass Make.
IQGLValue* NewHostValue(EQGLValueType type) {
    switch (type) {
        case eQVT_Integer5: return Make<IQGLValue05>();
        case eQVT_BlendMode: return Make<IQGLValue06>();
        case eQVT_Value8: return Make<IQGLValue08>();
        case eQVT_Creator: return Make<IQGLValue09>();
        case eQVT_Exif: return Make<IQGLValue11>();
        case eQVT_Integer12: return Make<IQGLValue12>();
        case eQVT_Raster: return Make<IQGLValue13>();
        case eQVT_Integer14: return Make<IQGLValue14>();
        case eQVT_Resolution: return Make<IQGLValue17>();
        case eQVT_Integer18: return Make<IQGLValue18>();
        case eQVT_Integer20: return Make<IQGLValue20>();
        case eQVT_Record21: return Make<IQGLValue21>();
        case eQVT_Boolean: return Make<IQGLValue24>();
        case eQVT_Colour: return Make<IQGLValue26>();
        case eQVT_Length: return Make<IQGLValue27>();
        case eQVT_Path: return new CHostPathValue;
        case eQVT_Character: return Make<IQGLValue29>();
        case eQVT_LineCap: return Make<IQGLValue30>();
        case eQVT_Integer33: return Make<IQGLValue33>();
        case eQVT_Iptc: return Make<IQGLValue34>();
        case eQVT_LineJoin: return Make<IQGLValue35>();
        case eQVT_Length36: return Make<IQGLValue36>();
        case eQVT_Doubles: return new CHostDoublesValue;
        case eQVT_PaintReference: return Make<IQGLValue40>();
        case eQVT_LineEnd: return new CHostLineEndValue;
        case eQVT_Double: return Make<IQGLValue46>();
        case eQVT_String: return Make<IQGLValue49>();
        case eQVT_Matrix: return Make<IQGLValue53>();
        case eQVT_Integer56: return Make<IQGLValue56>();
    }
    return nullptr;
}

IQGLProperty* NewHostProperty(EQGLPropertyId id) { return new CHostProperty(id); }

// The cast crosses from the interface to the sibling base and gives null both for a null value and
// for one of a foreign class.
IQGLValue* CloneHostValue(IQGLValue* value) {
    auto* base = dynamic_cast<CHostValueBase*>(value);
    return base ? base->Clone() : nullptr;
}

// None can mean either that the value was never read or that it is not one of the host's.
EHostRead HostLastRead(IQGLValue* value) {
    auto* base = dynamic_cast<CHostValueBase*>(value);
    return base ? base->LastRead() : EHostRead::None;
}

EHostWrite HostLastWrite(IQGLValue* value) {
    auto* base = dynamic_cast<CHostValueBase*>(value);
    return base ? base->LastWrite() : EHostWrite::None;
}
