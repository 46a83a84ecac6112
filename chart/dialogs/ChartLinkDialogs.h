// The dialogs of a chart area's links: the name under which a selection is
// published ("ct_HLPublish"), and the choice of one link by its name
// ("ct_HLChoose") among the names the document's objects are linked to
// files under, or among the area's publications. Layer: chart.
#pragma once

#include "chart/objects/ChartLinks.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plotwell {

struct ChartArea;

// One entry of the chooser: a link's name and its code (a linked file's
// type, or a publication's link id).
struct LinkEntry {
    std::string name;
    uint32_t code = 0;
};

// What the chooser answers: the chosen entry's name and code.
struct LinkChoice {
    unsigned char name[kLinkNameMax + 1] = {};
    uint32_t code = 0;
};

using LinkListBuilder = std::vector<LinkEntry> (*)(ChartArea& area);

// The names the document's objects (group members included, in order) are
// linked to files under, each once (letter case ignored).
std::vector<LinkEntry> DocumentLinkEntries(ChartArea& area);
// The area's publications in the order of its list.
std::vector<LinkEntry> AreaLinkEntries(ChartArea& area);

// The chooser titled with that item of the dialog titles, listing what
// the builder gives; true with the chosen entry when confirmed on one.
bool ChooseLinkDialog(ChartArea& area, int16_t titleItem, LinkListBuilder builder, LinkChoice* out);
bool ChooseDocumentLink(ChartArea& area, LinkChoice* out);
bool ChooseAreaLink(ChartArea& area, LinkChoice* out);

// The publish-name dialog: true with the name typed (a Pascal string cut
// to a link name's length) when confirmed with one that is not empty.
bool PublishNameDialog(unsigned char* name);

} // namespace plotwell
