// The automation channel: a test or script drives a running program through a Unix
// socket named by WINCE_AUTOMATION. The program's side (the server, in the window
// layer) reads the live windows and acts as a user would; simulated peers and the
// simulated system register handlers for the `peer` and `system` commands. The client
// side (`wince-ctl` and the C++ Client below) sends one command per connection.
//
// Protocol: the client writes one line, the command and its arguments separated by
// tabs (a tab, newline, carriage return or backslash inside an argument is written \t,
// \n, \r, \\). The server answers with lines "= {json}" (one JSON object each, UTF-8;
// automation_json.h), then "ok" or "error {json string}".
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <wince/automation_json.h>

namespace wince::automation {

// --- The program's side ---------------------------------------------------------------

// What a handler answers: JSON objects, one per line, or an error.
struct Reply {
    std::vector<std::string> lines;
    std::string error; // empty: success
    static Reply failure(std::string message)
    {
        Reply reply;
        reply.error = std::move(message);
        return reply;
    }
};
using Handler = std::function<Reply(const std::vector<std::string>& args)>;

// `peer NAME ARGS...` reaches the handler a simulated peer or library registered under
// NAME (callable from a library the program loaded). Handlers run on the automation
// server's threads.
void registerPeer(const std::string& name, Handler handler);
void unregisterPeer(const std::string& name);
// `system NAME ARGS...` (power, mount, unmount) reaches the simulated system's handler.
void registerSystem(const std::string& name, Handler handler);
void unregisterSystem(const std::string& name);

// True when this process serves WINCE_AUTOMATION.
bool serving();

// --- The client's side ----------------------------------------------------------------

struct Result {
    bool ok = false;
    std::vector<Json> lines;
    std::vector<std::string> text; // each line's JSON as received
    std::string error;
};

class Client {
public:
    // `socketPath` empty: $WINCE_AUTOMATION. Connecting retries until the program
    // accepts, or refuses as one of another user ("permission denied"), or
    // `connectTimeoutMs` has passed; a program that serves too many connections is asked
    // again within that time.
    explicit Client(std::string socketPath = {}, int connectTimeoutMs = 5000);

    Result command(const std::vector<std::string>& args) const;

    Result windows() const { return command({ "windows" }); }
    Result controls(const std::string& window) const { return command({ "controls", window }); }
    Result click(const std::string& window, int id) const { return command({ "click", window, std::to_string(id) }); }
    Result type(const std::string& window, int id, const std::string& text) const
    {
        return command({ "type", window, std::to_string(id), text });
    }
    Result select(const std::string& window, int id, int index) const
    {
        return command({ "select", window, std::to_string(id), std::to_string(index) });
    }
    Result close(const std::string& window) const { return command({ "close", window }); }
    Result boxes() const { return command({ "boxes" }); }
    Result answer(const std::string& box, const std::string& button = "OK") const
    {
        return command({ "answer", box, button });
    }
    Result idle(int timeoutMs = 10000) const { return command({ "idle", std::to_string(timeoutMs) }); }
    Result debug() const { return command({ "debug" }); }
    // The device screen as a PNG file; a relative path is taken from the client's folder.
    Result screenshot(const std::string& file) const { return command({ "screenshot", file }); }
    Result system(const std::vector<std::string>& args) const;
    Result peer(const std::string& name, const std::vector<std::string>& args) const;
    // The exit code of a program that has ended (from "<socket>.exit").
    Result exitCode() const;
    // Waits for the program to end and returns its exit code.
    Result waitExit(int timeoutMs = 30000) const;

    const std::string& socketPath() const { return m_socket; }

private:
    std::string m_socket;
    int m_connectTimeoutMs;
};

// The file where a program that served `socketPath` leaves its exit code.
inline std::string exitCodePath(const std::string& socketPath)
{
    return socketPath + ".exit";
}

} // namespace wince::automation
