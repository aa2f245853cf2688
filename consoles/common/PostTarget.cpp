#include "PostTarget.h"

CPostTarget& CPostTarget::Create()
{
    return *new CPostTarget;
}

CPostTarget::CPostTarget()
{
    InitializeCriticalSection(&m_lock);
}

void CPostTarget::Publish(HWND hWnd)
{
    EnterCriticalSection(&m_lock);
    m_hWnd = hWnd;
    LeaveCriticalSection(&m_lock);
}

void CPostTarget::Withdraw(HWND hWnd)
{
    EnterCriticalSection(&m_lock);
    if (m_hWnd == hWnd)
        m_hWnd = nullptr;
    LeaveCriticalSection(&m_lock);
}

BOOL CPostTarget::Post(UINT message, WPARAM wParam, LPARAM lParam)
{
    EnterCriticalSection(&m_lock);
    BOOL posted = m_hWnd ? PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
    LeaveCriticalSection(&m_lock);
    return posted;
}

BOOL CPostTarget::PostTo(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    EnterCriticalSection(&m_lock);
    BOOL posted = hWnd && m_hWnd == hWnd ? PostMessageW(m_hWnd, message, wParam, lParam) : FALSE;
    LeaveCriticalSection(&m_lock);
    return posted;
}
