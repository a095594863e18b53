// The host's layered document model as the module sees it: object and value
// type codes, property values and their typed interfaces, properties, the
// object interface every host object answers, enumerators and the three
// factories. The document-wide interface and the layer-side interfaces are in
// QGLDocument.h. Every operation returns a CErrorAutoThrow (released unread,
// an error in it raises) unless it answers a value; out pointers stay null
// when the host produced nothing.
#pragma once
#include <cstdint>
#include "ConduitRecords.h"
#include "NexaErrorCodes.h"
#include "NexaMemory.h"
#include "NexaUnknown.h"
#include "QGeometry.h"
#include "QRowIterator.h"
#include "afxstr.h"

class CIPTC;

// Object types the layered conduits make or meet.
enum EQGLObjectType : int32_t {
    eQOT_None = 0,
    eQOT_PropertyHolder = 1,  // untyped: carries properties only
    eQOT_FramedShape = 4,
    eQOT_Paint = 5,           // also the enumerators' "layers" class
    eQOT_ShapeGroup = 6,
    eQOT_Path = 9,
    eQOT_NamedRasterResource = 10,  // also the enumerators' "vector objects" class
    eQOT_FramedShape2 = 12,
    eQOT_PointShape = 15,
    eQOT_Text = 18,
    eQOT_TextCharacter = 19,
    eQOT_AdjustmentFirst = 23,  // 23 to 32: adjustment kinds 1 to 9 and 13
    eQOT_AdjustmentLast9 = 31,
    eQOT_Adjustment13 = 32,
    eQOT_AlphaChannel = 33,
    eQOT_LayerKind7 = 36,
    eQOT_LayerKind2 = 37,
    eQOT_Document = 38,
    eQOT_LayerGroup = 39,
    eQOT_LayerKind8 = 40,
    eQOT_MaskLayer = 42,
    eQOT_Material = 43,
    eQOT_NamedResource = 44,
    eQOT_RasterLayer = 45,
    eQOT_Selection = 46,
    eQOT_LayerKind3 = 48,
    eQOT_ResourceCollection = 50,  // the host's own: the document's shared resources
    eQOT_ObjectSet = 51,           // the host's own: the document's object set
    eQOT_Adjustment10 = 59,
    eQOT_Adjustment11 = 60,
    eQOT_Adjustment12 = 61,
    eQOT_Adjustment14 = 62,
};
// Child classes an enumerator walks.
constexpr EQGLObjectType kQGLEnumerateLayers = eQOT_Paint;
constexpr EQGLObjectType kQGLEnumerateVectorObjects = eQOT_NamedRasterResource;
constexpr EQGLObjectType kQGLEnumerateMasks = EQGLObjectType(7);

typedef uint32_t EQGLPropertyId;

enum EQGLValueType : int32_t {
    eQVT_Integer5 = 5,
    eQVT_BlendMode = 6,
    eQVT_Value8 = 8,
    eQVT_Creator = 9,
    eQVT_Exif = 11,
    eQVT_Integer12 = 12,
    eQVT_Raster = 13,
    eQVT_Integer14 = 14,
    eQVT_Resolution = 17,
    eQVT_Integer18 = 18,
    eQVT_Integer20 = 20,
    eQVT_Record21 = 21,
    eQVT_Boolean = 24,
    eQVT_Colour = 26,
    eQVT_Length = 27,
    eQVT_Path = 28,
    eQVT_Character = 29,
    eQVT_LineCap = 30,
    eQVT_Integer33 = 33,
    eQVT_Iptc = 34,
    eQVT_LineJoin = 35,
    eQVT_Length36 = 36,
    eQVT_Doubles = 38,
    eQVT_PaintReference = 40,
    eQVT_LineEnd = 45,
    eQVT_Double = 46,
    eQVT_String = 49,
    eQVT_Matrix = 53,
    eQVT_Integer56 = 56,
};

// Contents that are records of the model's own.
struct SQGLResolution {
    double resolution;  // pixels per unit
    uint32_t unit;      // 1 inch, 2 centimetre, 0 not given
    uint32_t reserved;
};
static_assert(sizeof(SQGLResolution) == 16);

struct SQGLRecord21 {
    BYTE bytes[8];  // passed through unchanged
    bool operator==(const SQGLRecord21&) const = default;
};
static_assert(sizeof(SQGLRecord21) == 8);

// A path as the host hands it out: the host owns the nodes.
struct SQGLPathView {
    uint32_t count;
    const SPathNode* nodes;
};

// An array of doubles as the host hands it out: the host owns the values.
struct SQGLDoublesView {
    uint32_t count;
    const double* values;
};

// Geometry in document units, as vector objects take it.
struct SQGLPointD {
    double x, y;
};
static_assert(sizeof(SQGLPointD) == 16);
struct SQGLRectD {
    double x1, y1, x2, y2;
};
static_assert(sizeof(SQGLRectD) == 32);

// Copy flag: the copy carries the object's properties.
constexpr uint32_t kQGLCopyProperties = 0x800;

struct IQGLGraphicDoc;

// The character style of a text or character: a view of its owner's style
// properties. AssignStyle copies another's style into the owner.
NEXA_DECLARE_IID(IQGLCharStyle, "{4E2B9D71-6C3A-4F85-B0D7-9A1E5C3F2864}");
struct IQGLCharStyle : IUnknown {
    virtual ~IQGLCharStyle() = default;
    virtual CErrorAutoThrow AssignStyle(IQGLCharStyle* other) = 0;
    // How many style values the owner holds (flags 0: its own); 0 for none.
    virtual int32_t CountStyleValues(int flags) = 0;
};

// A value object: answers the typed interface of its value type.
NEXA_DECLARE_IID(IQGLValue, "{8E0F3C59-1B7D-4F2A-9C64-3D5A7B1E2F90}");
struct IQGLValue : IUnknown {
    virtual ~IQGLValue() = default;
    virtual EQGLValueType GetValueType() = 0;
};

// The typed interface of one value type: Content is what the writers take,
// ReadForm what the readers fill.
template <class Content, class ReadForm = Content>
struct TQGLTypedValue : IQGLValue {
    using content_type = Content;
    using read_type = ReadForm;
    virtual CErrorAutoThrow Get(ReadForm* out) = 0;
    virtual CErrorAutoThrow GetDirect(ReadForm* out) = 0;
    virtual CErrorAutoThrow Set(const Content& value) = 0;
    virtual CErrorAutoThrow SetAlternate(const Content& value) = 0;
    virtual CErrorAutoThrow SetDirect(const Content& value) = 0;
};

#define NEXA_QGL_VALUE_INTERFACE(Name, Code, iid, ...)          \
    NEXA_DECLARE_IID(Name, iid);                                  \
    struct Name : __VA_ARGS__ {                                   \
        static constexpr EQGLValueType kValueType = EQGLValueType(Code); \
    }

NEXA_QGL_VALUE_INTERFACE(IQGLValue05, 5, "{25DF65EE-FD62-4445-97F3-7F032EE3D431}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue06, 6, "{B7F61B20-0F15-4A65-8924-85849E1DAA1C}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue08, 8, "{18A91136-7781-4A29-9145-693190FD87EE}", TQGLTypedValue<uint32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue09, 9, "{FD39AB98-9004-43A3-AD08-3C332ECFC18F}", TQGLTypedValue<SCreatorInfo>);
// EXIF: the value keeps a counted reference; Get hands out another.
NEXA_QGL_VALUE_INTERFACE(IQGLValue11, 11, "{90542308-84D0-469F-895D-EAC8638EE2A9}", TQGLTypedValue<IBinAccessor*>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue12, 12, "{75779648-2564-44C6-A377-3979ECC3265F}", TQGLTypedValue<int32_t>);
// Raster: Set takes over the heap raster; Get attaches the caller's raster
// to the value's pixels (shared, never the value's own pointer).
NEXA_QGL_VALUE_INTERFACE(IQGLValue13, 13, "{5E4F9A00-631B-4773-8067-8BCE30F02EF2}", TQGLTypedValue<CRowIteratorBands*, CRowIteratorBands>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue14, 14, "{82E1347C-F98B-4700-BB8E-DE481A94B499}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue17, 17, "{25178FA2-5F40-4018-BF75-BE9234F0E3AE}", TQGLTypedValue<SQGLResolution>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue18, 18, "{49C82A68-A713-42A4-9D09-DEBFF5FA5633}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue20, 20, "{D59C326A-6FBE-4200-96AE-BB6C9F72AE5C}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue21, 21, "{DD41C4A2-AE31-4C7A-AA1F-CF9514CF77F2}", TQGLTypedValue<SQGLRecord21>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue24, 24, "{C40F4B66-9C6A-4BC8-9128-AB43B7ED4D1E}", TQGLTypedValue<bool>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue26, 26, "{0CE80C7A-40AF-4818-8154-FE756E880741}", TQGLTypedValue<uint32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue27, 27, "{0DDDF98C-EC67-475E-BC74-C1728AAAD755}", TQGLTypedValue<CQLength>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue29, 29, "{9DB3E9EE-0F13-4BAF-A901-71D42F3A0A64}", TQGLTypedValue<uint32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue30, 30, "{11DB0B9F-D76B-4879-B125-623555FF7CDB}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue33, 33, "{7AA95CF5-49FA-4522-88C3-982CDDE87AF1}", TQGLTypedValue<int32_t>);
// IPTC: Set copies the object; Get fills the caller's object in place.
NEXA_QGL_VALUE_INTERFACE(IQGLValue34, 34, "{296F949D-3B4A-47E5-873D-2A9DC1E2FB93}", TQGLTypedValue<CIPTC*, CIPTC>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue35, 35, "{6EF960AF-BA0B-4B75-891D-62FA5CE4C454}", TQGLTypedValue<int32_t>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue36, 36, "{A8F575D5-7E5D-4124-97D4-72C5ACB1DE78}", TQGLTypedValue<CQLength>);
// Paint reference: a counted object pointer, null for none.
NEXA_QGL_VALUE_INTERFACE(IQGLValue40, 40, "{C42F1741-CDC7-44D0-B698-748545AE9BDC}", TQGLTypedValue<IQGLGraphicDoc*>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue46, 46, "{44EE46C8-A6D0-4E8D-9764-ECD978CE4C5C}", TQGLTypedValue<double>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue49, 49, "{594C5F4A-73DF-4F27-8A4C-75C01F6CA026}", TQGLTypedValue<CString>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue53, 53, "{C6EEDF88-6EF5-4E85-AEE5-6565FECAAC54}", TQGLTypedValue<CQMatrix3x3>);
NEXA_QGL_VALUE_INTERFACE(IQGLValue56, 56, "{E5FC953E-90F0-4F53-A411-29B5AE0E4538}", TQGLTypedValue<int32_t>);

// Path: built point by point; Get shows the host's nodes.
NEXA_DECLARE_IID(IQGLValuePath, "{B38B7B1B-ABBC-467F-A063-B51CEB74D191}");
struct IQGLValuePath : TQGLTypedValue<SQGLPathView> {
    static constexpr EQGLValueType kValueType = eQVT_Path;
    virtual CErrorAutoThrow AddPathPoint(const SPathNode& node) = 0;
};

// Array of doubles: built by appending; Get shows the host's values.
NEXA_DECLARE_IID(IQGLValue38, "{51983618-DDD2-46E3-BBDD-A05DDE507C3B}");
struct IQGLValue38 : TQGLTypedValue<SQGLDoublesView> {
    static constexpr EQGLValueType kValueType = eQVT_Doubles;
    virtual CErrorAutoThrow Append(double value) = 0;
};

// Line end: wraps a property holder; GetHolder hands out a counted reference.
NEXA_DECLARE_IID(IQGLValue45, "{6C0033CC-C01E-4FFE-8E5F-7059DC94069A}");
struct IQGLValue45 : TQGLTypedValue<IQGLGraphicDoc*> {
    static constexpr EQGLValueType kValueType = eQVT_LineEnd;
    virtual CErrorAutoThrow GetHolder(IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow SetHolder(IQGLGraphicDoc* const& holder) = 0;
};

// One property of an object: its id and its value.
NEXA_DECLARE_IID(IQGLProperty, "{3B71C0D2-5E84-4A96-8F13-A2C6E9D07B45}");
struct IQGLProperty : IUnknown {
    virtual ~IQGLProperty() = default;
    virtual EQGLPropertyId GetPropertyId() = 0;
    virtual CErrorAutoThrow SetValue(IQGLValue* value) = 0;
    virtual CErrorAutoThrow GetValue(IQGLValue** out, bool resolve) = 0;
};

// The object interface: every host object answers it, the document
// included; the child operations are meaningful for containers.
NEXA_DECLARE_IID(IQGLGraphicDoc, "{1C66826F-3370-4AF8-A4C8-1896E1EFF326}");
struct IQGLGraphicDoc : IUnknown {
    virtual ~IQGLGraphicDoc() = default;
    virtual CErrorAutoThrow AddProperty(IQGLProperty* property, int flags) = 0;
    virtual CErrorAutoThrow ObtainValue(EQGLPropertyId id, EQGLValueType type, IQGLValue** out, uint32_t flags) = 0;
    virtual CErrorAutoThrow GetProperty(IQGLProperty** out, EQGLPropertyId id, uint32_t flags) = 0;
    virtual bool HasProperty(EQGLPropertyId id, uint32_t flags) = 0;
    // True when the object had the property.
    virtual bool RemoveProperty(EQGLPropertyId id, uint32_t flags) = 0;
    virtual EQGLObjectType GetObjectType() = 0;
    // A new object of the same type with one reference; with
    // kQGLCopyProperties it carries copies of the properties' values.
    virtual CErrorAutoThrow CopyObject(IQGLGraphicDoc** out, uint32_t flags) = 0;
    // The object's character style (text objects and their characters).
    virtual CErrorAutoThrow GetCharStyle(IQGLCharStyle** out) = 0;
    virtual CErrorAutoThrow GetChild(int index, IQGLGraphicDoc** out) = 0;
    // 101 when the child would stand deeper than the model allows, or is
    // null, this object, or one of its parents.
    virtual CErrorAutoThrow InsertChild(IQGLGraphicDoc* child, bool notify) = 0;
    virtual CErrorAutoThrow RemoveChild(IQGLGraphicDoc* child) = 0;
    // Takes the child out; the caller holds the one reference and inserts it again.
    virtual CErrorAutoThrow TakeChild(int index, IQGLGraphicDoc** out) = 0;
    virtual int FindChild(IQGLGraphicDoc* child) = 0;
    virtual int GetChildCount() = 0;
    virtual CErrorAutoThrow GetParent(IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow GetObjectSet(IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow SetName(const CString& name) = 0;
    virtual CString GetName() = 0;
    virtual CErrorAutoThrow SetSecondText(const CString& text) = 0;
    virtual CString GetSecondText() = 0;
    virtual CErrorAutoThrow SetObjectReference(IQGLGraphicDoc* object, EQGLPropertyId id, bool link) = 0;
    virtual CErrorAutoThrow GetObjectReference(EQGLPropertyId id, IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow AttachToMaterial(IQGLGraphicDoc* material) = 0;
    virtual CErrorAutoThrow BeginChange() = 0;
    virtual CErrorAutoThrow EndChange(bool changed) = 0;
    virtual CErrorAutoThrow CompleteObject(int flags) = 0;

    // What the layered writer asks of objects.
    // The type of the child at index; eQOT_None outside the children.
    virtual EQGLObjectType GetChildObjectType(int index) = 0;
    // A copy of the object with its whole subtree, one reference for the caller.
    virtual CErrorAutoThrow CopyObject(IQGLGraphicDoc** out) = 0;
    // Children of an enumeration class (5 layers, 7 masks, 10 vector objects);
    // deep counts the whole subtree.
    virtual int CountObjects(EQGLObjectType childClass, bool deep) = 0;
};

// Walks the children of one class of a parent. Not reference counted:
// Destroy(true) deletes it.
struct IQGLEnumerator {
    virtual void Destroy(bool free) = 0;
    virtual CErrorAutoThrow Reset() = 0;
    virtual int GetCount(int flags) = 0;
    virtual bool IsEmpty(int flags) = 0;
    virtual int IndexOf(IQGLGraphicDoc* item) = 0;
    // The next item with one reference for the caller; false at the end.
    virtual bool Next(IQGLGraphicDoc** out, int flags) = 0;
    virtual CErrorAutoThrow GetAt(IQGLGraphicDoc** out, int index) = 0;

protected:
    ~IQGLEnumerator() = default;
};

class VQGLObjectFactory {
public:
    virtual ~VQGLObjectFactory() = default;
    virtual CErrorAutoThrow CreateObject(EQGLObjectType type, IQGLGraphicDoc** out) = 0;
    virtual CErrorAutoThrow CreateEnumerator(IQGLEnumerator** out, IQGLGraphicDoc* parent, EQGLObjectType childClass,
                                             int reserved1, int reserved2, bool resolve) = 0;
    virtual CErrorAutoThrow CreatePropertyHolder(IQGLGraphicDoc** out) = 0;
};

class VQGLPropertyFactory {
public:
    virtual ~VQGLPropertyFactory() = default;
    virtual CErrorAutoThrow CreateProperty(EQGLPropertyId id, IQGLProperty** out) = 0;
};

class VQGLValueFactory {
public:
    virtual ~VQGLValueFactory() = default;
    virtual CErrorAutoThrow CreateValue(EQGLValueType type, IQGLValue** out) = 0;
};
