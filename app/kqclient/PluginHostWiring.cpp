#include "app/kqclient/PluginHostWiring.h"

#include "plugins/HostNeighbourCalls.h"
#include "report/AreaReports.h"
#include "report/editor/ReportEditorWindow.h"
#include "web/WebContextSessions.h"
#include "web/WebProgram.h"
#include "web/WebServer.h"

#include "app/shell/StandardMenuBars.h"
#include "app/shell/WebServerSettings.h"


namespace {

// --- the web server ---

class ProgramWebServer final : public PluginWebServerDelegate {
public:
    // As the web server's menu item starts and stops it: the menu follows
    // and the listening line is reported; a start sets the calling
    // process's OK as the language's start command does.
    bool Start() override
    {
        if (!IsWebServerRunning())
            WebServerMenuItem(kWebServerToggleItem);
        return IsWebServerRunning();
    }
    void Stop() override
    {
        if (IsWebServerRunning())
            WebServerMenuItem(kWebServerToggleItem);
    }
    int32_t Port() override { return IsWebServerRunning() ? WebServerPort() : ReadWebSettings().port; }
    // The time-out a plug-in set for the web processes to come, else the
    // stored one. One a method set ("Set web timeout") stays with the web
    // layer, which does not give it back.
    int32_t TimeoutTicks() override
    {
        return fTicks > 0 ? fTicks : ReadWebSettings().contextTimeoutTicks;
    }
    // Inside a session's context process for that session only, as the
    // language's command does.
    void SetTimeoutTicks(int32_t ticks) override
    {
        if (WebSessionSetTimeout(ticks))
            return;
        SetWebProcessDefaultTimeout(ticks);
        fTicks = ticks;
    }
    bool InstallReplyFilter(const PluginWebReplyFilter* given) override
    {
        WebReplyFilter filter;
        if (given != nullptr) {
            filter.request = given->request;
            filter.reply = given->reply;
            filter.release = given->release;
            filter.beforeConversion = given->beforeConversion != 0;
        }
        InstallWebReplyFilter(filter);
        return true;
    }
    bool InstallConnectionProvider(const PluginWebConnectionProvider* given) override
    {
        WebConnectionProvider provider;
        if (given != nullptr) {
            provider.accept = given->accept;
            provider.close = given->close;
            provider.receive = given->receive;
            provider.send = given->send;
            provider.idle = given->idle;
            provider.noContext = given->noContext;
        }
        InstallWebConnectionProvider(provider);
        return true;
    }

private:
    int32_t fTicks = 0;
};
ProgramWebServer sWebServer;

// --- the quick report ---

class ProgramQuickReports final : public PluginQuickReportDelegate {
public:
    void* NewReport(int16_t table, const std::vector<uint8_t>* document) override
    {
        return NewAreaReport(table, document);
    }
    void DeleteReport(void* report) override { DeleteAreaReport(static_cast<AreaReport*>(report)); }
    void AddFieldColumn(void* report, int16_t table, int16_t field) override
    {
        AddAreaReportFieldColumn(static_cast<AreaReport*>(report), table, field);
    }
    bool RunToText(void* report, int16_t table, std::string* text) override
    {
        return RunAreaReportToText(static_cast<AreaReport*>(report), table, text);
    }
    bool ChangeSetting(void* report, uint32_t what, int32_t first, int32_t second, int32_t bit,
        const std::string& title) override
    {
        return ChangeAreaReportSetting(static_cast<AreaReport*>(report), what, first, second, bit, title);
    }
    bool RunEditor(int16_t table, std::vector<uint8_t>* document) override
    {
        bool cancelled = true;
        return OpenQuickReportEditor(table, document, &cancelled) && !cancelled;
    }
};
ProgramQuickReports sQuickReports;

} // namespace

void RegisterPluginHostWiring()
{
    SetPluginWebServerDelegate(sWebServer);
    SetPluginQuickReportDelegate(sQuickReports);
}

void UnregisterPluginHostWiring()
{
    ResetPluginWebServerDelegate();
    ResetPluginQuickReportDelegate();
}
