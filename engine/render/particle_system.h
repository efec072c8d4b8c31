#pragma once
// A simple CPU particle system. Particles are emitted at the object's position in world space,
// move in a cone around the object's up axis, fall with `gravity`, shrink and fade over their
// lifetime, and are drawn as camera-facing billboards. pause() freezes them where they are;
// play() continues from there; stop() ends emission and clears them.
#include <glm/vec3.hpp>

#include <cstdint>
#include <vector>

#include "engine/platform/colour.h"
#include "engine/platform/random.h"
#include "engine/scene/component.h"

namespace vollary {

struct Particle {
    glm::vec3 position{0.f};
    glm::vec3 velocity{0.f};
    float age = 0;
    float lifetime = 1;
    float size = 0.2f;
    Colour colour{1.f};
};

class ParticleSystem : public Component {
public:
    float emissionRate = 20.f;  // particles per second
    float lifetime = 1.5f;      // seconds
    Colour startColour{1.f, 0.95f, 0.7f, 1.f};
    Colour endColour{1.f, 0.6f, 0.3f, 0.f};
    float startSize = 0.25f;
    float endSize = 0.05f;
    float startSpeed = 2.f;
    float spreadAngle = 25.f;  // degrees around the up axis
    float gravity = 0.f;       // units per second squared, downward
    int maxParticles = 400;
    bool playOnStart = true;

    void play();
    void pause();
    void stop();
    bool isPlaying() const { return playing; }
    bool isPaused() const { return paused; }

    // Advances the simulation; called every frame with the frame time.
    void simulate(float dt);
    const std::vector<Particle>& particles() const { return particles_; }
    size_t particleCount() const { return particles_.size(); }

    void onStart() override;
    void onFrame() override;

    VOLLARY_COMPONENT(ParticleSystem, emissionRate, lifetime, startColour, endColour, startSize, endSize, startSpeed,
                      spreadAngle, gravity, maxParticles, playOnStart, playing, paused)

private:
    void ensureRandom();
    void emitOne();

    bool playing = false;
    bool paused = false;
    bool seeded_ = false;
    float emitDebt_ = 0;
    Random random_;
    std::vector<Particle> particles_;
};

}  // namespace vollary
