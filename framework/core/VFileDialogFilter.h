// What the file dialogs offer: a list of filters, each a description with
// the Mac file types it shows, and the dialog's title, default name,
// initial folder and options. The open and save dialogs of the system
// services (VSystem::GetFileDialog, VSystem::PutFileDialog) read a filter
// and write back the filter the user left chosen. Types must be in the
// system's file-type table to be offered; the builders that take arrays
// register the codes the table lacks for as long as the filter lives.
// Texts are Mac Roman. One thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// How the codes handed to the array builders are read.
enum class FileCodeKind : int16_t {
    kTypeOrAlias = 0,   // a type, or an alias code the table maps to one
    kExtension = 1,     // an extension code
    kType = 2,          // taken as the type
};

class VFileFilter {
public:
    VFileFilter() = default;
    // A description (cut to 63 characters) with one type (0: none); the
    // default type is the given one even when the table lacks it.
    VFileFilter(const std::string& description, uint32_t type, uint32_t secondCode);

    // Appends the pair when the type is in the table; the first type ever
    // added becomes the default type when none is set.
    void AddType(uint32_t type, uint32_t secondCode);

    const std::string& Description() const { return fDescription; }
    uint32_t GetDefaultType() const { return fDefaultType; }
    void SetDefaultType(uint32_t type) { fDefaultType = type; }
    int32_t GetTypeCount() const { return int32_t(fTypes.size()); }
    // 1-based; 0 outside the list.
    uint32_t GetType(int32_t index) const;
    uint32_t GetSecondCode(int32_t index) const;
    const std::vector<uint32_t>& GetTypes() const { return fTypes; }
    const std::vector<uint32_t>& GetSecondCodes() const { return fSecondCodes; }

private:
    std::string fDescription;
    uint32_t fDefaultType = 0;
    std::vector<uint32_t> fTypes;
    std::vector<uint32_t> fSecondCodes;
};

class VFileDialogFilter {
public:
    VFileDialogFilter() = default;
    virtual ~VFileDialogFilter();
    VFileDialogFilter(const VFileDialogFilter&) = delete;
    VFileDialogFilter& operator=(const VFileDialogFilter&) = delete;

    void SetTitle(const std::string& title) { fTitle = Cut(title, 255); }
    const std::string& GetTitle() const { return fTitle; }
    void SetPrompt(const std::string& prompt) { fPrompt = Cut(prompt, 255); }
    const std::string& GetPrompt() const { return fPrompt; }
    void SetDefaultName(const std::string& name) { fDefaultName = Cut(name, 255); }
    const std::string& GetDefaultNameValue() const { return fDefaultName; }
    // The folder the dialog opens in (a full path; empty: the dialog's own
    // choice).
    void SetInitialFolder(const std::string& path) { fInitialFolder = path; }
    const std::string& GetInitialFolder() const { return fInitialFolder; }

    // Takes the filter.
    void AddFilter(std::unique_ptr<VFileFilter> filter);
    int32_t CountFilters() const { return int32_t(fFilters.size()); }
    // 1-based; null outside the list.
    const VFileFilter* FilterAt(int32_t index) const;

    void AddAcceptedType(uint32_t type) { fAcceptedTypes.push_back(type); }
    bool HasAcceptedTypes() const { return !fAcceptedTypes.empty(); }
    bool AcceptsType(uint32_t type) const;

    int32_t GetDefaultIndexFilter() const { return fDefaultIndex; }
    void SetDefaultIndexFilter(int32_t index) { fDefaultIndex = index; }
    int32_t GetChosenIndexFilter() const { return fChosenIndex; }
    void SetChosenIndexFilter(int32_t index) { fChosenIndex = index; }
    // The chosen filter, else the default one; null when neither is there.
    const VFileFilter* GetChosenFilter() const;
    uint32_t GetChosenDefaultType() const;
    uint32_t GetChosenType() const;
    uint32_t GetChosenSecondCode() const;
    void SelectFilterForType(uint32_t type);

    // Options: any type accepted, shortcuts left unresolved, several files
    // may be chosen.
    void SetAnyTypeAccepted(bool on) { fAnyType = on; }
    bool AnyTypeAccepted() const { return fAnyType; }
    void SetNoShortcutResolving(bool on) { fNoResolve = on; }
    bool NoShortcutResolving() const { return fNoResolve; }
    void SetMultipleSelection(bool on) { fMultiple = on; }
    bool MultipleSelection() const { return fMultiple; }

    bool WasExtraButtonPressed() const { return fExtraPressed; }
    void SetExtraButtonPressed(bool on) { fExtraPressed = on; }

    // The patterns of filter index (1-based) as the dialog shows and
    // applies them: "*.txt;*.pct", lower case; "*.*" for all files. The
    // open form lists every type, the save form the first only.
    std::string PatternsOf(int32_t index, bool forSaving) const;
    // The filter's line in the dialog's list: "Description (patterns)".
    std::string LabelOf(int32_t index, bool forSaving) const;

    static std::string Cut(const std::string& text, size_t limit)
    {
        return text.size() > limit ? text.substr(0, limit) : text;
    }

protected:
    // The type a code stands for (registering a new type, removed when
    // the filter goes, when the table has none); 0 without a table.
    uint32_t ResolveCode(uint32_t code, FileCodeKind kind);

private:
    std::string fTitle;
    std::string fPrompt;
    std::string fDefaultName;
    std::string fInitialFolder;
    std::vector<std::unique_ptr<VFileFilter>> fFilters;
    std::vector<uint32_t> fAcceptedTypes;
    std::vector<uint32_t> fRegistered;
    int32_t fDefaultIndex = 1;
    int32_t fChosenIndex = 0;
    bool fExtraPressed = false;
    bool fAnyType = false;
    bool fNoResolve = false;
    bool fMultiple = false;
};

class VGetFileDialogFilter : public VFileDialogFilter {
public:
    // One filter per code, described by the description of the same index
    // (missing descriptions are empty); '????' is the entry for all files.
    VGetFileDialogFilter(const std::vector<uint32_t>& codes, const std::vector<std::string>& descriptions,
        FileCodeKind kind);
};

class VPutFileDialogFilter : public VFileDialogFilter {
public:
    VPutFileDialogFilter(const std::vector<uint32_t>& codes, const std::vector<std::string>& descriptions,
        FileCodeKind kind, uint32_t secondCode);
};
