// The file dialogs' filters and the patterns they show.
#include "framework/core/VFileDialogFilter.h"

#include "framework/core/VSystem.h"

#include <algorithm>

namespace {

// Longer descriptions are cut, so a 70-character text keeps its first 63.
constexpr size_t kDescriptionLimit = 63;

// With no system object every type counts as missing, so AddType then drops whatever it is given.
bool TableHas(uint32_t type)
{
    return gSystem != nullptr && gSystem->HasFileType(type);
}

// The one to four characters of an extension code, up to its first zero
// byte, in lower case.
std::string LowerExtension(uint32_t code)
{
    std::string text;
    // Reads the code from its high byte down: 0x54585400 yields 'T', 'X', 'T', then a zero byte
    // that ends the loop, giving "txt".
    for (int shift = 24; shift >= 0; shift -= 8) {
        char c = char((code >> shift) & 0xFFu);
        if (c == 0)
            break;
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
        text.push_back(c);
    }
    return text;
}

} // namespace

// --- VFileFilter ---

VFileFilter::VFileFilter(const std::string& description, uint32_t type, uint32_t secondCode)
    : fDescription(VFileDialogFilter::Cut(description, kDescriptionLimit))
{
    // AddType drops a type the table lacks, so the default is set separately. Such a filter has a
    // default type but a type count of 0.
    if (type != 0) {
        AddType(type, secondCode);
        fDefaultType = type;
    }
}

void VFileFilter::AddType(uint32_t type, uint32_t secondCode)
{
    if (!TableHas(type))
        return;
    // The two lists must grow together: one index finds both a type and its second code, and
    // GetSecondCode checks its range against the type count.
    fTypes.push_back(type);
    fSecondCodes.push_back(secondCode);
    if (fDefaultType == 0)
        fDefaultType = type;
}

uint32_t VFileFilter::GetType(int32_t index) const
{
    return index >= 1 && index <= GetTypeCount() ? fTypes[size_t(index - 1)] : 0;
}

uint32_t VFileFilter::GetSecondCode(int32_t index) const
{
    return index >= 1 && index <= GetTypeCount() ? fSecondCodes[size_t(index - 1)] : 0;
}

// --- VFileDialogFilter ---

VFileDialogFilter::~VFileDialogFilter()
{
    // Only types that ResolveCode made are listed here; those it found already in the table stay
    // there.
    if (gSystem != nullptr)
        for (uint32_t type : fRegistered)
            gSystem->RemoveFileType(type);
}

void VFileDialogFilter::AddFilter(std::unique_ptr<VFileFilter> filter)
{
    if (filter != nullptr)
        fFilters.push_back(std::move(filter));
}

const VFileFilter* VFileDialogFilter::FilterAt(int32_t index) const
{
    return index >= 1 && index <= CountFilters() ? fFilters[size_t(index - 1)].get() : nullptr;
}

bool VFileDialogFilter::AcceptsType(uint32_t type) const
{
    // The any-type option overrides the list. Without it an empty list accepts nothing, which
    // HasAcceptedTypes lets a caller detect.
    return fAnyType || std::find(fAcceptedTypes.begin(), fAcceptedTypes.end(), type) != fAcceptedTypes.end();
}

const VFileFilter* VFileDialogFilter::GetChosenFilter() const
{
    // Only a chosen index of 0 falls back to the default; a nonzero index outside the list gives
    // null.
    return FilterAt(fChosenIndex != 0 ? fChosenIndex : fDefaultIndex);
}

// Can be nonzero while GetChosenType returns 0, since a filter may hold a default type that never
// entered its type list.
uint32_t VFileDialogFilter::GetChosenDefaultType() const
{
    const VFileFilter* filter = GetChosenFilter();
    return filter != nullptr ? filter->GetDefaultType() : 0;
}

uint32_t VFileDialogFilter::GetChosenType() const
{
    const VFileFilter* filter = GetChosenFilter();
    return filter != nullptr ? filter->GetType(1) : 0;
}

uint32_t VFileDialogFilter::GetChosenSecondCode() const
{
    const VFileFilter* filter = GetChosenFilter();
    return filter != nullptr ? filter->GetSecondCode(1) : 0;
}

// Leaves the choice alone when the current filter, chosen or default, already holds the type.
// Otherwise three passes run from the narrowest match to the widest, and the earliest filter wins
// within a pass. If none matches, the index stays 0 and GetChosenFilter returns the default
// filter.
void VFileDialogFilter::SelectFilterForType(uint32_t type)
{
    const auto holds = [type](const VFileFilter& filter) {
        return std::find(filter.GetTypes().begin(), filter.GetTypes().end(), type) != filter.GetTypes().end();
    };
    if (const VFileFilter* current = GetChosenFilter(); current != nullptr && holds(*current))
        return;
    fChosenIndex = 0;
    const auto first = [&](auto&& test) {
        // Positions are returned 1-based so that 0 can mean no match.
        for (size_t i = 0; i < fFilters.size(); ++i)
            if (test(*fFilters[i]))
                return int32_t(i + 1);
        return int32_t(0);
    };
    // A filter for this type alone is preferred: with filters {A}, {C, B} and {B}, the first one
    // current, asking for B picks index 3 although filter 2 also holds B.
    fChosenIndex = first([&](const VFileFilter& f) { return f.GetTypeCount() == 1 && f.GetType(1) == type; });
    if (fChosenIndex == 0)
        fChosenIndex = first([&](const VFileFilter& f) {
            // Next comes a filter that leads with the type and carries a nonzero second code for
            // it.
            return f.GetTypeCount() > 0 && f.GetSecondCode(1) != 0 && f.GetType(1) == type;
        });
    if (fChosenIndex == 0)
        fChosenIndex = first(holds);
}

std::string VFileDialogFilter::PatternsOf(int32_t index, bool forSaving) const
{
    const VFileFilter* filter = FilterAt(index);
    if (filter == nullptr || filter->GetTypeCount() == 0)
        return "*.*";
    std::string patterns;
    // Saving looks at the first type alone, so a first type without an extension gives "*.*" even
    // when later types have one.
    const int32_t count = forSaving ? 1 : filter->GetTypeCount();
    for (int32_t i = 1; i <= count; ++i) {
        const uint32_t type = filter->GetType(i);
        const uint32_t extension = gSystem != nullptr ? gSystem->GetExtensionForType(type) : 0;
        if (type == kFileTypeAny || extension == 0) {
            // All files: only when it stands alone (or saving).
            if (forSaving || filter->GetTypeCount() == 1)
                return "*.*";
            // Skipped so the other types still narrow an open list: TXT, kFileTypeAny and PCT give
            // "*.txt;*.pct". If every entry is skipped, the empty result becomes "*.*" below.
            continue;
        }
        if (!patterns.empty())
            patterns += ";";
        patterns += "*." + LowerExtension(extension);
    }
    return patterns.empty() ? "*.*" : patterns;
}

std::string VFileDialogFilter::LabelOf(int32_t index, bool forSaving) const
{
    // An index outside the list still yields a label, " (*.*)", with no description before it.
    const VFileFilter* filter = FilterAt(index);
    return (filter != nullptr ? filter->Description() : std::string()) + " (" + PatternsOf(index, forSaving) + ")";
}

uint32_t VFileDialogFilter::ResolveCode(uint32_t code, FileCodeKind kind)
{
    if (gSystem == nullptr)
        return 0;
    switch (kind) {
    case FileCodeKind::kType:
        // Returned without a lookup or registration, so AddType will drop it if the table lacks
        // it.
        return code;
    case FileCodeKind::kExtension: {
        // The code is normalized in place, so the lookup and any type made afterwards use the same
        // form.
        VSystem::NormalizeTypeCode(&code);
        const uint32_t type = gSystem->GetTypeForExtension(code);
        if (type != 0)
            return type;
        const uint32_t made = gSystem->MakeTypeForExtension(code);
        // Recorded so the destructor can take the new type out of the table again.
        fRegistered.push_back(made);
        return made;
    }
    case FileCodeKind::kTypeOrAlias:
    default: {
        // A code that is itself a type wins over its meaning as an alias; a type is made only when
        // both lookups fail.
        if (gSystem->HasFileType(code))
            return code;
        const uint32_t type = gSystem->GetTypeForCode(code, /*flag=*/false, nullptr);
        if (type != 0)
            return type;
        const uint32_t made = gSystem->MakeTypeForCode(code);
        fRegistered.push_back(made);
        return made;
    }
    }
}

// --- the builders from arrays ---

VGetFileDialogFilter::VGetFileDialogFilter(const std::vector<uint32_t>& codes,
    const std::vector<std::string>& descriptions, FileCodeKind kind)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        const std::string description = i < descriptions.size() ? descriptions[i] : std::string();
        auto filter = std::make_unique<VFileFilter>(description, 0, 0);
        // This code bypasses ResolveCode, so nothing is registered for it. If the table lacks it,
        // the filter ends up without types, which PatternsOf also shows as "*.*".
        if (codes[i] == kFileTypeAny) {
            // The entry for all files.
            filter->SetDefaultType(kFileTypeAny);
            filter->AddType(kFileTypeAny, 0);
        } else {
            const uint32_t type = ResolveCode(codes[i], kind);
            filter->AddType(type, 0);
            // Needed even after AddType, which sets no default when it drops the type.
            filter->SetDefaultType(type);
        }
        AddFilter(std::move(filter));
    }
    SetDefaultIndexFilter(1);
}

VPutFileDialogFilter::VPutFileDialogFilter(const std::vector<uint32_t>& codes,
    const std::vector<std::string>& descriptions, FileCodeKind kind, uint32_t secondCode)
{
    for (size_t i = 0; i < codes.size(); ++i) {
        const std::string description = i < descriptions.size() ? descriptions[i] : std::string();
        // All filters share the one second code.
        AddFilter(std::make_unique<VFileFilter>(description, ResolveCode(codes[i], kind), secondCode));
    }
    SetDefaultIndexFilter(1);
}
