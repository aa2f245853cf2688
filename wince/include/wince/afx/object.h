// CObject with run-time class records, and CCmdTarget with message maps.
#pragma once

#include <wince/afx/afxdefs.h>

class CObject;

struct CRuntimeClass {
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    const CRuntimeClass* m_pBaseClass;
    BOOL IsDerivedFrom(const CRuntimeClass* base) const;
};

#define RUNTIME_CLASS(class_name) (const_cast<CRuntimeClass*>(&class_name::class##class_name))
#define DECLARE_DYNAMIC(class_name) \
public: \
    static const CRuntimeClass class##class_name; \
    CRuntimeClass* GetRuntimeClass() const override;
#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    const CRuntimeClass class_name::class##class_name = { #class_name, static_cast<int>(sizeof(class_name)), \
                                                          RUNTIME_CLASS(base_class_name) }; \
    CRuntimeClass* class_name::GetRuntimeClass() const { return RUNTIME_CLASS(class_name); }

class CObject {
public:
    virtual ~CObject() = default;
    virtual CRuntimeClass* GetRuntimeClass() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;
    static const CRuntimeClass classCObject;

protected:
    CObject() = default;
};

// Null when the object is not of that class (or derived from it).
CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
#define DYNAMIC_DOWNCAST(class_name, object) \
    (static_cast<class_name*>(AfxDynamicDownCast(RUNTIME_CLASS(class_name), object)))

class CCmdTarget;

// One entry of a message map. A handler is a thunk that unpacks the message for the
// member function the entry names.
typedef LRESULT (*AFX_THUNK)(CCmdTarget* target, WPARAM wParam, LPARAM lParam);
struct AFX_MSGMAP_ENTRY {
    UINT nMessage;           // WM_COMMAND for commands; the message otherwise
    UINT nCode;              // notification code of a command
    UINT nID;                // first and last control id of a command
    UINT nLastID;
    const UINT* pRegistered; // ON_REGISTERED_MESSAGE: the variable, read at dispatch time
    AFX_THUNK pfn;           // null ends the map
};
struct AFX_MSGMAP {
    const AFX_MSGMAP* (*pfnGetBaseMap)();
    const AFX_MSGMAP_ENTRY* lpEntries;
};

class CCmdTarget : public CObject {
public:
    virtual const AFX_MSGMAP* GetMessageMap() const;
    // Routes a command (control id, notification code) through the message maps.
    virtual BOOL OnCmdMsg(UINT nID, int nCode);

protected:
    static const AFX_MSGMAP* GetThisMessageMap();
    // The first entry of the maps (this class's first, then its bases') that takes the
    // message; commands match on code and id.
    const AFX_MSGMAP_ENTRY* FindMessageEntry(UINT message, UINT code, UINT id) const;
};

namespace wince::afx {
template <typename T> struct MemberOf;
template <typename C, typename R, typename... A> struct MemberOf<R (C::*)(A...)> {
    using Class = C;
};
template <auto Fn> using ClassOf = typename MemberOf<decltype(Fn)>::Class;

template <auto Fn> LRESULT voidThunk(CCmdTarget* target, WPARAM, LPARAM)
{
    (static_cast<ClassOf<Fn>*>(target)->*Fn)();
    return 0;
}
template <auto Fn> LRESULT messageThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    return (static_cast<ClassOf<Fn>*>(target)->*Fn)(wParam, lParam);
}
template <auto Fn> LRESULT sizeThunk(CCmdTarget* target, WPARAM wParam, LPARAM lParam)
{
    (static_cast<ClassOf<Fn>*>(target)->*Fn)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)),
                                              static_cast<short>(HIWORD(lParam)));
    return 0;
}
} // namespace wince::afx

#define DECLARE_MESSAGE_MAP() \
protected: \
    static const AFX_MSGMAP* GetThisMessageMap(); \
    const AFX_MSGMAP* GetMessageMap() const override;

#define BEGIN_MESSAGE_MAP(theClass, baseClass) \
    const AFX_MSGMAP* theClass::GetMessageMap() const { return GetThisMessageMap(); } \
    const AFX_MSGMAP* theClass::GetThisMessageMap() \
    { \
        using ThisClass [[maybe_unused]] = theClass; \
        using TheBaseClass = baseClass; \
        static const AFX_MSGMAP_ENTRY _messageEntries[] = {

#define END_MESSAGE_MAP() \
            { 0, 0, 0, 0, nullptr, nullptr } \
        }; \
        static const AFX_MSGMAP messageMap = { &TheBaseClass::GetThisMessageMap, &_messageEntries[0] }; \
        return &messageMap; \
    }

#define ON_COMMAND(id, memberFxn) \
    { WM_COMMAND, 0, static_cast<UINT>(id), static_cast<UINT>(id), nullptr, \
      &::wince::afx::voidThunk<static_cast<void (ThisClass::*)()>(&ThisClass::memberFxn)> },
#define ON_CONTROL(wNotifyCode, id, memberFxn) \
    { WM_COMMAND, static_cast<UINT>(wNotifyCode), static_cast<UINT>(id), static_cast<UINT>(id), nullptr, \
      &::wince::afx::voidThunk<static_cast<void (ThisClass::*)()>(&ThisClass::memberFxn)> },
#define ON_BN_CLICKED(id, memberFxn) ON_CONTROL(BN_CLICKED, id, memberFxn)
#define ON_MESSAGE(message, memberFxn) \
    { static_cast<UINT>(message), 0, 0, 0, nullptr, \
      &::wince::afx::messageThunk<static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn)> },
#define ON_REGISTERED_MESSAGE(nMessageVariable, memberFxn) \
    { 0xC000, 0, 0, 0, &(nMessageVariable), \
      &::wince::afx::messageThunk<static_cast<LRESULT (ThisClass::*)(WPARAM, LPARAM)>(&ThisClass::memberFxn)> },
#define ON_WM_SIZE() { WM_SIZE, 0, 0, 0, nullptr, &::wince::afx::sizeThunk<&ThisClass::OnSize> },
#define ON_WM_DESTROY() { WM_DESTROY, 0, 0, 0, nullptr, &::wince::afx::voidThunk<&ThisClass::OnDestroy> },
#define ON_WM_CLOSE() { WM_CLOSE, 0, 0, 0, nullptr, &::wince::afx::voidThunk<&ThisClass::OnClose> },
