// wince-ctl: drives a program through its automation socket.
//
//   wince-ctl [--socket PATH] [--connect-timeout MS] COMMAND [ARGS...]
//
// PATH defaults to $WINCE_AUTOMATION. Each line of the answer is one JSON object on
// standard output; a failure prints {"error": "..."} and exits with status 1.
#include <wince/automation.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The help goes to standard error, which keeps standard output for JSON lines only.
void usage()
{
    std::fputs("usage: wince-ctl [--socket PATH] [--connect-timeout MS] COMMAND [ARGS...]\n"
               "commands:\n"
               "  windows                      every window\n"
               "  controls WINDOW              the controls of a window (handle or exact caption)\n"
               "  click WINDOW ID              tap a control (ID 1 on a caption OK button: IDOK)\n"
               "  type WINDOW ID TEXT          type into a control (\\b erases, \\\\ is a backslash)\n"
               "  select WINDOW ID INDEX       tap a line of a list\n"
               "  close WINDOW                 the window's close button\n"
               "  boxes                        open message boxes\n"
               "  answer BOX [BUTTON]          press a box's button (OK, Cancel, Yes, No, ...)\n"
               "  idle [TIMEOUT_MS]            wait until the program waits for messages\n"
               "  debug                        the debug channel's lines\n"
               "  resources                    the program's resources (language, dialogs, version block)\n"
               "  screenshot FILE.png          the device screen as a PNG file\n"
               "  system NAME ARGS...          the simulated system (power FLAGS, mount NAME, unmount NAME)\n"
               "  peer NAME ARGS...            a simulated peer or library\n"
               "  exit-code                    the exit code of a program that has ended\n"
               "  wait-exit [TIMEOUT_MS]       wait for the program to end\n",
               stderr);
}

// The text of `type` as a person would key it: "\b" is the backspace key, "\\" a
// backslash; any other backslash is typed as it is.
std::string typedText(const std::string& text)
{
    std::string keys;
    for (size_t i = 0; i < text.size(); ++i) {
        // A backslash at the very end has no partner and falls through to be typed as it is.
        if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'b' || text[i + 1] == '\\')) {
            // The increment consumes the second character of the pair, so an escaped backslash
            // cannot start another escape: the four characters a\\b become a, one backslash and b,
            // not a backspace.
            keys += text[++i] == 'b' ? '\b' : '\\';
        } else {
            keys += text[i];
        }
    }
    return keys;
}

} // namespace

int main(int argc, char** argv)
{
    std::string socket;
    int connectTimeout = 5000;
    int i = 1;
    // Options count only before the command. The first other word ends the loop, and everything
    // from there on belongs to the command, even a later "--socket". An option given last, without
    // its value, is itself taken as the command.
    for (; i < argc; ++i) {
        if (std::strcmp(argv[i], "--socket") == 0 && i + 1 < argc) {
            socket = argv[++i];
        } else if (std::strcmp(argv[i], "--connect-timeout") == 0 && i + 1 < argc) {
            connectTimeout = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            usage();
            return 0;
        } else {
            break;
        }
    }
    if (i >= argc) {
        usage();
        // Status 2 marks a call without a command, apart from 1 for a command that failed.
        return 2;
    }
    // At least one argument is left here, so front() below is valid.
    std::vector<std::string> args(argv + i, argv + argc);
    // The words are type, WINDOW, ID and TEXT, so the text is args[3] and exists only from four
    // words on. Other commands keep their backslashes.
    if (args.front() == "type" && args.size() > 3)
        args[3] = typedText(args[3]);
    // The path is empty when no --socket was given; socketPath() then tells whether the client
    // found one elsewhere.
    wince::automation::Client client(socket, connectTimeout);
    if (client.socketPath().empty()) {
        std::puts(wince::automation::JsonObject().add("error", "no socket: give --socket or set WINCE_AUTOMATION").str().c_str());
        return 1;
    }
    wince::automation::Result result = client.command(args);
    // Lines received are printed even when the command failed, so the error object comes last.
    for (const auto& line : result.text)
        std::puts(line.c_str());
    if (!result.ok) {
        std::puts(wince::automation::JsonObject().add("error", result.error).str().c_str());
        return 1;
    }
    return 0;
}
