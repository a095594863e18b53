// Command targets and message maps: a class lists the messages it handles in
// a static table chained to its base class's table, and dispatch walks the
// chain from the most derived class.
#pragma once
#include "afxmsg.h"

// Gives classes run-time type records and message tables, both linked from derived to base. The
// DYNCREATE macros define a class's CRuntimeClass record, which GetRuntimeClass returns and
// IsKindOf tests. The MESSAGE_MAP macros build a static table per class, and the virtual
// GetMessageMap gives a search its most derived starting point. Each DECLARE macro in a class body
// needs its matching implementation macros in one source file.
class CObject;

// A class's run-time description: its name, size, base and, for a class
// that can be created dynamically, the function that makes one.
struct CRuntimeClass {
    const char* m_lpszClassName;
    int m_nObjectSize;
    // Null marks a class that cannot be created dynamically.
    CObject* (*m_pfnCreateObject)();
    const CRuntimeClass* m_pBaseClass;

    // A new object of the class; null when it cannot be made dynamically.
    CObject* CreateObject() const;
    bool IsDerivedFrom(const CRuntimeClass* base) const;
};

class CObject {
public:
    virtual const CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject() = default;
    bool IsKindOf(const CRuntimeClass* cls) const { return GetRuntimeClass()->IsDerivedFrom(cls); }
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};

// Pastes the name onto "class", so RUNTIME_CLASS(CObject) is &CObject::classCObject. The argument
// must be a plain class name that has such a member.
#define RUNTIME_CLASS(theClass) (&theClass::class##theClass)

// Leaves the class body in its public section, so members declared after it need their own access
// specifier.
#define DECLARE_DYNCREATE(theClass)                               \
public:                                                           \
    static const CRuntimeClass class##theClass;                   \
    const CRuntimeClass* GetRuntimeClass() const override;        \
    static CObject* CreateObject();

// The class needs a default constructor, and baseClass must have its own class record. The
// initializers follow the member order of CRuntimeClass, so reordering its fields means changing
// this too.
#define IMPLEMENT_DYNCREATE(theClass, baseClass)                                                        \
    CObject* theClass::CreateObject() { return new theClass; }                                          \
    const CRuntimeClass theClass::class##theClass = {#theClass, int(sizeof(theClass)),                  \
                                                     &theClass::CreateObject, RUNTIME_CLASS(baseClass)}; \
    const CRuntimeClass* theClass::GetRuntimeClass() const { return RUNTIME_CLASS(theClass); }

class CCmdTarget;
class CWnd;
class CScrollBar;

// Handlers are stored as pointers to base-class members. Calling one is valid only on an object
// that really is of the class whose map named it, and only through its original parameter list.
typedef void (CCmdTarget::*AFX_PMSG)();
typedef void (CWnd::*AFX_PMSG_SCROLL)(UINT code, UINT pos, CScrollBar* bar);
typedef void (CWnd::*AFX_PMSG_SIZE)(UINT type, int cx, int cy);

enum AfxSig : int {
    AfxSig_end = 0,
    AfxSig_vv,      // void (), commands and simple messages
    AfxSig_vwwW,    // void (UINT code, UINT pos, CScrollBar*), scroll messages
    AfxSig_vww,     // void (UINT type, int cx, int cy) packed as (UINT, UINT), WM_SIZE
};

// One row of a message map. nSig tells which of the three pointers holds the handler; the ON_
// macros leave the other two null. The ON_ macros fill the fields by position, so their order
// matters.
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;
    UINT nCode;
    // Start of an ID range that ends at nLastID; the macros below give both the same value, which
    // makes a range of one.
    UINT nID;
    UINT nLastID;
    int nSig;
    AFX_PMSG pfn;
    AFX_PMSG_SCROLL pfnScroll;
    AFX_PMSG_SIZE pfnSize;
};

struct AFX_MSGMAP {
    // A function rather than a pointer to the table, because each table is a local static that is
    // built when its function is first called.
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
public:
    CCmdTarget() = default;
    CCmdTarget(const CCmdTarget&) = delete;
    CCmdTarget& operator=(const CCmdTarget&) = delete;
    ~CCmdTarget() override = default;
    // Virtual so that a search begun in base-class code still starts at the object's own table.
    virtual const AFX_MSGMAP* GetMessageMap() const { return GetThisMessageMap(); }
    static const AFX_MSGMAP* GetThisMessageMap();
    // The first entry of this object's chain that matches, or null.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};

// Ends in a private section, so whatever follows it in the class is private unless marked
// otherwise.
#define DECLARE_MESSAGE_MAP()                          \
protected:                                             \
    static const AFX_MSGMAP* GetThisMessageMap();      \
    const AFX_MSGMAP* GetMessageMap() const override;  \
                                                       \
private:

// Opens a function and an array that END_MESSAGE_MAP closes, so only ON_ entries belong between
// the two. The entry macros rely on the ThisClass alias made here.
#define BEGIN_MESSAGE_MAP(theClass, baseClass)                                    \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() {                              \
        using ThisClass [[maybe_unused]] = theClass;                               \
        using TheBaseClass = baseClass;                                            \
        static const AFX_MSGMAP_ENTRY entries[] = {

// The AfxSig_end row marks the end of the array, which carries no length. The map then links to
// the base class's table.
#define END_MESSAGE_MAP()                                                 \
    {0, 0, 0, 0, AfxSig_end, nullptr, nullptr, nullptr}};                                   \
    static const AFX_MSGMAP messageMap = {&TheBaseClass::GetThisMessageMap, &entries[0]}; \
    return &messageMap;                                                   \
    }

// The inner cast picks the overload taking no arguments and rejects a handler of another shape at
// compile time; the outer one converts it to the stored type.
#define NEXA_AFX_VV(fn) static_cast<AFX_PMSG>(static_cast<void (ThisClass::*)()>(&ThisClass::fn))
// The code 0xFFFF keeps this row distinct from ON_BN_CLICKED for the same ID, since BN_CLICKED is
// 0. Each entry macro ends in its own comma, so map lines are written without separators.
#define ON_COMMAND(id, fn) {WM_COMMAND, 0xFFFFu, (UINT)(id), (UINT)(id), AfxSig_vv, NEXA_AFX_VV(fn), nullptr, nullptr},
#define ON_CONTROL(code, id, fn) {WM_COMMAND, (UINT)(code), (UINT)(id), (UINT)(id), AfxSig_vv, NEXA_AFX_VV(fn), nullptr, nullptr},
#define ON_BN_CLICKED(id, fn) ON_CONTROL(BN_CLICKED, id, fn)
#define ON_EN_CHANGE(id, fn) ON_CONTROL(EN_CHANGE, id, fn)
#define ON_EN_KILLFOCUS(id, fn) ON_CONTROL(EN_KILLFOCUS, id, fn)
#define ON_EN_SETFOCUS(id, fn) ON_CONTROL(EN_SETFOCUS, id, fn)
#define ON_CBN_SELCHANGE(id, fn) ON_CONTROL(CBN_SELCHANGE, id, fn)
#define ON_CBN_CLOSEUP(id, fn) ON_CONTROL(CBN_CLOSEUP, id, fn)
#define ON_LBN_SELCHANGE(id, fn) ON_CONTROL(LBN_SELCHANGE, id, fn)
// The handler name is fixed. It is looked up through ThisClass, so a class's own OnDestroy is
// taken before the inherited one.
#define ON_WM_DESTROY() {WM_DESTROY, 0, 0, 0, AfxSig_vv, NEXA_AFX_VV(OnDestroy), nullptr, nullptr},
#define ON_WM_PAINT() {WM_PAINT, 0, 0, 0, AfxSig_vv, NEXA_AFX_VV(OnPaint), nullptr, nullptr},
#define ON_WM_CLOSE() {WM_CLOSE, 0, 0, 0, AfxSig_vv, NEXA_AFX_VV(OnClose), nullptr, nullptr},
// The scroll pointer goes in its own slot, and the cast requires ThisClass to derive from CWnd.
#define ON_WM_HSCROLL()                                                            \
    {WM_HSCROLL, 0, 0, 0, AfxSig_vwwW, nullptr,                                    \
     static_cast<AFX_PMSG_SCROLL>(                                                 \
         static_cast<void (ThisClass::*)(UINT, UINT, CScrollBar*)>(&ThisClass::OnHScroll)), nullptr},
#define ON_WM_SIZE()                                                               \
    {WM_SIZE, 0, 0, 0, AfxSig_vww, nullptr, nullptr,                               \
     static_cast<AFX_PMSG_SIZE>(static_cast<void (ThisClass::*)(UINT, int, int)>(&ThisClass::OnSize))},
