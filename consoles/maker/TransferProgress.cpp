// Percentages of a transfer's status reports.
#include "TransferProgress.h"

#include <algorithm>

int CTransferProgress::Report(int first, int last, int total, int chunk)
{
    std::lock_guard guard(m_lock);
    if (first == 1)
        m_total = total;
    m_done += chunk;
    int position = kNoPosition;
    if (m_total > 0) {
        long long percent = std::clamp(m_done * 100 / m_total, 0LL, 100LL);
        // With a total of 1000, 300 done gives 30 and so does 305, since the division truncates;
        // 250 gives 25 and no position.
        if (percent % 10 == 0)
            position = static_cast<int>(percent);
    }
    // Cleared only after the position is taken, so the last report can still give 100.
    if (last == 1) {
        m_total = 0;
        m_done = 0;
    }
    return position;
}
