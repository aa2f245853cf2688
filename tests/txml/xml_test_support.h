// Shared helpers of the XML engine's and the XML documents' tests: in-memory character
// sources and sinks, the engine's messages, the log ring, and the tests' device root.
#pragma once

#include <windows.h>

#include "txml.h"

#include <string>
#include <vector>

namespace xml_test {

// Code points from UTF-16 text (pairs combined), then -1. setsCodingError makes the end
// look like a coding error to the parser.
struct TextSource {
    std::u16string text;
    size_t position = 0;
    bool codingErrorAtEnd = false;
    static int get(void* context, int* state);
};

// Collects what the writer hands over; refuses every character after failAfter of them.
struct TextSink {
    std::u16string text;
    long failAfter = -1;
    static int put(int c, void* context);
};

// Collects the engine's messages while it lives.
class Messages {
public:
    Messages();
    ~Messages();
    const std::vector<std::u16string>& all() const;
};

TxmlNode* parse(const std::u16string& text);
// The writer's output for node and its following siblings.
std::u16string write(TxmlNode* node, int column = 0, int* endColumn = nullptr);
// Parse, write, free.
std::u16string roundTrip(const std::u16string& text);

// The log ring's text from oldest to newest, and emptying it; the level is DEBUG while
// a test runs.
std::u16string logText();
void resetLog();

// The host folder of this test program's device root, and host paths of CE paths.
std::string rootPath();
std::string hostPath(const std::u16string& cePath);
std::string readHostFile(const std::string& path);
void writeHostFile(const std::string& path, const std::string& bytes);

std::u16string repeat(const std::u16string& text, int times);

} // namespace xml_test
