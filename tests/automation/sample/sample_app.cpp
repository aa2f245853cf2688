// The sample program: a class-library application that shows its dialog modally and
// ends with the dialog's result as its exit code. It also answers `peer sample ARGS...`.
#include <afxwin.h>

#include <wince/automation.h>

#include "sample_dialog.h"

namespace {

class CSampleApp : public CWinApp {
public:
    BOOL InitInstance() override
    {
        SetRegistryKey(u"Local AppWizard-Generated Applications");
        wince::automation::registerPeer("sample", [](const std::vector<std::string>& args) {
            std::string list = "[";
            for (size_t i = 0; i < args.size(); ++i)
                list += (i ? "," : "") + wince::automation::jsonString(args[i]);
            wince::automation::Reply reply;
            reply.lines.push_back(wince::automation::JsonObject().addRaw("args", list + "]").str());
            return reply;
        });
        // A stand-in for the simulated power manager: it records the flags it is given.
        wince::automation::registerSystem("power", [](const std::vector<std::string>& args) {
            wince::automation::Reply reply;
            reply.lines.push_back(
                wince::automation::JsonObject().add("flags", args.empty() ? std::string() : args[0]).str());
            return reply;
        });
        CSampleDlg dlg;
        m_pMainWnd = &dlg;
        m_result = static_cast<int>(dlg.DoModal());
        m_pMainWnd = nullptr;
        return FALSE;
    }
    int ExitInstance() override { return m_result; }

private:
    int m_result = 0;
};

CSampleApp theApp;

} // namespace
