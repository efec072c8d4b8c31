/*
 * Simulates a point emitter on the CPU. Each frame the world's clock drives one simulate() step,
 * which ages and moves the live particles, drops the expired ones and then emits new ones from a
 * fractional debt. The playing flag gates that step, so pausing freezes particles and debt
 * together, while stopping discards both. Random draws come from a generator seeded once, on first
 * use.
 */
#include "engine/render/particle_system.h"

#include <glm/geometric.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/trigonometric.hpp>

#include <algorithm>
#include <cmath>

#include "engine/scene/scene_object.h"
#include "engine/scene/world.h"

namespace vollary {
namespace {
uint64_t fnv1a(const std::string& s) {
    uint64_t h = 0xcbf29ce484222325ULL;
    for (unsigned char c : s) {
        h ^= c;
        h *= 0x100000001b3ULL;
    }
    return h;
}
}  // namespace

void ParticleSystem::ensureRandom() {
    if (seeded_) return;
    seeded_ = true;
    // Seeded from the run's seed and the object's path rather than drawn from the run's generator,
    // so adding an effect to a scene does not shift the game's own random draws.
    const uint64_t runSeed = world().hasEngine() ? world().clock().seed : 1;
    random_.reseed(runSeed ^ fnv1a(object().path()) ^ 0x9a7c1e5ULL);
}

void ParticleSystem::play() {
    ensureRandom();
    playing = true;
    paused = false;
}

void ParticleSystem::pause() {
    if (!playing && !paused) return;  // a stopped system stays stopped
    playing = false;
    paused = true;
}

void ParticleSystem::stop() {
    playing = false;
    paused = false;
    emitDebt_ = 0;
    particles_.clear();
}

void ParticleSystem::onStart() {
    if (playOnStart && !paused && !playing) play();
}

void ParticleSystem::onFrame() {
    if (world().hasEngine()) simulate(world().clock().deltaTime);
}

void ParticleSystem::emitOne() {
    const SceneObject& o = object();
    const glm::vec3 up = o.up();
    // A direction inside the cone around the up axis.
    const glm::vec3 helper = std::abs(up.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0);
    // The helper is never near-parallel to up, so the cross product has a length to normalise.
    const glm::vec3 t1 = glm::normalize(glm::cross(up, helper));
    const glm::vec3 t2 = glm::cross(up, t1);
    const float maxAngle = glm::radians(std::clamp(spreadAngle, 0.f, 180.f));
    // Drawing the cosine evenly, not the angle, spreads directions evenly over the cone's cap.
    // With 25 degrees cosA lies between about 0.906 and 1; with 180 it reaches down to -1, the
    // whole sphere.
    const float cosA = 1.f - random_.rangeFloat(0.f, 1.f) * (1.f - std::cos(maxAngle));
    const float sinA = std::sqrt(std::max(0.f, 1.f - cosA * cosA));
    const float phi = random_.rangeFloat(0.f, glm::two_pi<float>());
    const glm::vec3 dir = up * cosA + (t1 * std::cos(phi) + t2 * std::sin(phi)) * sinA;
    Particle p;
    p.position = o.position();
    p.velocity = dir * startSpeed * random_.rangeFloat(0.7f, 1.f);
    // The floor keeps the division by lifetime in simulate() defined when the setting is zero or
    // negative.
    p.lifetime = std::max(lifetime * random_.rangeFloat(0.8f, 1.f), 1e-3f);
    p.size = startSize;
    p.colour = startColour;
    particles_.push_back(p);
}

void ParticleSystem::simulate(float dt) {
    if (!playing || dt <= 0) return;
    ensureRandom();
    const glm::vec3 g{0.f, -gravity, 0.f};
    for (auto& p : particles_) {
        p.age += dt;
        p.velocity += g * dt;
        p.position += p.velocity * dt;
        const float f = std::clamp(p.age / p.lifetime, 0.f, 1.f);
        p.size = startSize + (endSize - startSize) * f;
        p.colour = startColour + (endColour - startColour) * f;
    }
    particles_.erase(
        std::remove_if(particles_.begin(), particles_.end(), [](const Particle& p) { return p.age >= p.lifetime; }),
        particles_.end());
    // The fraction carries over: 20 per second over 0.125 s adds 2.5, which emits two and keeps
    // 0.5.
    emitDebt_ += std::max(emissionRate, 0.f) * dt;
    const size_t cap = static_cast<size_t>(std::max(maxParticles, 0));
    while (emitDebt_ >= 1.f) {
        emitDebt_ -= 1.f;
        // Debt is spent even at the cap, so no burst follows when room appears.
        if (particles_.size() < cap) emitOne();
    }
}

}  // namespace vollary
