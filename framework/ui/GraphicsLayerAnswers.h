// The window layer's answers to the drawing library (GraphicsWindowLayer.h):
// one object, handed in while any of its parts is on, each part answering
// as the null layer while it is off. The parts start and stop apart: the
// frames' places with the frame layer (RegisterFrameLayerHooks, never
// stopped), the scroll offsets with the windows (RegisterWindowLayerHooks),
// the look handlers' fonts with the look table (LookTable::Create,
// ReleaseLookHandlers) and the building of the table with the painting
// layer's registration (RegisterLookTableWithPaintingLayer).
#pragma once

enum class GraphicsLayerPart { kFrames, kScrollOffsets, kLookFonts, kLookTable };

void SetGraphicsLayerPartOn(GraphicsLayerPart part, bool on);
