// CObject, run-time class records and message-map lookup.
#include <afxwin.h>

#include <cstdio>
#include <cstdlib>

namespace wince::afx {
void assertionFailed(const char* expression, const char* file, int line)
{
    std::string text = std::string("ASSERT failed: ") + expression + " at " + file + ":" + std::to_string(line) + "\r\n";
    wince::debug::append(std::u16string(text.begin(), text.end()));
    std::fputs(text.c_str(), stderr);
    std::abort();
}
} // namespace wince::afx

const CRuntimeClass CObject::classCObject = { "CObject", static_cast<int>(sizeof(CObject)), nullptr };

// IsDerivedFrom: TRUE for the class itself and each of its bases.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    for (const CRuntimeClass* c = this; c; c = c->m_pBaseClass)
        if (c == base)
            return TRUE;
    return FALSE;
}

// GetRuntimeClass: CObject's record; DECLARE_DYNAMIC classes answer their own.
CRuntimeClass* CObject::GetRuntimeClass() const
{
    return RUNTIME_CLASS(CObject);
}

// IsKindOf: TRUE when the object's class is pClass or derives from it.
BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

// AfxDynamicDownCast: pObject when it is of pClass or a class derived from it; null
// otherwise, and for a null object.
CObject* AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    return pObject && pObject->IsKindOf(pClass) ? pObject : nullptr;
}

// The root of every message map: empty, with no base.
const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    static const AFX_MSGMAP_ENTRY entries[] = { { 0, 0, 0, 0, nullptr, nullptr } };
    static const AFX_MSGMAP map = { nullptr, entries };
    return &map;
}

// GetMessageMap: the map of the object's class; BEGIN_MESSAGE_MAP classes answer their
// own.
const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

const AFX_MSGMAP_ENTRY* CCmdTarget::FindMessageEntry(UINT message, UINT code, UINT id) const
{
    for (const AFX_MSGMAP* map = GetMessageMap(); map; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* entry = map->lpEntries; entry->pfn; ++entry) {
            if (entry->pRegistered) {
                if (*entry->pRegistered != 0 && *entry->pRegistered == message)
                    return entry;
                continue;
            }
            if (entry->nMessage != message)
                continue;
            if (message != WM_COMMAND || (entry->nCode == code && id >= entry->nID && id <= entry->nLastID))
                return entry;
        }
    }
    return nullptr;
}

// OnCmdMsg: calls the handler of the first entry for that id and code; FALSE when there
// is none.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode)
{
    const AFX_MSGMAP_ENTRY* entry = FindMessageEntry(WM_COMMAND, static_cast<UINT>(nCode), nID);
    if (!entry)
        return FALSE;
    entry->pfn(this, 0, 0);
    return TRUE;
}
