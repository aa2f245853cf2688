// CGdiObject and CFont.
#include <afxwin.h>

IMPLEMENT_DYNAMIC(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)

// The object deletes the GDI object it still owns.
CGdiObject::~CGdiObject()
{
    DeleteObject();
}

// Attach: takes ownership of hObject; FALSE for null or when the object owns one already.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject || m_hObject)
        return FALSE;
    m_hObject = hObject;
    return TRUE;
}

// Detach: gives up ownership and returns the handle.
HGDIOBJ CGdiObject::Detach()
{
    return std::exchange(m_hObject, nullptr);
}

// DeleteObject: deletes the owned object (::DeleteObject); FALSE when there is none.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    return ::DeleteObject(Detach());
}

// CreateFontIndirect: a font from the description, owned by this object; FALSE when it
// cannot be made, or when the object owns a font already (the new one is then not
// deleted).
BOOL CFont::CreateFontIndirect(const LOGFONTW* lpLogFont)
{
    return Attach(::CreateFontIndirectW(lpLogFont));
}
