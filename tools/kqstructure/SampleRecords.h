// Records that come with a structure: a readable text of records that the
// structure tool (kqstructure --records FILE) stores into the record store
// of the folder the structure is served from ("Records.sqlite" beside
// "Structure"), so that the built application opens with data.
//
// The text: "#" starts a comment line; "table NAME FIELD..." names the
// table and the fields that the following lines give, in that order, one
// record a line, its values separated by blanks (a value with blanks in
// double quotes). Alpha fields take the text (at most 80 characters);
// real, integer, long integer and integer 64 fields a number; Boolean
// fields true or false; date fields YYYY-MM-DD; time fields HH:MM:SS; the
// other types take no value here. A record that breaks the table's unique index, a value that is
// no value of its field, an unknown table or field, or a line with another
// count of values than fields stops the load with "line N: reason".
// The text is the project's own file, but it is read as outside input: no
// value is read past its end and nothing is stored from a refused line.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class VStructure;

// Takes the image of one record of the table (the wire layout, this
// machine's order); 0, or the error that refuses it.
using RecordImageSink = std::function<int16_t(int16_t table, const std::vector<uint8_t>& image)>;

// Reads the records of the text for the structure's tables and hands each
// one's image to the sink, in the text's order; *stored counts those the
// sink took. 0, or -1 with "line N: reason" in *error.
[[nodiscard]] int16_t ReadRecordsText(const std::string& text, const VStructure& structure, const RecordImageSink& sink,
    size_t* stored, std::string* error);

// Stores the records of the text into the record store of the structure
// at structurePath (the store is made beside it when missing); *stored
// counts them. 0, or -1 with the reason in *error (the records of the lines
// before the refused one stay stored).
[[nodiscard]] int16_t LoadRecordsText(const std::string& text, const std::string& structurePath, size_t* stored,
    std::string* error);
