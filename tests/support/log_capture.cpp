#include "log_capture.h"

#include <platform.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include <unistd.h>
#include <wince/cstream.h>

namespace {
std::atomic<int> s_captures { 0 };

std::string deviceRoot()
{
    const char* root = std::getenv("WINCE_ROOT");
    if (!root || !*root)
        throw std::logic_error("LogCapture needs the device root in WINCE_ROOT");
    return root;
}
} // namespace

LogCapture::LogCapture(int level)
    : m_savedLevel(g_logLevel)
    , m_savedMask(g_logModuleMask)
{
    const std::string name = "log-capture-" + std::to_string(getpid()) + "-" + std::to_string(s_captures++) + ".txt";
    m_hostFile = deviceRoot() + "/fs/" + name;
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logSettings.toFile = TRUE;
    g_logSettings.narrowText = TRUE;
    std::snprintf(g_logSettings.logFileName, sizeof(g_logSettings.logFileName), "\\%s", name.c_str());
    g_logLevel = level;
    g_logModuleMask = LOG_MODULE_MASK_ALL;
}

LogCapture::~LogCapture()
{
    stop();
    std::remove(m_hostFile.c_str());
}

void LogCapture::stop()
{
    if (m_stopped)
        return;
    m_stopped = true;
    if (g_logSettings.logFile)
        fclose(g_logSettings.logFile);
    g_logSettings = LogSettings {};
    g_logLevel = m_savedLevel;
    g_logModuleMask = m_savedMask;
}

std::string LogCapture::text() const
{
    std::ifstream in(m_hostFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

size_t LogCapture::count(std::string_view part) const
{
    const std::string all = text();
    size_t found = 0;
    for (size_t at = all.find(part); at != std::string::npos; at = all.find(part, at + part.size()))
        ++found;
    return found;
}
