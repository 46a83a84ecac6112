/*
 * Keeps one entry per language process, keyed by the process's unique id, that holds its XSLT
 * transformer and SOAP client. The Process functions go through Current(), which adds a missing
 * entry, and then make the object if it is null. The Existing functions only look, so asking adds
 * nothing to the table. The table owns the objects, and callers get plain pointers that last until
 * the entry is erased.
 */
#include "language/xml/XmlProcessObjects.h"

#include "language/xml/SoapClient.h"

#include "xml/XsltTransformer.h"

#include "process/ProcessControl.h"
#include "process/ProcessScheduler.h"

#include <map>
#include <memory>
#include <set>

namespace {

struct ProcessObjects {
    std::unique_ptr<XSLTCommands> xslt;
    std::unique_ptr<SoapClient> soap;
};

std::map<uint32_t, ProcessObjects>& Objects()
{
    static std::map<uint32_t, ProcessObjects> objects;
    return objects;
}

uint32_t CurrentKey()
{
    return GetProcessUniqueId(CurrentProcessNumber());
}

// Drops the objects of processes that have ended.
void ForgetEndedProcesses()
{
    std::set<uint32_t> live;
    const int16_t count = CountProcesses();
    for (int16_t n = 1; n <= count; ++n)
        live.insert(GetProcessUniqueId(n));
    // Added by itself, so the caller's own entry stays even if the loop above did not list it.
    live.insert(CurrentKey());
    auto& objects = Objects();
    for (auto at = objects.begin(); at != objects.end();)
        at = live.count(at->first) != 0 ? std::next(at) : objects.erase(at);
}

ProcessObjects& Current()
{
    auto& objects = Objects();
    const uint32_t key = CurrentKey();
    auto found = objects.find(key);
    if (found != objects.end())
        return found->second;
    // Ended processes are swept only when a new key is about to be added; until then their objects
    // stay in memory.
    ForgetEndedProcesses();
    return objects[key];
}

ProcessObjects* CurrentIfAny()
{
    auto found = Objects().find(CurrentKey());
    return found != Objects().end() ? &found->second : nullptr;
}

} // namespace

XSLTCommands* ProcessXsltTransformer()
{
    ProcessObjects& objects = Current();
    if (objects.xslt == nullptr)
        objects.xslt = std::make_unique<XSLTCommands>();
    // A transformer that is not ready stays in the entry and is not made again; each call asks it
    // anew.
    return objects.xslt->IsReady() ? objects.xslt.get() : nullptr;
}

XSLTCommands* ExistingXsltTransformer()
{
    ProcessObjects* objects = CurrentIfAny();
    return objects != nullptr && objects->xslt != nullptr && objects->xslt->IsReady() ? objects->xslt.get() : nullptr;
}

SoapClient* ProcessSoapClient()
{
    ProcessObjects& objects = Current();
    if (objects.soap == nullptr)
        objects.soap = std::make_unique<SoapClient>();
    return objects.soap.get();
}

SoapClient* ExistingSoapClient()
{
    ProcessObjects* objects = CurrentIfAny();
    return objects != nullptr ? objects->soap.get() : nullptr;
}
