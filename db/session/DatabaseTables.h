// The open structure handed to the layers that read it: the structure
// layer's open structure and the database client's tables.
// Layer: db/session.
#pragma once

class VStructure;

// Null when the database closes.
void ShareOpenStructure(VStructure* structure);
