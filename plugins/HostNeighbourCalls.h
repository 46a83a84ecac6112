// The host entry point's answers that the web server and the quick report
// serve: both stand beside the plug-ins in the layers, so each is reached
// through a delegate the program hands in (the null ones answer as an
// absent service: error -1, nothing made). Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"
#include "plugins/PluginEntry.h"

#include <cstdint>
#include <string>
#include <vector>

// The web server as the plug-ins drive it.
class PluginWebServerDelegate {
public:
    virtual ~PluginWebServerDelegate() = default;
    // Starts the server (nothing when it runs); true when it runs after.
    virtual bool Start() = 0;
    // Stops it; nothing from one of its own processes.
    virtual void Stop() = 0;
    // The port it listens on, or the stored one when it does not run.
    virtual int32_t Port() = 0;
    // The time-out of the web contexts in ticks (2147483646: none), and
    // its change as the language's command makes it.
    virtual int32_t TimeoutTicks() = 0;
    virtual void SetTimeoutTicks(int32_t ticks) = 0;
    // Installs the reply filter (null removes it); false when the server
    // takes none.
    virtual bool InstallReplyFilter(const PluginWebReplyFilter* filter) = 0;
    // Installs the connection provider for the next start (null removes
    // it); false when the server takes none.
    virtual bool InstallConnectionProvider(const PluginWebConnectionProvider* provider) = 0;
};
class NullPluginWebServerDelegate final : public PluginWebServerDelegate {
public:
    bool Start() override { return false; }
    void Stop() override {}
    int32_t Port() override { return 0; }
    int32_t TimeoutTicks() override { return 0; }
    void SetTimeoutTicks(int32_t) override {}
    bool InstallReplyFilter(const PluginWebReplyFilter*) override { return false; }
    bool InstallConnectionProvider(const PluginWebConnectionProvider*) override { return false; }
};
void SetPluginWebServerDelegate(PluginWebServerDelegate& delegate);
void ResetPluginWebServerDelegate();
bool IsPluginWebServerDelegateSet();

// The quick report's documents for the area blocks of the plug-ins: a
// report is an object the delegate makes and deletes; the host entry
// keeps which ones live.
class PluginQuickReportDelegate {
public:
    virtual ~PluginQuickReportDelegate() = default;
    // A new report for the table, read from a report document when bytes
    // are given; null when the bytes are no report document.
    virtual void* NewReport(int16_t table, const std::vector<uint8_t>* document) = 0;
    virtual void DeleteReport(void* report) = 0;
    // A column for field `field` of `table` appended.
    virtual void AddFieldColumn(void* report, int16_t table, int16_t field) = 0;
    // Runs the report over the table's current selection into the SYLK
    // text of a Gridwell output (each record ended by a carriage return);
    // false when it did not run.
    virtual bool RunToText(void* report, int16_t table, std::string* text) = 0;
    // One setting of selector 530 ('SHOW', 'HIDE', 'REPT', 'STAT', 'TITL');
    // false for anything out of range.
    virtual bool ChangeSetting(void* report, uint32_t what, int32_t first, int32_t second, int32_t bit,
        const std::string& title) = 0;
    // The quick report editor on the table, from and into the document;
    // false when the table has none or the user cancelled.
    virtual bool RunEditor(int16_t table, std::vector<uint8_t>* document) = 0;
};
class NullPluginQuickReportDelegate final : public PluginQuickReportDelegate {
public:
    void* NewReport(int16_t, const std::vector<uint8_t>*) override { return nullptr; }
    void DeleteReport(void*) override {}
    void AddFieldColumn(void*, int16_t, int16_t) override {}
    bool RunToText(void*, int16_t, std::string*) override { return false; }
    bool ChangeSetting(void*, uint32_t, int32_t, int32_t, int32_t, const std::string&) override { return false; }
    bool RunEditor(int16_t, std::vector<uint8_t>*) override { return false; }
};
void SetPluginQuickReportDelegate(PluginQuickReportDelegate& delegate);
void ResetPluginQuickReportDelegate();
bool IsPluginQuickReportDelegateSet();

// Web server: 170 installs the connection provider
// (PluginWebConnectionProvider at the block's pointer), 171 the reply
// filter (PluginWebReplyFilter there), 172 start,
// 173 stop, 174 the port and the setting word, 175 that word set, 176 the
// web context values, 177 the context time-out in seconds.
void HostWebProviderCall(HostParamBlock& block);
void HostWebReplyFilterCall(HostParamBlock& block);
void HostStartWebServerCall(HostParamBlock& block);
void HostStopWebServerCall(HostParamBlock& block);
void HostWebServerPortCall(HostParamBlock& block);
void HostSetWebSettingCall(HostParamBlock& block);
void HostWebContextCall(HostParamBlock& block);
void HostWebTimeoutCall(HostParamBlock& block);

// Quick-report area blocks (a zero 32-bit word, ' RQN', the report's
// address: 16 bytes, the address taking 8): 526 new, 520 loaded from a
// report document, 521 disposed, 527 a field column added, 522 run into a
// text, 530 settings, 519 the editor. A block the host did not make, or
// one disposed, is refused (-1).
constexpr int32_t kQuickReportAreaBlockSize = 16;
void HostNewReportAreaCall(HostParamBlock& block);
void HostLoadReportAreaCall(HostParamBlock& block);
void HostDisposeReportAreaCall(HostParamBlock& block);
void HostAddReportColumnCall(HostParamBlock& block);
void HostRunReportAreaCall(HostParamBlock& block);
void HostReportSettingCall(HostParamBlock& block);
void HostQuickReportEditorCall(HostParamBlock& block);
// The blocks still made (for the tests and the end of the program, which
// disposes of them).
int32_t CountReportAreaBlocks();
void DisposeReportAreaBlocks();
