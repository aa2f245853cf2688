// The Bluetooth simulator's `serial`, `transfer` and `controller` commands as tests send
// them, split at tabs as the automation channel splits a command line.
#include "device_command.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {
void check(bool condition)
{
    if (!condition)
        abort();
}

std::vector<std::string> split(const std::string& text)
{
    std::vector<std::string> words;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        words.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return words;
        start = tab + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> words = split(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;

    auto serial = kavren::parseSerialCommand(words, error);
    check(serial.has_value() == error.empty());
    if (serial && serial->kind == kavren::SerialCommand::Kind::Feed) {
        check(serial->arrivals.size() == words.size() - 2);
        for (size_t i = 0; i < serial->arrivals.size(); ++i)
            check(!serial->arrivals[i].empty() && serial->arrivals[i].size() * 2 == words[i + 2].size());
    }
    if (serial && serial->kind == kavren::SerialCommand::Kind::Error)
        check(serial->errors != 0);

    error.clear();
    auto transfer = kavren::parseTransferCommand(words, error);
    check(transfer.has_value() == error.empty());
    if (transfer && transfer->kind == kavren::TransferCommand::Kind::Chunk)
        check(transfer->chunkBytes > 0 && transfer->chunkMs >= 0);

    error.clear();
    auto controller = kavren::parseControllerCommand(words, error);
    check(controller.has_value() == error.empty());

    for (const auto& word : words) {
        auto bytes = kavren::parseHexBytes(word);
        check(!bytes || bytes->size() * 2 == word.size());
    }
    return 0;
}
