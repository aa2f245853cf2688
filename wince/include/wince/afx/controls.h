// The classes of the standard controls: thin wrappers over their messages.
#pragma once

#include <wince/afx/wnd.h>

// Each member sends the button message its name says (BM_GETCHECK, BM_SETCHECK,
// BM_GETSTATE, BM_SETSTATE, BM_SETSTYLE) and returns the button's answer.
class CButton : public CWnd {
    // Gives the button, static, edit, list box and combo box controls typed members over
    // SendMessage. The classes have no data of their own, so each read asks the control, and two
    // objects on the same window see the same state. Text and item data travel as plain numbers in
    // the message parameters, and a text pointer has to stay valid until the call returns. The
    // list box and combo box classes follow one pattern, so a change to one often has a
    // counterpart in the other.
    DECLARE_DYNAMIC(CButton)
public:
    // 0 is unchecked, 1 checked and 2 indeterminate, the last for three-state buttons.
    int GetCheck() const { return static_cast<int>(SendMessage(BM_GETCHECK)); }
    void SetCheck(int nCheck) { SendMessage(BM_SETCHECK, static_cast<WPARAM>(nCheck)); }
    // Mixes the check state in the two low bits with flags for pushed and focus: a checked button
    // with the focus gives 1 + 8 = 9. Mask with 3 before comparing with BST_CHECKED.
    UINT GetState() const { return static_cast<UINT>(SendMessage(BM_GETSTATE)); }
    void SetState(BOOL bHighlight) { SendMessage(BM_SETSTATE, static_cast<WPARAM>(bHighlight)); }
    void SetButtonStyle(UINT nStyle, BOOL bRedraw = TRUE) { SendMessage(BM_SETSTYLE, nStyle, bRedraw); }
};

// SetIcon: STM_SETICON; the icon it replaces.
class CStatic : public CWnd {
    DECLARE_DYNAMIC(CStatic)
public:
    // Gives back the old handle without destroying the icon; it is null when there was none.
    HICON SetIcon(HICON hIcon) { return reinterpret_cast<HICON>(SendMessage(STM_SETICON, reinterpret_cast<WPARAM>(hIcon))); }
};

// Each member sends the edit message its name says (EM_SETSEL, EM_GETSEL, EM_REPLACESEL,
// EM_SETREADONLY); LimitText and SetLimitText both send EM_LIMITTEXT, 0 lifting the limit.
class CEdit : public CWnd {
    DECLARE_DYNAMIC(CEdit)
public:
    // The end is exclusive: 2 and 5 select characters 2, 3 and 4. Equal values just place the
    // caret, and 0 with -1 selects everything.
    void SetSel(int nStartChar, int nEndChar) { SendMessage(EM_SETSEL, static_cast<WPARAM>(nStartChar), nEndChar); }
    void GetSel(int& nStartChar, int& nEndChar) const;
    // With nothing selected the text goes in at the caret. The zero wParam asks for a replacement
    // that cannot be undone.
    void ReplaceSel(LPCWSTR lpszNewText) { SendMessage(EM_REPLACESEL, 0, reinterpret_cast<LPARAM>(lpszNewText)); }
    void LimitText(int nChars = 0) { SendMessage(EM_LIMITTEXT, static_cast<WPARAM>(nChars)); }
    void SetLimitText(UINT nMax) { SendMessage(EM_LIMITTEXT, nMax); }
    BOOL SetReadOnly(BOOL bReadOnly = TRUE) { return static_cast<BOOL>(SendMessage(EM_SETREADONLY, bReadOnly)); }
};

// Each member sends the LB_ message its name says and returns the list's answer (LB_ERR
// for an index out of range); the ItemDataPtr members keep a pointer as the item data.
class CListBox : public CWnd {
    DECLARE_DYNAMIC(CListBox)
public:
    int GetCount() const { return static_cast<int>(SendMessage(LB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(LB_GETCURSEL)); }
    // Passing -1 clears the selection, and the answer is then LB_ERR although nothing went wrong.
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(LB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    int GetTopIndex() const { return static_cast<int>(SendMessage(LB_GETTOPINDEX)); }
    int SetTopIndex(int nIndex) { return static_cast<int>(SendMessage(LB_SETTOPINDEX, static_cast<WPARAM>(nIndex))); }
    // In a sorted list the new item need not be last, so use the returned index, not the count,
    // for a following SetItemData.
    int AddString(LPCWSTR lpszItem) { return static_cast<int>(SendMessage(LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszItem))); }
    int InsertString(int nIndex, LPCWSTR lpszItem)
    {
        // Index -1 appends; unlike AddString, this does not sort the item into place.
        return static_cast<int>(SendMessage(LB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszItem)));
    }
    // Later items move down by one, so indexes kept from before the call are stale.
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(LB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(LB_RESETCONTENT); }
    int GetText(int nIndex, LPWSTR lpszBuffer) const
    {
        // No buffer size is passed: the buffer needs GetTextLen plus one for the terminator, so 7
        // characters for a text of 6.
        return static_cast<int>(SendMessage(LB_GETTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszBuffer)));
    }
    void GetText(int nIndex, CString& rString) const;
    int GetTextLen(int nIndex) const { return static_cast<int>(SendMessage(LB_GETTEXTLEN, static_cast<WPARAM>(nIndex))); }
    // LB_ERR is -1, so an item whose data is -1 cannot be told from a failed call.
    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    // A bad index gives a pointer with all bits set, not null, so a null test does not catch it.
    void* GetItemDataPtr(int nIndex) const { return reinterpret_cast<void*>(GetItemData(nIndex)); }
    // Only the address is stored; this class never frees what it points to.
    int SetItemDataPtr(int nIndex, void* pData) { return SetItemData(nIndex, reinterpret_cast<DWORD_PTR>(pData)); }
    int FindString(int nStartAfter, LPCWSTR lpszItem) const
    {
        // Matches the start of an item's text, beginning after nStartAfter and wrapping round at
        // the end; -1 searches from the top. "Bo" finds "Box".
        return static_cast<int>(SendMessage(LB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
    int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const
    {
        // Here the whole text has to match, so "Bo" does not find "Box".
        return static_cast<int>(SendMessage(LB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    int SelectString(int nStartAfter, LPCWSTR lpszItem)
    {
        // Matches by prefix as FindString does, then selects the item; when nothing matches, the
        // selection stays.
        return static_cast<int>(SendMessage(LB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszItem)));
    }
};

// Each member sends the CB_ message its name says (GetLBText: CB_GETLBTEXT) and returns
// the combo box's answer (CB_ERR for an index out of range).
class CComboBox : public CWnd {
    DECLARE_DYNAMIC(CComboBox)
public:
    int GetCount() const { return static_cast<int>(SendMessage(CB_GETCOUNT)); }
    int GetCurSel() const { return static_cast<int>(SendMessage(CB_GETCURSEL)); }
    // Passing -1 clears the selection and answers CB_ERR, as with the list box.
    int SetCurSel(int nSelect) { return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(nSelect))); }
    // As with the list box, sorting can place the item anywhere, so keep the returned index.
    int AddString(LPCWSTR lpszString) { return static_cast<int>(SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(lpszString))); }
    int InsertString(int nIndex, LPCWSTR lpszString)
    {
        return static_cast<int>(SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszString)));
    }
    int DeleteString(UINT nIndex) { return static_cast<int>(SendMessage(CB_DELETESTRING, nIndex)); }
    void ResetContent() { SendMessage(CB_RESETCONTENT); }
    int GetLBText(int nIndex, LPWSTR lpszText) const
    {
        // The buffer needs GetLBTextLen plus one characters, since its size is not passed along.
        return static_cast<int>(SendMessage(CB_GETLBTEXT, static_cast<WPARAM>(nIndex), reinterpret_cast<LPARAM>(lpszText)));
    }
    void GetLBText(int nIndex, CString& rString) const;
    int GetLBTextLen(int nIndex) const { return static_cast<int>(SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(nIndex))); }
    // Data of -1 looks the same as CB_ERR.
    DWORD_PTR GetItemData(int nIndex) const { return static_cast<DWORD_PTR>(SendMessage(CB_GETITEMDATA, static_cast<WPARAM>(nIndex))); }
    int SetItemData(int nIndex, DWORD_PTR dwItemData)
    {
        return static_cast<int>(SendMessage(CB_SETITEMDATA, static_cast<WPARAM>(nIndex), static_cast<LPARAM>(dwItemData)));
    }
    int FindString(int nStartAfter, LPCWSTR lpszString) const
    {
        // A prefix search that starts after nStartAfter and wraps; FindStringExact needs the whole
        // text.
        return static_cast<int>(SendMessage(CB_FINDSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
    }
    int FindStringExact(int nIndexStart, LPCWSTR lpszFind) const
    {
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(nIndexStart), reinterpret_cast<LPARAM>(lpszFind)));
    }
    int SelectString(int nStartAfter, LPCWSTR lpszString)
    {
        // On a match the combo box's field changes to the selected item as well.
        return static_cast<int>(SendMessage(CB_SELECTSTRING, static_cast<WPARAM>(nStartAfter), reinterpret_cast<LPARAM>(lpszString)));
    }
};
