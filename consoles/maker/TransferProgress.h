// The file-transfer status as the library reports it: the total the first report of a
// transfer carries, and the amount done since. Shared by every transfer of the process;
// the reports arrive on a library thread.
#pragma once

#include <mutex>

class CTransferProgress {
public:
    // Never set the bar.
    static constexpr int kNoPosition = -1;

    // One report; the position (0 to 100) the progress bar is set to, which is every
    // multiple of 10 percent reached, or kNoPosition. A total of 0 or less gives no
    // percentage; the last report of a transfer starts the next one afresh.
    int Report(int first, int last, int total, int chunk);

private:
    std::mutex m_lock;
    long long m_total = 0;
    long long m_done = 0;
};
