// What a test sees of a SALMutex from outside: the threads blocked in its lock() now, so
// that a test knows another thread waits instead of sleeping and hoping so.
#pragma once

#include <salmutex.h>
#include <wince/wait_testing.h>

class SALMutexProbe {
public:
    static unsigned blockedLockers(const SALMutex& mutex)
    {
        if (!mutex.m_valid)
            return 0;
        return mutex.m_useHandle ? wince::wait_testing::blockedWaiters(mutex.m_handle)
                                 : wince::wait_testing::blockedWaiters(&mutex.m_section);
    }
};
