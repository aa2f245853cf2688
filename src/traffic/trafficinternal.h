// What the traffic module's sources share: their TRACE lines (MODULE_TRAFFIC), the
// 32-bit address that entry traces show, and a bounded view of a module frame.
#pragma once

#include <platform.h>

#include <cstdint>

#define TRAFFIC_TRACE(...) PLAT_LOG_MODULE(LEVEL_TRACE, MODULE_TRAFFIC, __VA_ARGS__)

// The device's pointers are 32 bits wide; so are the addresses its traces show.
inline unsigned traceAddress(const void* pointer)
{
    return static_cast<unsigned>(reinterpret_cast<uintptr_t>(pointer));
}

// A frame of `length` bytes read by position: a byte the frame does not hold reads as 0,
// so that a short frame is never read past its end.
class FrameBytes {
public:
    FrameBytes(const BYTE* frame, int length)
        : m_frame(frame)
        , m_length(frame && length > 0 ? length : 0)
    {
    }
    BYTE operator[](int index) const { return index >= 0 && index < m_length ? m_frame[index] : 0; }
    int length() const { return m_length; }

private:
    const BYTE* m_frame;
    int m_length;
};
