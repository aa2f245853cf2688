// Basic definitions of the class library: handler markers, POSITION, checks.
#pragma once

#include <windows.h>

#define afx_msg
#define AFXAPI
#define AFX_CDECL
#define PASCAL

struct __POSITION {};
typedef __POSITION* POSITION;

// ASSERT is a check of the program's own logic: in debug builds a failure leaves a
// debug line and aborts; in release builds it is not evaluated. VERIFY always
// evaluates its expression.
namespace wince::afx {
[[noreturn]] void assertionFailed(const char* expression, const char* file, int line);
}
#ifdef NDEBUG
#define ASSERT(f) ((void)0)
#define VERIFY(f) ((void)(f))
#else
#define ASSERT(f) ((f) ? (void)0 : ::wince::afx::assertionFailed(#f, __FILE__, __LINE__))
#define VERIFY(f) ASSERT(f)
#endif
