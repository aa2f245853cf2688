// Fuzzes the arguments tests give the simulated system and peers through the automation
// channel: `system stream DEVICE ...`, `peer media ...` and `peer dialer ...`, split at
// tabs as the channel splits a command line. A command that reads keeps its arguments' meaning.
#include "dialer_command.h"
#include "media_command.h"
#include "stream_command.h"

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
    std::vector<std::string> args;
    size_t start = 0;
    for (;;) {
        size_t tab = text.find('\t', start);
        args.push_back(text.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
        if (tab == std::string::npos)
            return args;
        start = tab + 1;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<std::string> args = split(std::string(reinterpret_cast<const char*>(data), size));
    std::string error;

    auto stream = wince::automation::parseStreamCommand(args, error);
    check(stream.has_value() == error.empty());
    if (stream) {
        check(stream->device.size() == 5 && stream->device[4] == u':');
        using Kind = wince::automation::StreamCommand::Kind;
        if (stream->kind == Kind::Feed) {
            check(stream->transfers.size() == args.size() - 2);
            for (size_t i = 0; i < stream->transfers.size(); ++i)
                check(wince::automation::hexText(stream->transfers[i]).size() == args[i + 2].size());
        }
        if (stream->kind == Kind::Record)
            for (const auto& transfer : stream->transfers)
                check(transfer.size() == 8);
        if (stream->kind == Kind::Fail)
            check(stream->error != 0);
    }

    auto media = media::parseMediaCommand(args, error);
    check(media.has_value() == error.empty());
    if (media) {
        check(media->kind == media::MediaCommand::Kind::List || !media->title.empty());
        if (media->geometry)
            check(media->geometry->right >= media->geometry->left && media->geometry->bottom >= media->geometry->top);
    }

    auto dialer = dialer::parseDialerCommand(args, error);
    check(dialer.has_value() == error.empty());
    if (dialer) {
        check(args[0] == "post" && (args.size() == 3 || args.size() == 4));
        check(dialer->event == std::stoull(args[1]));
        check(dialer->window.has_value() == (args.size() == 4));
        if (dialer->window)
            check(*dialer->window != 0);
    }
    return 0;
}
