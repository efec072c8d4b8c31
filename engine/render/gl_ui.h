#pragma once
// Puts the screen overlays and the GUI's draw list onto the 2D layer, from the same layout the
// headless runner reports.
#include "engine/render/gl_canvas.h"

namespace vollary {

class World;
struct GuiDrawList;

void paintOverlays(Canvas2D& canvas, World& world, int screenWidth, int screenHeight);
void paintGui(Canvas2D& canvas, const GuiDrawList& list);

}  // namespace vollary
