// One call-log record as a line of a call-log list (name, number): a named entry goes to
// the top, a number-only one to the second line (the end of an empty list), a record with
// neither is skipped.
#pragma once

#include <afxcmn.h>

#include <kavren/KAVREN.h>

void InsertCalllogLine(CListCtrl& list, const KAVREN_CALLLOG_ITEM& item);
