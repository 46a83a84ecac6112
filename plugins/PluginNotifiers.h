// Change notifiers of plug-in areas. A plug-in area (an external window,
// or a plug-in area of a form) may ask to be told when a variable, the
// current selection of a table or a field of a table's current record
// changes: each watch (PlugInNotifier) keeps the last 32-bit change stamp it
// saw; NotifyPluginArea checks every watch of an area's list, collects the
// identifiers whose stamp moved and calls the area's notification routine
// once with them. Stamps are compared, never values: a change undone before
// the check is not reported, a value set again to the same is. The plug-in
// interface's selectors make and remove the watches; the external window
// table owns the lists of its windows. Layer: plugins. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class VariableOwner;

// The plug-in's notification routine: (area reference, identifiers, count).
using PluginNotifyProc = void (*)(int32_t areaReference, const int32_t* identifiers, int32_t count);

class PlugInNotifier {
public:
    PlugInNotifier(int32_t identifier, int16_t ownerProcess) : fIdentifier(identifier), fOwnerProcess(ownerProcess) {}
    virtual ~PlugInNotifier() = default;
    PlugInNotifier(const PlugInNotifier&) = delete;
    PlugInNotifier& operator=(const PlugInNotifier&) = delete;

    int32_t Identifier() const { return fIdentifier; }
    int16_t OwnerProcess() const { return fOwnerProcess; }
    // Checks the watched thing: when its stamp moved, keeps the new stamp
    // and appends the identifier.
    void Collect(std::vector<int32_t>* identifiers);
    // Keeps the current stamp without reporting.
    void Resynchronise();

protected:
    // The current stamp; false when it cannot be read now (the watch is
    // then left alone).
    virtual bool CurrentStamp(int32_t* stamp) const = 0;
    // Takes the current stamp (the constructors of the kinds call it).
    void Start();

private:
    int32_t fIdentifier;
    int16_t fOwnerProcess;
    int32_t fStamp = 0;
};

// A variable by name: kind 1 (process) or, interprocess, kind 2.
class PlugInVarChangeNotifier : public PlugInNotifier {
public:
    PlugInVarChangeNotifier(VariableOwner* owner, int32_t identifier, int16_t ownerProcess, const unsigned char* name,
        bool interprocess);

protected:
    bool CurrentStamp(int32_t* stamp) const override;

private:
    VariableOwner* fOwner;
    unsigned char fName[32] = {};
    bool fInterprocess;
};

// The current selection of a table (of the owner process).
class PlugInSelChangeNotifier : public PlugInNotifier {
public:
    PlugInSelChangeNotifier(int32_t identifier, int16_t ownerProcess, int16_t table);

protected:
    bool CurrentStamp(int32_t* stamp) const override;

private:
    int16_t fTable;
};

// A field of a table's current record (of the owner process): the record's
// stamp in the high half, the field's own in the low half.
class PlugInFieldChangeNotifier : public PlugInNotifier {
public:
    PlugInFieldChangeNotifier(int32_t identifier, int16_t ownerProcess, int16_t table, int16_t field);

protected:
    bool CurrentStamp(int32_t* stamp) const override;

private:
    int16_t fTable;
    int16_t fField;
};

// The stamps the notifiers read (0 when there is nothing to read).
int32_t SelectionStampOf(int16_t table);
int32_t FieldStampOf(int16_t table, int16_t field);

// The watches of one area and its notification routine. Owns its notifiers.
class VPlugInNotifierList {
public:
    VPlugInNotifierList(PluginNotifyProc entry, int16_t plugin) : fEntry(entry), fPlugin(plugin) {}

    void SetEntry(PluginNotifyProc entry) { fEntry = entry; }
    PluginNotifyProc Entry() const { return fEntry; }
    int16_t Plugin() const { return fPlugin; }
    void Add(std::unique_ptr<PlugInNotifier> notifier) { fNotifiers.push_back(std::move(notifier)); }
    // Removes every watch with the identifier.
    void RemoveIdentifier(int32_t identifier);
    void ResynchroniseIdentifier(int32_t identifier);
    bool Empty() const { return fNotifiers.empty(); }
    int32_t Count() const { return int32_t(fNotifiers.size()); }
    // The identifiers whose watch fired, in the watches' order.
    std::vector<int32_t> Collect();

private:
    PluginNotifyProc fEntry;
    int16_t fPlugin;
    std::vector<std::unique_ptr<PlugInNotifier>> fNotifiers;
};

// Checks the list and calls its routine with what fired (nothing when
// nothing did), as a call into the list's plug-in.
void NotifyPluginArea(VPlugInNotifierList* list, int32_t areaReference);
// Every external window whose area has watches, in the table's order.
void BroadcastToPluginAreas();
