// The host entry point's resource operations over the pseudo resource
// files (the served structure's, the local ones): get, add, remove, name
// and list resources of file `table`, and write a file's changes. Each runs
// with file `table` made current and the file that was current restored,
// and leaves the layer's error in the block; a file that is not open gives
// -1. Resource handles handed out (312, 313) stay the layer's; lists (324,
// 326) are new handles that belong to the caller. A handle a plug-in hands
// in must be a live handle of this program; one added as a resource (310)
// belongs to the file from then on, so a handle that is already a
// resource is refused. Layer: plugins.
#pragma once

#include "framework/core/HostParamBlock.h"

void HostAddResourceCall(HostParamBlock& block);
void HostRemoveResourceCall(HostParamBlock& block);
void HostGetResourceCall(HostParamBlock& block);
void HostGetIndexedResourceCall(HostParamBlock& block);
void HostResourceInfoCall(HostParamBlock& block);
void HostSetResourceNameCall(HostParamBlock& block);
void HostIndexedResourceTypeCall(HostParamBlock& block);
void HostResourceIdListCall(HostParamBlock& block);
void HostResourceTypeListCall(HostParamBlock& block);
void HostUniqueResourceIdCall(HostParamBlock& block);
void HostUpdateResourceFileCall(HostParamBlock& block);
// The resource `pointer` detached from its entry (315), locked (`switch1`
// set) or unlocked (322), released on the server for other users (439;
// with no handle, resource (param1, param2)).
void HostDetachResourceCall(HostParamBlock& block);
void HostLockResourceCall(HostParamBlock& block);
void HostReleaseResourceOnServerCall(HostParamBlock& block);
// File `table` closed, its changes written (343). The structure's own file
// stays open (-1): the program reads its resources for as long as it runs.
void HostCloseResourceFileCall(HostParamBlock& block);
// The pseudo file at the zero-terminated path in the handle `pointer`
// opened (342): `table` its reference, -1 on failure. Unless `param1` is
// 'PRez', its companion resource file (the name with ".RSR" for its
// extension) is opened too, `field` its reference, -1 when there is none;
// a companion that exists but cannot be opened closes the file again.
void HostOpenResourceFileCall(HostParamBlock& block);
// `switch1` set: one use of the preferences resource file begins, `param1`
// its reference (0 when it cannot be opened); else one use a plug-in began
// ends (334). A plug-in cannot end the program's own uses.
void HostPreferencesResourceFileCall(HostParamBlock& block);
// The attribute word of the resource `pointer`, or of (`longValue` type,
// `wordValue` id) in file `table`, into `param1` (417).
void HostResourceAttributesCall(HostParamBlock& block);
// With no handle, resource (`param1`, `param2`) of file `table` alone into
// `pointer` (314); a handle given must be a resource.
void HostMarkResourceCall(HostParamBlock& block);
// The data of the resource `pointer` loaded (316): the layer's handles
// hold their data from the get on, so a resource answers 0 at once and
// anything else -1. 323 answers the current-file-only switch off
// (`switch1` 0) and keeps none: the layer's searches always run through
// every open file. 325: the names of the resources of type `param1` in
// file `table` as a new list in `pointer` (the ids' list is 324's).
void HostLoadResourceCall(HostParamBlock& block);
void HostCurrentFileOnlyCall(HostParamBlock& block);
void HostResourceNameListCall(HostParamBlock& block);
