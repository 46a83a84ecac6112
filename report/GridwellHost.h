// The Gridwell plug-in as the quick report reaches it: the plug-in host
// lies above the report, so the composition root hands in the host's own
// (SetGridwellHost). The null host has no Gridwell plug-in: the Gridwell
// destination cannot be chosen, and a text for its window shows nothing.
// One thread. Layer: the quick report.
#pragma once

#include <string>

class GridwellHost {
public:
    virtual ~GridwellHost() = default;
    // The Gridwell plug-in is loaded and enabled.
    virtual bool IsGridwellPresent() { return false; }
    // The SYLK text (the program's character set) shown in a new window
    // holding a Gridwell area; nothing without the plug-in.
    virtual void ShowSylkInGridwellWindow(const std::string& /*sylk*/) {}
};

// The host stays the caller's; null puts the null host back.
void SetGridwellHost(GridwellHost* host);
GridwellHost& CurrentGridwellHost();
