/*
 * Adds one call record to a list control, leaving out blank fields.
 */
#include "CalllogLine.h"

#include "KavrenText.h"

namespace {
constexpr int kNameChars = 32;
constexpr int kNumberChars = 41;
} // namespace

void InsertCalllogLine(CListCtrl& list, const KAVREN_CALLLOG_ITEM& item)
{
    CString name = FieldText(item.name, kNameChars);
    CString number = FieldText(item.number, kNumberChars);
    if (!name.IsEmpty()) {
        int nRow = list.InsertItem(0, name);
        // InsertItem returns -1 on failure, so the number goes only to a row that exists.
        if (nRow >= 0 && !number.IsEmpty())
            list.SetItemText(nRow, 1, number);
    } else if (!number.IsEmpty()) {
        list.InsertItem(1, number);
    }
}
