#pragma once
// Puts the screen overlays and the GUI's draw list onto the 2D layer, from the same layout the
// headless runner reports (each overlay is placed by resolveOverlay).
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/render/gl_canvas.h"
#include "engine/scene/world.h"

namespace vollary {

struct GuiDrawList;

// Keeps the world's overlays from its notifications, so drawing them does not walk every object
// of a long level each frame.
class OverlayTracker : public WorldObserver {
public:
    explicit OverlayTracker(World& world);
    ~OverlayTracker() override;
    OverlayTracker(const OverlayTracker&) = delete;
    OverlayTracker& operator=(const OverlayTracker&) = delete;

    void onComponentAdded(Component& c) override;
    void onComponentRemoved(Component& c) override;

    // Active overlays back to front: ascending depth, then the order they were added.
    void paint(Canvas2D& canvas, int screenWidth, int screenHeight);
    size_t size() const { return overlays_.size(); }

private:
    World& world_;
    std::unordered_map<const Component*, uint64_t> order_;
    std::vector<Component*> overlays_;
    uint64_t next_ = 0;
};

void paintGui(Canvas2D& canvas, const GuiDrawList& list);

}  // namespace vollary
