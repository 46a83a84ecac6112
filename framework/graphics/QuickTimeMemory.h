// QuickTime handles: the memory blocks in which the picture bridge keeps
// pictures and image data. They are a type of their own, never a toolbox
// handle, so that neither kind can reach the other's calls. A QuickDraw
// picture in a QuickTime handle is big-endian throughout; one in a toolbox
// handle keeps its five header words in the machine's order, and the two
// copy routines below swap them on the way across.
#pragma once

#include "platform/toolbox/TbTypes.h"

struct QTMemoryBlock;
using QTHandle = QTMemoryBlock*;

// A new block of size bytes (cleared); null when memory is short.
QTHandle QTNewHandle(uint32_t size);
// True when the block has the new size; false leaves it as it was. New
// bytes are cleared.
bool QTSetHandleSize(QTHandle h, uint32_t size);
uint32_t QTGetHandleSize(QTHandle h);
// The block's address (null for an empty block) until QTUnlockHandle;
// blocks never move while locked.
uint8_t* QTLockHandle(QTHandle h);
void QTUnlockHandle(QTHandle h);
// A new block with a copy of the bytes; null for null or when memory is short.
QTHandle QTDuplicateHandle(QTHandle h);
// Null is accepted and ignored.
void QTDisposeHandle(QTHandle h);

// A QuickTime copy of the toolbox picture, its header words turned
// big-endian; null for null or when memory is short.
QTHandle CopyPictureToQuickTime(Handle picture);
// A toolbox copy of the QuickTime picture, its header words turned to the
// machine's order; null for null or when memory is short.
Handle CopyPictureFromQuickTime(QTHandle picture);
