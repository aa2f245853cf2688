// The automation channel's lines as they arrive from a socket, in pieces of any size.
// Each byte is searched for the newline once, however the line is cut, and a line longer
// than the reader's limit is refused as soon as it is known to be, without keeping it.
// Shared by the server, the client and the fuzz target.
#pragma once

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <unistd.h>

namespace wince::automation::protocol {

class LineReader {
public:
    enum class Status {
        line,    // `line` holds the next line, without its newline
        tooLong, // the line is longer than the limit: `line` holds its start
        more,    // no whole line yet: append what the peer sends next
    };

    // `maxLength`: the longest line taken, in bytes without the newline.
    explicit LineReader(size_t maxLength = SIZE_MAX) : m_maxLength(maxLength) {}

    void append(std::string_view bytes) { m_buffer.append(bytes); }

    // The next line. After tooLong the reader is no longer at the start of a line: the
    // peer is answered and left.
    Status next(std::string& line)
    {
        size_t end = m_buffer.find('\n', m_start + m_searched);
        m_scanned += (end == std::string::npos ? m_buffer.size() : end + 1) - (m_start + m_searched);
        size_t length = (end == std::string::npos ? m_buffer.size() : end) - m_start;
        if (length > m_maxLength) {
            line.assign(m_buffer, m_start, m_maxLength);
            return Status::tooLong;
        }
        if (end == std::string::npos) {
            m_searched = length;
            compact();
            return Status::more;
        }
        line.assign(m_buffer, m_start, length);
        m_start = end + 1;
        m_searched = 0;
        compact();
        return Status::line;
    }

    // Bytes searched for a newline so far: at most each byte once.
    size_t scanned() const { return m_scanned; }

private:
    // Drops the lines already taken once they are most of the buffer, so that taking
    // many short lines does not move the rest again for each.
    void compact()
    {
        if (m_start > 0 && m_start >= m_buffer.size() / 2) {
            m_buffer.erase(0, m_start);
            m_start = 0;
        }
    }

    std::string m_buffer;
    size_t m_start = 0;    // where the next line starts in the buffer
    size_t m_searched = 0; // bytes of the next line known to hold no newline
    size_t m_maxLength;
    size_t m_scanned = 0;
};

// One read from `fd` into the reader; false at the end of the stream or on an error.
inline bool fill(int fd, LineReader& reader)
{
    char chunk[16384];
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof(chunk));
        if (n > 0) {
            reader.append(std::string_view(chunk, static_cast<size_t>(n)));
            return true;
        }
        if (n < 0 && errno == EINTR)
            continue;
        return false;
    }
}

// The next line from `fd`, reading as much as it takes; `more` means the stream ended
// first.
inline LineReader::Status readLine(int fd, LineReader& reader, std::string& line)
{
    for (;;) {
        LineReader::Status status = reader.next(line);
        if (status != LineReader::Status::more || !fill(fd, reader))
            return status;
    }
}

} // namespace wince::automation::protocol
